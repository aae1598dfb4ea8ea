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
    b.field("followRate", &CarCamera::follow_rate_);
    b.method("Snap", &CarCamera::Snap);
}

// Behind the car along its heading on the ground plane, so a car on a slope or mid-bounce does
// not tip the view.
Vec3 CarCamera::wanted_position() const {
    const Transform& t = target_->transform();
    Vec3 back = -t.forward();
    back.y = 0;
    const float len = glm::length(back);
    back = len > 1e-4f ? back / len : Vec3(0, 0, -1);
    return t.position() + back * distance_ + Vec3(0, height_, 0);
}

Vec3 CarCamera::look_point() const {
    return target_->transform().position() + Vec3(0, look_height_, 0);
}

void CarCamera::Snap() {
    if (!target_) return;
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
    transform().set_position(lerp(transform().position(), wanted_position(), t));
    transform().look_at(look_point());
}

}  // namespace sortie
