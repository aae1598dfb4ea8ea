#pragma once
// The chase camera: follows a car from behind and above, at a fixed distance, swinging round
// after the car's heading so that turns read as motion rather than as the world turning. It
// snaps behind the car when it is enabled, so it never swoops in from wherever the scene put it.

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
    float target_yaw() const;
    Vec3 wanted_position() const;
    Vec3 look_point() const;
    void place();

    Ref<GameObject> target_;
    float distance_ = 6.5f;  // metres behind the car
    float height_ = 2.6f;    // metres above it
    float look_height_ = 1;  // the point looked at, above the car's origin
    float follow_rate_ = 4;  // share of the heading's gap closed per second (times frame time)
    float yaw_ = 0;          // the heading the camera looks along, easing after the car's
};

}  // namespace sortie
