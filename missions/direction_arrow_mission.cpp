/*
 * Looks up the task trigger on enabling and faces it each frame; once that target is destroyed the
 * arrow keeps its last rotation until it is enabled again and finds another.
 */
#include "missions/direction_arrow_mission.h"

#include "platform/core/binding.h"

#include "missions/complete_task.h"

namespace sortie {

void Direction_Arrow_mission::bind(Binder<Direction_Arrow_mission>& b) {
    b.field("Target", &Direction_Arrow_mission::Target);
}

void Direction_Arrow_mission::on_enable() {
    CompleteTask* task = runtime().find_first<CompleteTask>();
    Target = task ? &task->game_object() : nullptr;
}

void Direction_Arrow_mission::update() {
    if (GameObject* t = Target.get(); t && !t->destroyed())
        transform().look_at(t->transform().position());
}

}  // namespace sortie
