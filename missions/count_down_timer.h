#pragma once
// A countdown display on an object that also carries a Text (the display) and an AudioSource
// (the tick). From its creation it ticks once a second of game time, so it stands still while
// the clock is stopped; when it reaches 0 it starts the mission's fail sequence on its own
// object. Switching its object off or destroying it stops it without failing the mission.

#include <cstdint>

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"
#include "platform/modules/ui.h"

namespace sortie {

class CountDownTimer : public Behaviour {
public:
    static void bind(Binder<CountDownTimer>& b);

    std::int32_t timer = 0;  // seconds left

    void awake() override;

private:
    Sequence count_down();
    void tick_sound(bool on);
};

}  // namespace sortie
