#pragma once
// A ladder's trigger volume: while the player is inside it, the player's controller climbs along
// the line from the ladder's bottom to its top, facing the ladder.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/modules/physics.h"

namespace sortie {

class playercontroller;

class Ladder1 : public Behaviour {
public:
    static void bind(Binder<Ladder1>& b);

    Ref<GameObject> ladderTop;
    Ref<GameObject> ladderBottom;

    // Taken when the ladder starts.
    Quat rotation{1, 0, 0, 0};
    Vec3 direction{0, 1, 0};  // unit, bottom to top

    // Worked out per contact.
    float ControllerY = 0;  // the player's height
    float delta = 0;        // how far up the ladder that height is, 0 at the bottom, 1 at the top
    float lengthDiagonal = 0;  // the ladder's horizontal run
    float lengthB = 0;         // the part of the run below the player's height
    float wantedX = 0;
    float wantedZ = 0;
    Vec3 wantedLadderposition{0, 0, 0};

    void start() override;
    // The first contact counts as being on the ladder, like every later one.
    void on_trigger_enter(Collider& other) override { hold(other); }
    void on_trigger_stay(Collider& other) override { hold(other); }
    void on_trigger_exit(Collider& other) override;
    // A ladder that goes away hears no exit: it lets go of its climber itself.
    void on_disable() override;

private:
    void hold(Collider& other);
    static playercontroller* climber(Collider& other);
    Ref<playercontroller> holding_;
};

}  // namespace sortie
