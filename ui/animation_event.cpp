/*
 * Binds DisableThis by name, so that a clip's event can reach it and deactivate the object.
 */
#include "ui/animation_event.h"

#include "platform/core/binding.h"

namespace sortie {

void Animation_Event::bind(Binder<Animation_Event>& b) {
    b.method("DisableThis", &Animation_Event::DisableThis);
}

void Animation_Event::DisableThis() {
    game_object().set_active(false);
}

}  // namespace sortie
