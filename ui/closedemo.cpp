/*
 * Binds CloseDemo by name and passes its call to the Device module's quit; without that module
 * nothing happens.
 */
#include "ui/closedemo.h"

#include "platform/core/binding.h"
#include "platform/modules/device.h"

namespace sortie {

void closedemo::bind(Binder<closedemo>& b) {
    b.method("CloseDemo", &closedemo::CloseDemo);
}

void closedemo::CloseDemo() {
    if (auto* device = runtime().module<Device>()) device->quit();
}

}  // namespace sortie
