#pragma once
// One checkpoint of a chain: its arrow points at it until the player reaches it; then the next
// checkpoint (shown now) takes over the arrow, or, at the end of the chain, the arrow goes.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/modules/physics.h"

namespace sortie {

class GetCheckPointPosition : public Behaviour {
public:
    static void bind(Binder<GetCheckPointPosition>& b);

    Ref<GameObject> DirectionArrow;
    Ref<GameObject> NextCheck;  // optional: none ends the chain

    void update() override;
    void on_trigger_enter(Collider& other) override;
};

}  // namespace sortie
