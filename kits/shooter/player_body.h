#pragma once
// The player's body and what is left of it.
//
// Health lives in one place, the game's movement controller on the player's object: it takes
// "Damage" messages and, when its hit points run out, spawns its dead-player copy and removes the
// player's object. PlayerBody::Die goes through that same pool, so a death by "Die" looks exactly
// like a death by damage.
//
// The fail sequence must run to its end although the player's object is removed in the frame of
// death (a sequence stops with its object). So the player body does not start it: the spawned
// copy carries DeadBody, which starts the fail sequence on itself.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

// More than any health pool holds, and still a plain number for every receiver.
inline constexpr float kLethalDamage = 1e9f;

// On the player's object (tag "Player").
class PlayerBody : public Behaviour {
public:
    static void bind(Binder<PlayerBody>& b);

    // Reached by the message "Die": sends "Damage" with kLethalDamage to its own object. Logs a
    // line when nothing there takes "Damage" (the player then lives on).
    void Die();
};

// On the dead-player prefab the movement controller spawns. When it starts it starts the live
// mission's Missionfailed as a timed sequence on its own object, once; with no live mission it
// logs a line and does nothing.
class DeadBody : public Behaviour {
public:
    void start() override;
    bool fail_started() const { return fail_started_; }

private:
    bool fail_started_ = false;
};

}  // namespace sortie
