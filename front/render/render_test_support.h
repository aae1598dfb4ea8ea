#pragma once
// What the renderer's tests share: a GL context with a framebuffer, pixels read back, and colour
// comparisons that allow for lighting and filtering.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "front/render/renderer.h"
#include "front/render/test_context.h"
#include "platform/core/math.h"

namespace sortie::test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    friend std::ostream& operator<<(std::ostream& os, const Rgba& c) {
        return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
};

// Pixels read back from the framebuffer (rows from the top), probed in the runtime's screen
// space: origin bottom-left.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    Rgba at(Vec2 screen) const { return at(int(screen.x), int(screen.y)); }
    Rgba at(int x, int y_up) const {
        x = std::clamp(x, 0, width - 1);
        const int row = std::clamp(height - 1 - y_up, 0, height - 1);
        const std::size_t i = (static_cast<std::size_t>(row) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

inline Frame read_frame(const Renderer& r, int width, int height) {
    Frame f{width, height, {}};
    r.read_pixels(width, height, f.rgba);
    return f;
}

// With SORTIE_RENDER_DUMP naming a folder, the frame is written there as NAME.png, to look at.
inline void dump_if_asked(const Frame& f, const std::string& name) {
    const char* dir = std::getenv("SORTIE_RENDER_DUMP");
    if (!dir || !*dir) return;
    std::string error;
    if (!write_png(std::filesystem::path(dir) / (name + ".png"), f.width, f.height, f.rgba, error))
        ADD_FAILURE() << error;
}

inline int channel(float c) {
    return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
}

// Within `tolerance` (0..255) on every channel.
inline ::testing::AssertionResult close_to(Rgba seen, Color expected, int tolerance) {
    const int e[3] = {channel(expected.r), channel(expected.g), channel(expected.b)};
    const int s[3] = {seen.r, seen.g, seen.b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(e[i] - s[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << seen << " is not within " << tolerance << " of rgb(" << e[0] << ", " << e[1]
                   << ", " << e[2] << ")";
    return ::testing::AssertionSuccess();
}

// A lit surface of colour `base`: the base colour scaled by one light level between `dimmest` and
// `brightest` (per channel, a saturated channel may clip), within `tolerance` once scaled.
inline ::testing::AssertionResult lit_like(Rgba seen, Color base, float dimmest = 0.35f,
                                           float brightest = 1.6f, int tolerance = 22) {
    const float e[3] = {base.r, base.g, base.b};
    const float s[3] = {seen.r / 255.0f, seen.g / 255.0f, seen.b / 255.0f};
    // The light level that explains the seen colour best (least squares over the channels).
    float num = 0, den = 0;
    for (int i = 0; i < 3; ++i) {
        num += e[i] * s[i];
        den += e[i] * e[i];
    }
    const float k = den > 0 ? num / den : 0;
    auto fail = [&](const std::string& why) {
        return ::testing::AssertionFailure() << seen << " is not the colour (" << e[0] << ", "
                                             << e[1] << ", " << e[2] << ") lit: " << why;
    };
    if (k < dimmest || k > brightest)
        return fail("the light level " + std::to_string(k) + " is out of range");
    for (int i = 0; i < 3; ++i) {
        const float lit = std::min(e[i] * k, 1.0f);
        if (std::abs(lit - s[i]) * 255 > static_cast<float>(tolerance))
            return fail("channel " + std::to_string(i) + " is off by " +
                        std::to_string(std::abs(lit - s[i]) * 255));
    }
    return ::testing::AssertionSuccess();
}

// The GL context of one test, skipping the test where the machine has none.
#define SORTIE_GL_CONTEXT(ctx, w, h)                                   \
    std::string gl_error_;                                             \
    auto ctx = ::sortie::test::GlContext::create((w), (h), gl_error_); \
    if (!ctx) GTEST_FAIL() << "no GL context: " << gl_error_

}  // namespace sortie::test
