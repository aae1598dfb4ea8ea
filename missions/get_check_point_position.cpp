/*
 * Turns the arrow towards this checkpoint each frame; when the player enters, the checkpoint
 * destroys itself and either activates the next one or takes the arrow with it.
 */
#include "missions/get_check_point_position.h"

#include "platform/core/binding.h"

namespace sortie {

void GetCheckPointPosition::bind(Binder<GetCheckPointPosition>& b) {
    b.field("DirectionArrow", &GetCheckPointPosition::DirectionArrow);
    b.field("NextCheck", &GetCheckPointPosition::NextCheck);
}

void GetCheckPointPosition::update() {
    // Checked rather than dereferenced: a per-frame hook should not throw every frame.
    if (GameObject* arrow = DirectionArrow.get(); arrow && !arrow->destroyed())
        arrow->transform().look_at(transform().position());
}

void GetCheckPointPosition::on_trigger_enter(Collider& other) {
    // Other colliders pass through without advancing the chain.
    if (!other.game_object().compare_tag("Player")) return;
    if (GameObject* next = NextCheck.get()) {
        runtime().destroy(game_object());
        next->set_active(true);
        return;
    }
    // With no next checkpoint, nothing is left for the arrow to point at.
    runtime().destroy(*DirectionArrow);
    runtime().destroy(game_object());
}

}  // namespace sortie
