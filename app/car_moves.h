#pragma once
// How the car bots handle a car through the axes a keyboard gives, whatever line they follow.

#include <cmath>

#include "platform/modules/input.h"

namespace sortie {

// An angle in degrees brought into -180..180.
inline float wrap_degrees(float d) {
    while (d > 180)
        d -= 360;
    while (d < -180)
        d += 360;
    return d;
}

// A car pushing hard without moving is pinned against something: it backs off a while with the
// wheels the other way, then tries again.
class Unpin {
public:
    // Sets both axes for the frame: the wanted `steer` and `throttle`, or backing off.
    void drive(Input& in, float steer, float throttle, float speed, float dt) {
        if (backing_ > 0) {
            backing_ -= dt;
            in.set_axis("Horizontal", -steer);
            in.set_axis("Vertical", -1);
            return;
        }
        pinned_ = throttle > 0.5f && std::abs(speed) < 0.8f ? pinned_ + dt : 0;
        if (pinned_ > 1.5f) {
            pinned_ = 0;
            backing_ = 1.2f;
        }
        in.set_axis("Horizontal", steer);
        in.set_axis("Vertical", throttle);
    }
    void reset() { pinned_ = backing_ = 0; }

private:
    float pinned_ = 0;   // seconds pushing without moving
    float backing_ = 0;  // seconds of backing off left
};

}  // namespace sortie
