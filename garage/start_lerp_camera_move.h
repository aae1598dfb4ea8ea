#pragma once
// The intro fly-in of a vehicle scene: from the "StartCamPos1" marker to "StartCamPos2" (when the
// scene asks for that first leg), then on to the gameplay camera's place, and the hand-over: the
// fade shows, the gameplay camera comes on, the controls appear and the player's body is let go.
// A leg fixes its rate at its first step, so the slow-down to 0.1 that follows the second leg's
// start only ever applies to a leg started after it.

#include "platform/core/class_info.h"
#include "platform/core/class_wide.h"
#include "platform/core/math.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"

namespace sortie {

class Camera;
class RigidBody;

class StartLerpCameraMove : public Behaviour {
public:
    static void bind(Binder<StartLerpCameraMove>& b);
    static ClassWide<Ref<StartLerpCameraMove>> instance;

    Ref<GameObject> startPos;  // start of the current leg
    Ref<GameObject> endPos;    // end of the current leg
    bool repeatable = false;   // a leg is to run; every leg clears it as it ends
    float speed = 1;           // speed factor of a leg, read at its first step
    float duration = 3;        // seconds of one leg at speed 1
    bool startGame = false;    // set at the hand-over to gameplay
    Ref<Camera> rcc_cam;       // the gameplay camera; its object's place ends the second leg
    Ref<GameObject> FadeImage;
    Ref<GameObject> Controls;

    // Both markers at once; then the move routine. Code only: a button passes one argument.
    void SetPositions(GameObject* Pos1, GameObject* Pos2);
    // The move routine with the markers as they are.
    void SetPositions();
    void SetCams();
    Sequence moveCam();
    Sequence RepeatLerp(Vec3 a, Vec3 b, float time);

    void awake() override;
    void update() override;

    float startTime = 0;      // the game time at creation (recorded only)
    float totalDistance = 0;  // between the markers of the current move (recorded only)
    bool setrcc_cam = false;  // the second leg has been started

private:
    void hand_over();

    Ref<RigidBody> Player;
    int legs_running_ = 0;  // legs under way, which the move routine waits out
};

}  // namespace sortie
