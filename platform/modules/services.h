#pragma once
// The platform services a game plugs in: sound, input, animation and the device. One call
// registers their scene components; one call adds their modules to a game.

#include "platform/core/class_info.h"
#include "platform/modules/animation.h"
#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "platform/modules/input.h"

namespace sortie {

// AudioSource and Animator (input and the device have no scene components).
void register_services_types(TypeRegistry& types);

// Adds the Input, Audio, Animation and Device modules. Add them before the first scene is built,
// so that the components it wakes find their modules.
void add_service_modules(Runtime& rt, DeviceOptions device = {}, InputNames input = {});

}  // namespace sortie
