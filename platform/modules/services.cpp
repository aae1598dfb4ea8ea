#include "platform/modules/services.h"

#include "platform/core/binding.h"

namespace sortie {

void register_services_types(TypeRegistry& types) {
    register_audio_types(types);
    register_animation_types(types);
}

void add_service_modules(Runtime& rt, DeviceOptions device, InputNames input) {
    // Input first: every later module and hook of the frame sees this frame's input.
    rt.add_module<Input>(std::move(input));
    rt.add_module<Audio>();
    rt.add_module<Animation>();
    rt.add_module<Device>(std::move(device));
}

}  // namespace sortie
