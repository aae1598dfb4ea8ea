#include "kits/vehicle/car_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/binding.h"
#include "platform/core/math.h"

namespace sortie {

void CarCamera::bind(Binder<CarCamera>& b) {
    b.field("target", &CarCamera::target_);
    b.field("distance", &CarCamera::distance_);
    b.field("height", &CarCamera::height_);
    b.field("lookHeight", &CarCamera::look_height_);
    b.field("followRate", &CarCamera::follow_rate_);  // share of the turn caught up per second
    b.method("Snap", &CarCamera::Snap);
}

// The car's heading on the ground plane, in degrees, so that a car on a slope or mid-bounce
// does not tip the view.
float CarCamera::target_yaw() const {
    const Vec3 f = target_->transform().forward();
    if (f.x * f.x + f.z * f.z < 1e-8f) return yaw_;
    return std::atan2(f.x, f.z) * kDegreesPerRadian;
}

// Behind the car at the eased heading, at the exact distance: the camera swings round after a
// turn but never falls further behind a fast car.
Vec3 CarCamera::wanted_position() const {
    const float r = yaw_ * kRadiansPerDegree;
    const Vec3 back(-std::sin(r), 0, -std::cos(r));
    return target_->transform().position() + back * distance_ + Vec3(0, height_, 0);
}

Vec3 CarCamera::look_point() const {
    return target_->transform().position() + Vec3(0, look_height_, 0);
}

void CarCamera::Snap() {
    if (!target_) return;
    yaw_ = target_yaw();
    place();
}

void CarCamera::place() {
    transform().set_position(wanted_position());
    transform().look_at(look_point());
}

void CarCamera::on_enable() {
    if (target_) Snap();
}

void CarCamera::late_update() {
    if (!target_) return;
    const float dt = runtime().time().delta;
    const float t = std::clamp(follow_rate_ * dt, 0.0f, 1.0f);
    yaw_ += delta_angle(yaw_, target_yaw()) * t;
    place();
}

}  // namespace sortie
