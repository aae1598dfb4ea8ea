#include "kits/weapons/head_bob.h"

#include <algorithm>
#include <cmath>

#include "kits/weapons/player_motion.h"
#include "platform/modules/ui.h"

namespace sortie {
namespace {

constexpr float kTwoPi = 6.2831853f;
// How quickly the bob swells and settles when the player starts and stops (per second).
constexpr float kBobEase = 8;
// An airborne moment shorter than this (a kerb, a step) is no landing.
constexpr float kMinAirTime = 0.15f;

}  // namespace

void HeadBob::bind(Binder<HeadBob>& b) {
    b.field("settingKey", &HeadBob::setting_key_);
    b.field("bobHeight", &HeadBob::bob_height_);
    b.field("bobSide", &HeadBob::bob_side_);
    b.field("stride", &HeadBob::stride_);
    b.field("minSpeed", &HeadBob::min_speed_);
    b.field("landDip", &HeadBob::land_dip_);
    b.field("landTime", &HeadBob::land_time_);
    b.field("hardLanding", &HeadBob::hard_landing_);
    b.field("offset", &HeadBob::offset_);
}

void HeadBob::start() {
    rest_ = transform().local_position();
    on_ = store().get_int(setting_key_, 1) != 0;
    motion_ = find_player_motion(game_object());
}

bool HeadBob::dipping() const {
    return time().time - dip_start_ < land_time_;
}

void HeadBob::late_update() {
    const float dt = time().delta;
    if (!on_ || !motion_ || dt <= 0) return;
    const bool grounded = motion_->motion_grounded();
    const float speed = motion_->motion_speed();

    // The bob follows the distance walked, so running bobs faster, not harder.
    const bool walking = grounded && speed > min_speed_;
    amount_ += ((walking ? 1.0f : 0.0f) - amount_) * std::min(1.0f, dt * kBobEase);
    if (walking) phase_ = std::fmod(phase_ + speed * dt / std::max(stride_, 0.1f) * kTwoPi, kTwoPi);

    if (!grounded) air_time_ += dt;
    if (grounded && !was_grounded_ && air_time_ >= kMinAirTime) {
        dip_start_ = time().time;
        dip_depth_ = land_dip_ * std::clamp(air_time_ / std::max(hard_landing_, 0.01f), 0.3f, 1.0f);
    }
    if (grounded) air_time_ = 0;
    was_grounded_ = grounded;

    float dip = 0;
    const float into = static_cast<float>(time().time - dip_start_);
    if (land_time_ > 0 && into < land_time_)
        dip = -dip_depth_ * std::sin(3.14159265f * into / land_time_);

    offset_ = {amount_ * bob_side_ * std::sin(phase_),
               amount_ * bob_height_ * std::sin(2 * phase_) + dip, 0};
    transform().set_local_position(rest_ + offset_);
}

// ---- the setting -------------------------------------------------------------------------------

void HeadBobSetting::bind(Binder<HeadBobSetting>& b) {
    b.field("key", &HeadBobSetting::key_);
    b.method("Save", &HeadBobSetting::Save);
}

void HeadBobSetting::start() {
    Toggle* t = get_component<Toggle>();
    if (!t) return;
    // Showing the saved choice is not the player's change: nothing is written.
    loading_ = true;
    t->set_on(store().get_int(key_, 1) != 0);
    loading_ = false;
}

void HeadBobSetting::Save() {
    const Toggle* t = get_component<Toggle>();
    if (!t || loading_) return;
    store().set_int(key_, t->on() ? 1 : 0);
}

}  // namespace sortie
