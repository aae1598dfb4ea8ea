#include "platform/modules/particle_burst.h"

#include <algorithm>
#include <cmath>

namespace sortie {
namespace {

// A fixed spread over the upper half of a sphere: the golden-angle spiral puts the directions
// evenly without any randomness, so every burst looks the same.
Vec3 direction(int i, int n) {
    const float golden = 2.39996323f;
    const float y = 1.0f - (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const float a = golden * static_cast<float>(i);
    return {r * std::cos(a), y, r * std::sin(a)};
}

}  // namespace

void ParticleBurst::bind(Binder<ParticleBurst>& b) {
    b.field("count", &ParticleBurst::count_);
    b.field("duration", &ParticleBurst::duration_);
    b.field("speed", &ParticleBurst::speed_);
    b.field("size", &ParticleBurst::size_);
    b.field("color", &ParticleBurst::color_);
}

// Room for every spark once, so that a burst in play never allocates.
void ParticleBurst::awake() {
    sparks_.reserve(static_cast<std::size_t>(std::clamp(count_, 0, 4096)));
}

void ParticleBurst::on_enable() {
    VisualComponent::on_enable();
    started_ = true;
    age_ = 0;
    ++bursts_;
    place_sparks();
}

void ParticleBurst::update() {
    if (!playing()) {
        sparks_.clear();
        return;
    }
    age_ += runtime().time().delta;
    place_sparks();
}

void ParticleBurst::place_sparks() {
    sparks_.clear();
    if (!playing() || duration_ <= 0) return;
    const int n = std::clamp(count_, 0, 4096);
    const float t = age_ / duration_;
    // Eased out: the sparks leave fast and settle, the way a puff of glitter does.
    const float travel = speed_ * duration_ * (1 - (1 - t) * (1 - t)) * 0.5f;
    const Vec3 origin = game_object().transform().position();
    for (int i = 0; i < n; ++i)
        sparks_.push_back({origin + direction(i, n) * travel, size_ * (1 - 0.5f * t), 1 - t});
}

}  // namespace sortie
