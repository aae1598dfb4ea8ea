// The web build's number-text conversions against the native standard library's own: the same
// text for the same float, the same value and stopping point for the same text. A difference
// here would make a driver script answer differently in a browser than on the desktop.

#include "front/web/compat/real_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace sortie {
namespace {

std::string standard(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string ours(float v) {
    char buf[64];
    auto r = compat::write_shortest(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

TEST(RealText, ShortestTextMatchesTheStandardLibrary) {
    std::vector<float> values = {
        0.0f,       -0.0f,    1.0f,    -1.5f,  0.1f,        0.0001f, 1e-5f,
        100000.f,   123456.f, 1e20f,   1e-20f, 123456790.f, 3.4e38f, 1e-45f,
        0.3f,       60.0f,    -29.71f, 0.05f,  1000.0f,     1e7f,    1.17549435e-38f,
        16777216.f, 0.5f,     2.5e-3f};
    // And a spread of every exponent: random bit patterns of finite floats.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (std::isfinite(f)) values.push_back(f);
    }
    for (float v : values)
        ASSERT_EQ(ours(v), standard(v)) << "bits " << std::bit_cast<std::uint32_t>(v);
    EXPECT_EQ(ours(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(ours(-std::numeric_limits<float>::infinity()), "-inf");
}

TEST(RealText, FixedWithNoDecimalsRoundsAsTheStandardLibrary) {
    for (float v : {0.5f, 1.5f, 2.5f, -0.5f, 99.49f, 99.5f, 12345.678f, 0.0f}) {
        char a[64], b[64];
        auto ra = std::to_chars(a, a + sizeof a, v, std::chars_format::fixed, 0);
        auto rb = compat::write_format(b, b + sizeof b, v, std::chars_format::fixed, 0);
        EXPECT_EQ(std::string(b, rb.ptr), std::string(a, ra.ptr)) << v;
    }
}

TEST(RealText, ReadingStopsWhereTheStandardLibraryStops) {
    // Accepted, refused, and read in part: each as from_chars does it.
    for (const std::string text :
         {"1",   "-2.5", "0.1",   ".5",     "5.",           "1e3",      "1E-3", "1e",
          "1e+", "-",    "+1",    " 1",     "abc",          "1.5x",     "inf",  "-Infinity",
          "nan", "0x10", "1e400", "1e-400", "3.4028235e38", "12.34.56", ""}) {
        float a = 42, b = 42;
        const auto ra = std::from_chars(text.data(), text.data() + text.size(), a);
        const auto rb = compat::read_real(text.data(), text.data() + text.size(), b);
        EXPECT_EQ(rb.ec, ra.ec) << '"' << text << '"';
        EXPECT_EQ(rb.ptr - text.data(), ra.ptr - text.data()) << '"' << text << '"';
        if (ra.ec == std::errc() && !std::isnan(a)) {
            EXPECT_EQ(b, a) << '"' << text << '"';
        }
    }
}

}  // namespace
}  // namespace sortie
