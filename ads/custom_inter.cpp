/*
 * Opens the link it is handed and hides the panel it is given, keeping no state; without a device
 * module or a panel, nothing happens.
 */
#include "ads/custom_inter.h"

#include "platform/core/binding.h"
#include "platform/modules/device.h"

namespace sortie {

void CustomInter::bind(Binder<CustomInter>& b) {
    b.method("OpenURL", &CustomInter::OpenURL);
    b.method("CloseAd", &CustomInter::CloseAd);
}

void CustomInter::OpenURL(const std::string& url) {
    if (auto* device = runtime().module<Device>()) device->open_url(url);
}

void CustomInter::CloseAd(GameObject* panel) {
    if (panel) panel->set_active(false);
}

}  // namespace sortie
