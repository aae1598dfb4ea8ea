/*
 * Runs the camera flight as a small state machine shared between update and two sequences. The
 * awake hook finds the markers, freezes the player and starts moveCam, which runs a RepeatLerp leg
 * while repeatable is set. A finished leg clears repeatable, and update answers the first time
 * with SetCams, which starts the leg to the gameplay camera, and the next time with hand_over. If
 * repeatable is false from the outset, the first leg is skipped.
 */
#include "garage/start_lerp_camera_move.h"

#include <algorithm>
#include <string_view>

#include "platform/core/binding.h"
#include "platform/modules/physics.h"
#include "platform/modules/visuals.h"

namespace sortie {
namespace {
constexpr float kSlowSpeed = 0.1f;  // set after the second leg starts: only a later leg feels it

// The scene's marker with this tag. One the scene lacks is a missing reference of `field`: the
// set-up stops at its lookup, before the field is set or the player's body is frozen.
Ref<GameObject> tagged(Runtime& rt, std::string_view tag, const Ref<GameObject>& field) {
    GameObject* found = rt.find_with_tag(tag);
    if (!found) throw MissingReference(&field, "GameObject");
    return Ref<GameObject>(found);
}
}  // namespace

ClassWide<Ref<StartLerpCameraMove>> StartLerpCameraMove::instance;

void StartLerpCameraMove::bind(Binder<StartLerpCameraMove>& b) {
    b.field("startPos", &StartLerpCameraMove::startPos);
    b.field("endPos", &StartLerpCameraMove::endPos);
    b.field("repeatable", &StartLerpCameraMove::repeatable);
    b.field("speed", &StartLerpCameraMove::speed);
    b.field("duration", &StartLerpCameraMove::duration);
    b.field("startGame", &StartLerpCameraMove::startGame);
    b.field("rcc_cam", &StartLerpCameraMove::rcc_cam);
    b.field("FadeImage", &StartLerpCameraMove::FadeImage);
    b.field("Controls", &StartLerpCameraMove::Controls);
    b.method("SetPositions",
             static_cast<void (StartLerpCameraMove::*)()>(&StartLerpCameraMove::SetPositions));
    b.method("SetCams", &StartLerpCameraMove::SetCams);
}

void StartLerpCameraMove::awake() {
    instance.of(runtime()) = Ref<StartLerpCameraMove>(this);
    Controls->set_active(false);
    setrcc_cam = false;
    startPos = tagged(runtime(), "StartCamPos1", startPos);
    endPos = tagged(runtime(), "StartCamPos2", endPos);
    GameObject* player = runtime().find_with_tag("Player");
    Player = Ref<RigidBody>(player ? player->get_component<RigidBody>() : nullptr);
    // A kinematic body is not moved by forces or gravity, so the player stays put until hand_over
    // releases it.
    Player->set_kinematic(true);
    startTime = static_cast<float>(time().time);
    SetPositions(startPos.get(), endPos.get());
}

void StartLerpCameraMove::SetPositions(GameObject* Pos1, GameObject* Pos2) {
    // Both markers must be in place before the routine starts, because moveCam reads them for the
    // distance and the leg.
    startPos = Ref<GameObject>(Pos1);
    endPos = Ref<GameObject>(Pos2);
    SetPositions();
}

void StartLerpCameraMove::SetPositions() {
    start_sequence(moveCam(), "moveCam");
}

void StartLerpCameraMove::SetCams() {
    // Must be set before the routine starts: with it false, moveCam would leave its loop without
    // running a leg.
    repeatable = true;
    SetPositions(endPos.get(), &rcc_cam->game_object());
    setrcc_cam = true;
    speed = kSlowSpeed;
}

void StartLerpCameraMove::update() {
    if (repeatable) return;
    if (!setrcc_cam)
        SetCams();
    else
        hand_over();
}

void StartLerpCameraMove::hand_over() {
    FadeImage->set_active(true);
    rcc_cam->set_enabled(true);
    // The object holding this component goes off here, but the call still runs to its end, so the
    // controls and the player follow.
    game_object().set_active(false);
    startGame = true;
    Controls->set_active(true);
    Player->set_kinematic(false);
}

Sequence StartLerpCameraMove::moveCam() {
    totalDistance = glm::length(endPos->transform().position() - startPos->transform().position());
    while (repeatable) {
        start_sequence(
            RepeatLerp(startPos->transform().position(), endPos->transform().position(), duration),
            "RepeatLerp");
        // Waits on the count of legs, not on repeatable, which SetCams may already have set again
        // for the next leg.
        co_await until([this] { return legs_running_ == 0; });
    }
    co_await next_frame();
}

Sequence StartLerpCameraMove::RepeatLerp(Vec3 a, Vec3 b, float time) {
    ++legs_running_;
    float i = 0;
    // With speed 1 and duration 3 the rate is 1/3 per second, so a frame of 0.02 s adds about
    // 0.0067 and the leg takes about 150 frames. At speed 0.1 it would take 30 s.
    const float rate = (1.0f / time) * speed;
    Transform& self = transform();
    while (i < 1) {
        i += this->time().delta * rate;
        // The last step usually overshoots 1, so the clamp keeps position and rotation from
        // passing the end.
        const float t = std::clamp(i, 0.0f, 1.0f);
        // The whole way is the end itself: a + (b - a) may miss b by a rounding.
        self.set_position(t >= 1 ? b : a + (b - a) * t);
        // The positions were fixed when the leg started, but the rotations are read from the
        // current markers every frame.
        self.set_rotation(
            slerp(startPos->transform().rotation(), endPos->transform().rotation(), t));
        co_await next_frame();
    }
    // Lets moveCam leave its loop once the count reaches 0, and lets update go on to the next
    // stage.
    repeatable = false;
    --legs_running_;
}

}  // namespace sortie
