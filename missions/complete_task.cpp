/*
 * Records the latest started trigger per runtime, then waits for the player's collider. That entry
 * hides the arrow, marks the task complete on the level manager and shows its pick button; other
 * colliders are ignored.
 */
#include "missions/complete_task.h"

#include "platform/core/binding.h"

#include "missions/direction_arrow_mission.h"
#include "missions/level_manager.h"

namespace sortie {

ClassWide<Ref<CompleteTask>> CompleteTask::instance;

void CompleteTask::bind(Binder<CompleteTask>& b) {
    b.field("NextObj", &CompleteTask::NextObj);
    b.field("HideObject", &CompleteTask::HideObject);
    b.field("DirectionArrow", &CompleteTask::DirectionArrow);
}

CompleteTask* CompleteTask::live(Runtime& rt) {
    CompleteTask* t = instance.of(rt).get();
    return t && !t->destroyed() ? t : nullptr;
}

void CompleteTask::start() {
    instance.of(runtime()) = Ref<CompleteTask>(this);
}

void CompleteTask::on_trigger_enter(Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;
    log("Pickthis");
    auto* arrow = runtime().find_first<Direction_Arrow_mission>();
    // Without an arrow the field becomes null and nothing is hidden, but the task still counts as
    // done.
    DirectionArrow = arrow ? &arrow->game_object() : nullptr;
    if (GameObject* a = DirectionArrow.get()) a->set_active(false);
    Ref<Level_Manager> manager(Level_Manager::live(runtime()));
    manager->istaskComplete = true;
    manager->PickBtn->set_active(true);
}

}  // namespace sortie
