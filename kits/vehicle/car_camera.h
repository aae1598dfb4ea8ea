#pragma once
// The chase camera: follows a car from behind and above, easing after it so that turns and hits
// read as motion rather than as the world jumping. It snaps behind the car when it is enabled,
// so it never swoops in from wherever the scene put it.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class CarCamera : public Behaviour {
public:
    static void bind(Binder<CarCamera>& b);

    // Puts the camera at its place behind the target at once.
    void Snap();

    void on_enable() override;
    void late_update() override;

private:
    Vec3 wanted_position() const;
    Vec3 look_point() const;

    Ref<GameObject> target_;
    float distance_ = 6.5f;  // metres behind the car
    float height_ = 2.6f;    // metres above it
    float look_height_ = 1;  // the point looked at, above the car's origin
    float follow_rate_ = 6;  // share of the gap closed per second (scaled by the frame time)
};

}  // namespace sortie
