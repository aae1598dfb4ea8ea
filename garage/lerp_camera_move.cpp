/*
 * Moves the object between two markers with nested sequences: SetPositions stores the ends and
 * starts moveCam, which starts a RepeatLerp leg and waits for it. The finished leg clears
 * repeatable, so it must be set again before the next call.
 */
#include "garage/lerp_camera_move.h"

#include <algorithm>

#include "platform/core/binding.h"

namespace sortie {

ClassWide<Ref<LerpCameraMove>> LerpCameraMove::instance;

void LerpCameraMove::bind(Binder<LerpCameraMove>& b) {
    b.field("startPos", &LerpCameraMove::startPos);
    b.field("endPos", &LerpCameraMove::endPos);
    b.field("repeatable", &LerpCameraMove::repeatable);
    b.field("speed", &LerpCameraMove::speed);
    b.field("duration", &LerpCameraMove::duration);
}

void LerpCameraMove::awake() {
    instance.of(runtime()) = Ref<LerpCameraMove>(this);
    startTime = static_cast<float>(time().time);
}

void LerpCameraMove::SetPositions(GameObject* Pos1, GameObject* Pos2) {
    startPos = Ref<GameObject>(Pos1);
    endPos = Ref<GameObject>(Pos2);
    start_sequence(moveCam(), "moveCam");
}

Sequence LerpCameraMove::moveCam() {
    totalDistance = glm::length(endPos->transform().position() - startPos->transform().position());
    while (repeatable) {
        start_sequence(
            RepeatLerp(startPos->transform().position(), endPos->transform().position(), duration),
            "RepeatLerp");
        // repeatable stays set until a leg ends, so without this wait the loop would start leg
        // after leg.
        co_await until([this] { return legs_running_ == 0; });
    }
    co_await next_frame();
}

Sequence LerpCameraMove::RepeatLerp(Vec3 a, Vec3 b, float time) {
    ++legs_running_;
    float i = 0;
    // Progress per second: duration 3 at speed 1 gives 1/3, a leg of about three seconds; speed 2
    // halves that.
    const float rate = (1.0f / time) * speed;
    while (i < 1) {
        i += this->time().delta * rate;
        const float t = std::clamp(i, 0.0f, 1.0f);
        // The whole way is the end itself: a + (b - a) may miss b by a rounding.
        transform().set_position(t >= 1 ? b : a + (b - a) * t);
        co_await next_frame();
    }
    repeatable = false;
    --legs_running_;
}

}  // namespace sortie
