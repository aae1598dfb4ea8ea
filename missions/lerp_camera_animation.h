#pragma once
// The scripted camera that opens a level: a fade, the gate's opening, a fly-through of waypoints
// looking at the focus object, then the follow-up (the start button) shows. SetRccCam flies on to
// the final place and switches this camera off, so the gameplay camera behind it takes over.
// The fly-through runs on real time (it goes on while the clock is nearly stopped behind the
// instruction panel); the final move runs on game time and halts while the game is paused.

#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/math.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"

namespace sortie {

class Animator;

class LerpCameraAnimation : public Behaviour {
public:
    static void bind(Binder<LerpCameraAnimation>& b);

    std::vector<Ref<GameObject>> waypoints;  // visited in index order
    Ref<GameObject> NextEnableObj;           // shown after the last waypoint
    Ref<GameObject> HideObj;                 // optional: hidden after the last waypoint
    Ref<GameObject> Fade;
    float animSpeedd = 0;  // share of the remaining way closed per second
    Ref<GameObject> Bus;   // what the camera keeps looking at
    Ref<Animator> Door;
    float minStopDistance = 0.1f;  // arrival radius
    Ref<GameObject> finalPosition;

    void SetRccCam();

    void start() override;

    // The waypoint the fly-through heads for (its count once it is through).
    std::size_t waypoint_index() const { return index_; }

private:
    static constexpr const char* kGateState = "Gate Open";

    Sequence fly_through();
    Sequence final_move();
    // One step of the approach: a share of the remaining way, then the look at the focus.
    void step_towards(Vec3 goal, float frame_time);

    std::size_t index_ = 0;
};

}  // namespace sortie
