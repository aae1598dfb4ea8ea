#pragma once
// A number that counts up to the value its text held when it started, one step a frame, over a
// looping tick; then it shows the value, silences the tick and removes itself.

#include <cstdint>

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class TextCount : public Behaviour {
public:
    static void bind(Binder<TextCount>& b);
    // How far below its value a count starts: 50 steps, so a count lasts 51 frames.
    static constexpr std::int32_t kSteps = 50;

    bool count = true;

    void start() override;
    void late_update() override;

    std::int32_t limit() const { return Limit; }

private:
    void finish();

    std::int32_t Limit = 0;
    std::int32_t counter = 0;
    bool finished_ = false;
};

}  // namespace sortie
