#pragma once
// A frame-time read-out for testing builds: the smoothed real frame time and the frame rate it
// makes, in the top-left corner of the overlay, sized to the screen height.

#include <cstddef>
#include <cstdint>

#include "platform/core/class_info.h"
#include "platform/core/overlay.h"
#include "platform/core/runtime.h"

namespace sortie {

class FPSDisplay : public Behaviour {
public:
    static void bind(Binder<FPSDisplay>& b);

    void update() override;
    void on_gui(Overlay& overlay) override;

    float smoothed_frame_time() const { return deltaTime; }
    // "16.7 ms (60 fps)" for a frame time in seconds; returns the length written.
    static std::size_t format(float seconds, char* out, std::size_t size);

    // Red 236 and blue 220 on the platform's 0-to-1 scale, as the overlay has always been drawn:
    // both are far past full, so the label shows as a saturated magenta.
    static constexpr Color kColour{236, 0, 220, 1};

private:
    float deltaTime = 0;
    // The label as last formatted, and the average it was formatted from: at a steady frame
    // rate the average settles on one value, and formatting two floats costs more than the
    // rest of the frame's overlay.
    char text_[64] = {};
    std::size_t text_length_ = 0;
    std::uint32_t text_of_ = 0;
    bool has_text_ = false;
};

}  // namespace sortie
