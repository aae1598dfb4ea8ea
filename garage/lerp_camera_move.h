#pragma once
// The fly-in's position-only twin: moves its object from one marker to another when a caller
// asks, one leg per call while `repeatable` is set.

#include "platform/core/class_info.h"
#include "platform/core/class_wide.h"
#include "platform/core/math.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"

namespace sortie {

class LerpCameraMove : public Behaviour {
public:
    static void bind(Binder<LerpCameraMove>& b);
    static ClassWide<Ref<LerpCameraMove>> instance;

    Ref<GameObject> startPos;
    Ref<GameObject> endPos;
    bool repeatable = false;
    float speed = 1;
    float duration = 3;

    void SetPositions(GameObject* Pos1, GameObject* Pos2);
    Sequence moveCam();
    Sequence RepeatLerp(Vec3 a, Vec3 b, float time);

    void awake() override;

    float startTime = 0;      // recorded only
    float totalDistance = 0;  // recorded only

private:
    int legs_running_ = 0;
};

}  // namespace sortie
