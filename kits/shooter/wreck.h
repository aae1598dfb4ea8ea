#pragma once
// What is left of something shot to pieces (a surveillance camera): it drops to the ground
// below, tumbling as it goes, and sparks for a while.
//
// It waits hidden under the thing it replaces, named as that Destroyable's `wreck`; at the
// break the Destroyable hands it to its own parent where it stands, and shows it.
//
//   SurveillanceCamera  Destroyable{wreck: ./Wreck}
//     +- Wreck  Wreck{sparks: [...]}, AudioSource
//          +- Look ...     the broken camera
//          +- Spark0 ..    small glowing bits that flicker
//          +- Glow         a flickering light

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {

class AudioSource;

class Wreck : public Behaviour {
public:
    static void bind(Binder<Wreck>& b);

    bool landed() const { return landed_; }
    bool sparking() const { return sparking_; }

    void start() override;
    void update() override;

private:
    void spark(bool on);

    std::vector<Ref<GameObject>> sparks_;
    Ref<AudioSource> audio_;
    ClipRef spark_sound_;
    float spark_time_ = 2;
    float gravity_ = 9.81f;
    float tumble_ = 240;        // degrees per second while it falls
    float rest_height_ = 0.2f;  // its origin above the ground once down
    float max_drop_ = 30;

    double started_ = 0;
    float ground_y_ = 0;
    float speed_ = 0;
    float roll_ = 0;
    bool landed_ = false;
    bool sparking_ = true;
};

}  // namespace sortie
