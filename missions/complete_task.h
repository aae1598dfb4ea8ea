#pragma once
// The task trigger: the place in a mission's level content the player must reach. Entering it
// marks the task done and offers the pick button; the pick-up that follows
// (Level_Manager::PickThis) shows NextObj and hides HideObject of the current task trigger.

#include "platform/core/class_info.h"
#include "platform/core/class_wide.h"
#include "platform/core/runtime.h"
#include "platform/modules/physics.h"

namespace sortie {

class CompleteTask : public Behaviour {
public:
    static void bind(Binder<CompleteTask>& b);
    // The most recently started task trigger, or nullptr when it is gone.
    static CompleteTask* live(Runtime& rt);
    static ClassWide<Ref<CompleteTask>> instance;

    Ref<GameObject> NextObj;     // optional
    Ref<GameObject> HideObject;  // optional
    // The task arrow found on entry (none when the scene has no shown one).
    Ref<GameObject> DirectionArrow;

    void start() override;
    void on_trigger_enter(Collider& other) override;
};

}  // namespace sortie
