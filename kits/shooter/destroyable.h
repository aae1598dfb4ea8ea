#pragma once
// Something that can be shot to pieces: a surveillance camera, a crate, a barrel.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

// Takes "Damage" (shots, explosions); at 0 health its object is destroyed, once. What reacts to
// that destruction (counting a camera, opening the next stage) sits on the same object and
// hears its own on_destroy. Its `wreck`, when it has one (a hidden object below it), stays where
// it stood: it moves to the object's parent and shows.
class Destroyable : public Behaviour {
public:
    static void bind(Binder<Destroyable>& b);
    void awake() override;

    // Amounts that are not positive numbers are ignored.
    void Damage(float amount);
    float health() const { return health_; }
    bool broken() const { return broken_; }

private:
    float health_ = 50;
    Ref<GameObject> wreck_;
    bool broken_ = false;
};

}  // namespace sortie
