/*
 * Enables the referenced box collider whenever any collider enters, whatever its tag; a repeat
 * entry sets the same state again.
 */
#include "missions/edgeclimbtriggeractivate.h"

#include "platform/core/binding.h"

namespace sortie {

void EdgeClimbTriggerActivate::bind(Binder<EdgeClimbTriggerActivate>& b) {
    b.field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate);
}

void EdgeClimbTriggerActivate::on_trigger_enter(Collider&) {
    triggerToActivate->set_enabled(true);
}

}  // namespace sortie
