/*
 * Passes a death on as lethal damage, and lets the body left behind run the mission's fail
 * sequence.
 */
#include "kits/shooter/player_body.h"

#include "platform/core/binding.h"

#include "kits/shooter/mission_link.h"

namespace sortie {

void PlayerBody::bind(Binder<PlayerBody>& b) {
    b.method("Die", &PlayerBody::Die);
}

void PlayerBody::Die() {
    // A count of 0 means that no component took the message.
    if (runtime().send_message(game_object(), "Damage", Arg::of(kLethalDamage)) == 0)
        log("PlayerBody: nothing on \"" + game_object().name() +
            "\" takes Damage; Die had no effect");
}

void DeadBody::start() {
    if (fail_started_) return;
    MissionLink* mission = live_mission(runtime());
    if (!mission) {
        log("DeadBody: no live mission; no fail sequence");
        return;
    }
    // Set before the call, so a Missionfailed that fails is not tried again.
    fail_started_ = true;
    Sequence fail;
    if (runtime().guard(live_mission_behaviour(runtime()), "Missionfailed",
                        [&] { fail = mission->Missionfailed(); }))
        start_sequence(std::move(fail), "Missionfailed");
}

}  // namespace sortie
