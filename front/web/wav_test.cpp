// The page's sound decoder on the game's own clips and on files it must refuse.

#include "front/web/wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/shipped_game.h"

namespace sortie {
namespace {

// A RIFF WAVE file of 16-bit PCM from the given samples.
std::vector<unsigned char> wav16(int channels, int rate, const std::vector<std::int16_t>& samples,
                                 int format = 1) {
    std::vector<unsigned char> b;
    // Low byte first, as the decoder reads it, whatever the byte order of the machine.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint32_t v) {
        for (int i = 0; i < 2; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(t[i]));
    };
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    tag("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    u32(36 + data);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(static_cast<std::uint32_t>(format));
    u16(static_cast<std::uint32_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint32_t>(channels * 2));
    u16(16);
    tag("data");
    u32(data);
    // Negative samples go in as their two's complement bits: -16384 becomes 0xC000, written as 00
    // C0.
    for (std::int16_t s : samples)
        u16(static_cast<std::uint16_t>(s));
    return b;
}

TEST(WavDecoder, EveryShippedClipLastsItsListedLength) {
    std::unique_ptr<Game> game = test::shipped_game();
    ASSERT_TRUE(game);
    const AssetList& assets = game->scenes().assets();
    int decoded = 0;
    for (const Asset* clip : assets.of_kind("clip")) {
        if (clip->file.empty()) continue;
        ClipSamples s;
        std::string why;
        ASSERT_TRUE(decode_wav(assets.path_of(*clip).string(), 44100, s, why))
            << clip->name << ": " << why;
        // Frames over the rate give seconds; a hundredth of a second, 441 frames, is the slack
        // allowed.
        EXPECT_NEAR(static_cast<double>(s.frames()) / 44100, clip->length, 0.01) << clip->name;
        ++decoded;
    }
    // Without this the test would pass with nothing decoded, as when every clip lacks a file.
    EXPECT_GT(decoded, 0);
}

TEST(WavDecoder, MonoGoesToBothSidesAndTheRateIsConverted) {
    // A quarter of full scale, then minus a half, at 22050 Hz: twice the frames at 44100.
    ClipSamples s;
    std::string why;
    ASSERT_TRUE(decode_wav_bytes(wav16(1, 22050, {8192, -16384}), 44100, s, why)) << why;
    ASSERT_EQ(s.frames(), 4u);
    EXPECT_FLOAT_EQ(s.stereo[0], 0.25f);
    EXPECT_FLOAT_EQ(s.stereo[1], 0.25f);
    // Output frame 1 sits at source position 0.5, so the blend is (0.25 - 0.5) / 2 = -0.125. Even
    // indices are the left side, which makes index 4 the left of frame 2, exactly on the second
    // sample.
    EXPECT_FLOAT_EQ(s.stereo[2], (0.25f - 0.5f) / 2) << "half-way between the two samples";
    EXPECT_FLOAT_EQ(s.stereo[4], -0.5f);
    // The same ClipSamples is used again, so the count of 1 also shows that the earlier four
    // frames are replaced, not added to.
    ASSERT_TRUE(decode_wav_bytes(wav16(2, 44100, {16384, -16384}), 44100, s, why)) << why;
    ASSERT_EQ(s.frames(), 1u);
    EXPECT_FLOAT_EQ(s.stereo[0], 0.5f);
    EXPECT_FLOAT_EQ(s.stereo[1], -0.5f);
}

TEST(WavDecoder, RefusesWhatItCannotPlay) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // Four samples take 8 bytes; after the cut only 5 remain while the chunk header still says 8.
    std::vector<unsigned char> cut = wav16(1, 22050, {1, 2, 3, 4});
    cut.resize(cut.size() - 3);  // the data chunk runs past the end
    const std::vector<Case> cases = {
        {"not a wave file", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0}},
        {"compressed", wav16(1, 22050, {1, 2}, 2)},
        {"six channels", wav16(6, 22050, {1, 2, 3, 4, 5, 6})},
        {"cut short", cut},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        ClipSamples s;
        std::string why;
        EXPECT_FALSE(decode_wav_bytes(c.bytes, 44100, s, why)) << c.what;
        // The reason starts empty for each case, so a refusal that gives none is caught.
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

}  // namespace
}  // namespace sortie
