#pragma once
// A short burst of sparks from its object, played each time the object is shown: hiding and at
// once showing the object starts it again from the first spark. The sparks fly out from the
// object's position along fixed directions (the same burst every time, so a picture of it can be
// compared), slow down and fade; a front end draws them from sparks().

#include <cstdint>
#include <vector>

#include "platform/core/binding.h"
#include "platform/core/math.h"
#include "platform/core/runtime.h"
#include "platform/modules/visuals.h"

namespace sortie {

class ParticleBurst : public VisualComponent<ParticleBurst> {
public:
    static void bind(Binder<ParticleBurst>& b);

    struct Spark {
        Vec3 position;  // world
        float size;     // metres across
        float alpha;    // 1 when it leaves, 0 when it is gone
    };

    // How many sparks, how long a burst lasts (game seconds), how fast they leave (m/s), how
    // large they start (m).
    std::int32_t count() const { return count_; }
    float duration() const { return duration_; }
    float speed() const { return speed_; }
    float size() const { return size_; }
    Color color() const { return color_; }

    // Seconds since the burst started; the burst plays while this is below duration().
    float age() const { return age_; }
    bool playing() const { return started_ && age_ < duration_; }
    // Bursts started since the object was created: one per showing.
    std::uint32_t bursts() const { return bursts_; }
    // Where the sparks are now; empty while nothing plays. Valid until the next frame.
    const std::vector<Spark>& sparks() const { return sparks_; }

    void awake() override;
    void on_enable() override;
    void update() override;

private:
    void place_sparks();

    std::int32_t count_ = 24;
    float duration_ = 0.8f;
    float speed_ = 2;
    float size_ = 0.12f;
    Color color_{1, 0.85f, 0.3f, 1};
    float age_ = 0;
    bool started_ = false;
    std::uint32_t bursts_ = 0;
    std::vector<Spark> sparks_;
};

}  // namespace sortie
