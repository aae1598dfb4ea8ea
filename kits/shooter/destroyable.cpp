#include "kits/shooter/destroyable.h"

#include "platform/core/binding.h"

namespace sortie {

void Destroyable::bind(Binder<Destroyable>& b) {
    b.field("health", &Destroyable::health_);
    b.field("wreck", &Destroyable::wreck_);
    b.method("Damage", &Destroyable::Damage);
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
