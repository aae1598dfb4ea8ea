#pragma once
// The garage's orbit: the object it sits on (the car-view camera) circles the vertical line
// through the vehicle, slowly on its own, and as fast as a one-finger horizontal drag asks,
// either way. While a finger drags, the main camera's view narrows toward 50 degrees; otherwise
// it widens back toward 60. The steps are per frame, as the garage has always turned.

#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {

class CameraMove2 : public Behaviour {
public:
    static void bind(Binder<CameraMove2>& b);

    float cameraRotateSpeed = 5;  // scale of the orbit step
    Ref<GameObject> vehicleRoot;  // the orbit turns about the vertical line through it

    // The current step, degrees per frame.
    float step() const { return x; }

    void update() override;

    static constexpr float kDragClamp = 2;  // pixels a frame that still count
    static constexpr float kIdleFactor = 0.02f;
    static constexpr float kEase = 3;  // of the frame time, for the step
    static constexpr float kNarrowView = 50;
    static constexpr float kWideView = 60;

private:
    void set_main_view(float target, bool clamp_first);

    float x = 0;  // its own: every visit starts the orbit from rest
};

}  // namespace sortie
