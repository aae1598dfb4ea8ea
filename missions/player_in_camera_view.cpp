/*
 * Turns two engine events into mission results: a player's entry becomes a "Die" message, and
 * destruction becomes a counted camera.
 */
#include "missions/player_in_camera_view.h"

#include "platform/core/binding.h"

#include "kits/shooter/player_body.h"
#include "missions/level_manager.h"
#include "platform/core/scene.h"

namespace sortie {

void Player_In_Camera_View::on_trigger_enter(Collider& other) {
    GameObject& o = other.game_object();
    // The tag alone is not enough: the object must also carry a PlayerBody.
    if (!o.compare_tag("Player") || !o.get_component<PlayerBody>()) return;
    runtime().send_message(o, "Die");
}

void Player_In_Camera_View::on_destroy() {
    // A camera that goes with its scene was not shot.
    if (Scene* s = game_object().scene(); s && !s->loaded()) return;
    if (Level_Manager* m = Level_Manager::live(runtime())) m->ShootCam();
}

}  // namespace sortie
