/*
 * Moves the camera in two sequences that share step_towards. start launches fly_through, which
 * passes the waypoints in order, switches the follow-up objects and disables this component.
 * SetRccCam then launches final_move, which approaches finalPosition and ends by disabling the
 * Camera itself.
 */
#include "missions/lerp_camera_animation.h"

#include <algorithm>

#include "platform/core/binding.h"
#include "platform/modules/animation.h"
#include "platform/modules/visuals.h"

namespace sortie {

void LerpCameraAnimation::bind(Binder<LerpCameraAnimation>& b) {
    b.field("waypoints", &LerpCameraAnimation::waypoints);
    b.field("NextEnableObj", &LerpCameraAnimation::NextEnableObj);
    b.field("HideObj", &LerpCameraAnimation::HideObj);
    b.field("Fade", &LerpCameraAnimation::Fade);
    b.field("animSpeedd", &LerpCameraAnimation::animSpeedd);
    b.field("Bus", &LerpCameraAnimation::Bus);
    b.field("Door", &LerpCameraAnimation::Door);
    b.field("minStopDistance", &LerpCameraAnimation::minStopDistance);
    b.field("finalPosition", &LerpCameraAnimation::finalPosition);
    b.method("SetRccCam", &LerpCameraAnimation::SetRccCam);
}

void LerpCameraAnimation::start() {
    Fade->set_active(true);
    Door->play(kGateState);
    if (NextEnableObj) NextEnableObj->set_active(false);
    start_sequence(fly_through(), "fly_through");
}

void LerpCameraAnimation::step_towards(Vec3 goal, float frame_time) {
    Transform& self = transform();
    // At speed 3 and a frame of 1/60 s this is 0.05, so 5% of the remaining way is closed and the
    // approach slows as it nears. The clamp keeps a long frame from overshooting: 120 at 1/60 s
    // would give 2.
    const float t = std::clamp(animSpeedd * frame_time, 0.0f, 1.0f);
    const Vec3 here = self.position();
    // A full step lands on the goal itself: here + (goal - here) may miss it by a rounding.
    self.set_position(t >= 1 ? goal : here + (goal - here) * t);
    self.look_at(Bus->transform().position());
}

Sequence LerpCameraAnimation::fly_through() {
    index_ = 0;
    // An empty list skips straight to the follow-up below.
    while (index_ < waypoints.size()) {
        const Vec3 goal = waypoints[index_]->transform().position();
        step_towards(goal, time().unscaled_delta);
        // Measured after the step and advanced by one at most, so even a fast camera spends a
        // frame on each waypoint.
        if (glm::length(goal - transform().position()) <= minStopDistance) ++index_;
        co_await next_frame();
    }
    if (NextEnableObj) NextEnableObj->set_active(true);
    if (HideObj) HideObj->set_active(false);
    set_enabled(false);  // parked: the camera stays where it is, still rendering
    co_await next_frame();
}

void LerpCameraAnimation::SetRccCam() {
    NextEnableObj->set_active(false);
    start_sequence(final_move(), "SetRccCam");
}

Sequence LerpCameraAnimation::final_move() {
    // Puts off the first move to the next frame, so nothing moves inside the SetRccCam call.
    co_await next_frame();
    for (;;) {
        const Vec3 goal = finalPosition->transform().position();
        // Here the distance is checked before stepping, so a camera already within the radius does
        // not move again.
        if (glm::length(goal - transform().position()) >= minStopDistance) {
            step_towards(goal, time().delta);
            co_await next_frame();
            continue;
        }
        // The camera renders one more frame in place before it is switched off.
        co_await next_frame();
        Ref<Camera>(get_component<Camera>())->set_enabled(false);
        co_return;
    }
}

}  // namespace sortie
