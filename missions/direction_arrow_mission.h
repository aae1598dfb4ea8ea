#pragma once
// The task arrow: turns its object every frame so that its forward axis points at the task
// trigger it found when it was enabled.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class Direction_Arrow_mission : public Behaviour {
public:
    static void bind(Binder<Direction_Arrow_mission>& b);

    Ref<GameObject> Target;  // the task trigger's object; none keeps the arrow as it is

    void on_enable() override;
    void update() override;
};

}  // namespace sortie
