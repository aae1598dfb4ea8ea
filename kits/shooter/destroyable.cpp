#include "kits/shooter/destroyable.h"

#include "platform/core/binding.h"

namespace sortie {

void Destroyable::bind(Binder<Destroyable>& b) {
    b.field("health", &Destroyable::health_);
    b.field("wreck", &Destroyable::wreck_);
    b.method("Damage", &Destroyable::Damage);
}

// The wreck joins the parent's children when the object breaks, mid-fight; the room for it is
// made while the scene loads.
void Destroyable::awake() {
    if (!wreck_.get()) return;
    if (Transform* parent = transform().parent()) parent->make_room_for_child();
}

void Destroyable::Damage(float amount) {
    if (broken_ || !(amount > 0)) return;
    health_ -= amount;
    if (health_ > 0) return;
    health_ = 0;
    broken_ = true;
    if (GameObject* w = wreck_.get()) {
        runtime().set_parent(w->transform(), transform().parent(), true);
        w->set_active(true);
    }
    runtime().destroy(game_object());
}

}  // namespace sortie
