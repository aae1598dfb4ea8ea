#pragma once
// Opens an edge-climb trigger the first time anything enters this volume; it stays open.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/modules/physics.h"

namespace sortie {

class EdgeClimbTriggerActivate : public Behaviour {
public:
    static void bind(Binder<EdgeClimbTriggerActivate>& b);

    Ref<BoxCollider> triggerToActivate;

    void on_trigger_enter(Collider& other) override;
};

}  // namespace sortie
