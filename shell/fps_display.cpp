/*
 * Averages the frame time in update() and draws it in on_gui(), which formats the text again only
 * when the average has changed since the last formatting.
 */
#include "shell/fps_display.h"

#include "platform/core/binding.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/modules/device.h"

namespace sortie {

void FPSDisplay::bind(Binder<FPSDisplay>&) {}

void FPSDisplay::update() {
    // A running average over roughly the last ten frames, so the figure stays readable.
    deltaTime += (time().unscaled_delta - deltaTime) * 0.1f;
}

std::size_t FPSDisplay::format(float seconds, char* out, std::size_t size) {
    const int n = std::snprintf(out, size, "%.1f ms (%.0f fps)", seconds * 1000.0,
                                1.0 / static_cast<double>(seconds));
    // snprintf returns the length the full text needs, so text cut to fit counts as size - 1
    // characters, without the terminator; size must be at least 1.
    if (n < 0) return 0;
    return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

void FPSDisplay::on_gui(Overlay& overlay) {
    const Device* device = runtime().module<Device>();
    if (!device) return;
    const int w = device->screen_width();
    const int h = device->screen_height();
    const int s = h * 2 / 100;
    std::uint32_t bits;
    std::memcpy(&bits, &deltaTime, sizeof bits);
    // has_text_ forces the first formatting: an average still at 0 has the same bits as the
    // initial text_of_.
    if (!has_text_ || bits != text_of_) {
        text_length_ = format(deltaTime, text_, sizeof text_);
        text_of_ = bits;
        has_text_ = true;
    }
    overlay.label({0, 0, static_cast<float>(w), static_cast<float>(s)},
                  std::string_view(text_, text_length_), s, Overlay::Align::UpperLeft, kColour);
}

}  // namespace sortie
