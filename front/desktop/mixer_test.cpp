// What the speaker plays from the voices the game publishes.

#include "front/desktop/mixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace sortie {
namespace {

constexpr int kRate = 8;  // samples a second: positions in eighths are exact

// A clip whose left sample at frame i is i + 1 and whose right one is its negative.
ClipSamples ramp(std::size_t frames) {
    ClipSamples c;
    for (std::size_t i = 0; i < frames; ++i) {
        c.stereo.push_back(static_cast<float>(i + 1) / 1000);
        c.stereo.push_back(-static_cast<float>(i + 1) / 1000);
    }
    return c;
}

std::vector<float> left(Mixer& m, std::size_t frames) {
    std::vector<float> out(frames * 2, 99.0f);
    m.mix(out.data(), frames);
    std::vector<float> l;
    for (std::size_t i = 0; i < frames; ++i) {
        l.push_back(out[2 * i] * 1000);
        EXPECT_FLOAT_EQ(out[2 * i + 1], -out[2 * i]);
    }
    return l;
}

void expect_samples(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-3) << "frame " << i;
}

TEST(Mixer, NothingPublishedIsSilence) {
    Mixer m(kRate);
    expect_samples(left(m, 4), {0, 0, 0, 0});
}

// The game places a voice once a frame; between frames it plays on from there, and a new
// publication places it again rather than adding up.
TEST(Mixer, AVoicePlaysOnFromWhereTheGamePlacedIt) {
    const ClipSamples clip = ramp(10);
    Mixer m(kRate);
    MixVoice v{&clip, 0.375, 1, 1, false};  // 3/8 s in: frame 3
    m.publish({&v, 1});
    expect_samples(left(m, 3), {4, 5, 6});
    expect_samples(left(m, 2), {7, 8});
    v.position = 0.125;
    m.publish({&v, 1});
    expect_samples(left(m, 2), {2, 3});
}

TEST(Mixer, AClipEndsOrLoopsAtItsEnd) {
    const ClipSamples clip = ramp(4);
    Mixer m(kRate);
    MixVoice once{&clip, 0.25, 1, 1, false};
    m.publish({&once, 1});
    expect_samples(left(m, 4), {3, 4, 0, 0});
    MixVoice looped{&clip, 0.25, 1, 1, true};
    m.publish({&looped, 1});
    expect_samples(left(m, 5), {3, 4, 1, 2, 3});
}

TEST(Mixer, VolumePitchAndSeveralVoicesAddUpWithinFullScale) {
    const ClipSamples clip = ramp(10);
    Mixer m(kRate);
    const MixVoice voices[] = {
        {&clip, 0, 0.5f, 1, false},  // half as loud
        {&clip, 0, 1, 2, false},     // twice as fast: every other frame
        {nullptr, 0, 1, 1, false},   // a clip without samples is silent
    };
    m.publish(voices);
    expect_samples(left(m, 3), {0.5f + 1, 1 + 3, 1.5f + 5});

    ClipSamples loud;
    loud.stereo = {0.8f, -0.8f};
    const MixVoice both[] = {{&loud, 0, 1, 1, false}, {&loud, 0, 1, 1, false}};
    m.publish(both);
    expect_samples(left(m, 1), {1000});  // clipped at full scale, not wrapped
}

// The game's pan is a balance: centred plays both sides as the clip has them, hard to one side
// silences the other ear, half way takes half of the far ear.
TEST(Mixer, PanFadesTheFarEarOnly) {
    const ClipSamples clip = ramp(4);
    struct Case {
        float pan, left, right;  // gains on the clip's own left and right samples
    };
    for (Case c : {Case{0, 1, 1}, Case{1, 0, 1}, Case{-1, 1, 0}, Case{0.5f, 0.5f, 1},
                   Case{-0.25f, 1, 0.75f}, Case{3, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan);
        Mixer m(kRate);
        const MixVoice v{&clip, 0, 1, 1, false, c.pan};
        m.publish({&v, 1});
        std::vector<float> out(4, 99.0f);
        m.mix(out.data(), 2);
        EXPECT_NEAR(out[0] * 1000, 1 * c.left, 1e-3);
        EXPECT_NEAR(out[1] * 1000, -1 * c.right, 1e-3);
        EXPECT_NEAR(out[2] * 1000, 2 * c.left, 1e-3);
        EXPECT_NEAR(out[3] * 1000, -2 * c.right, 1e-3);
    }
}

// Both speakers hand the mixer what the game hears through one routine: every voice keeps its
// place, loudness, pitch, loop and side, and a clip the speaker could not load is left out.
TEST(Mixer, VoicesHeardKeepTheirSideAndLeaveOutClipsNotLoaded) {
    ClipLibrary clips;
    clips.emplace("shot", ramp(4));
    Asset shot, missing;
    shot.name = "shot";
    missing.name = "missing";
    const std::vector<Voice> heard = {
        {.clip = &shot, .position = 0.25, .volume = 0.5f, .pan = -0.75f, .pitch = 2, .loop = true},
        {.clip = &missing, .volume = 1},
        {.clip = nullptr, .volume = 1},
    };
    std::vector<MixVoice> voices(3);  // what a last frame left is not heard again
    mix_voices(heard, clips, voices);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].clip, &clips.at("shot"));
    EXPECT_EQ(voices[0].position, 0.25);
    EXPECT_EQ(voices[0].volume, 0.5f);
    EXPECT_EQ(voices[0].pitch, 2.0f);
    EXPECT_TRUE(voices[0].loop);
    EXPECT_EQ(voices[0].pan, -0.75f);
}

}  // namespace
}  // namespace sortie
