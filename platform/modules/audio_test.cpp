#include "platform/modules/audio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/math.h"

#include "platform/core/test_support.h"

namespace sortie {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class AudioTest : public ::testing::Test {
protected:
    AudioTest() {
        register_audio_types(types_);
        RuntimeOptions o;
        o.types = &types_;
        rt_ = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt_);
        audio_ = &rt_->add_module<Audio>();
    }

    AudioSource& source(const char* name, const Asset& clip, float volume = 1) {
        GameObject& g = rt_->create_object(name);
        auto& s = g.add_component<AudioSource>();
        s.set_play_on_awake(false);
        s.set_clip(ClipRef{&clip});
        s.set_volume(volume);
        return s;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            rt_->step(kFrame);
    }

    Asset one_second_ = Asset::clip("hit", 1.0f);
    Asset half_second_ = Asset::clip("click", 0.5f);
    TypeRegistry types_;
    std::unique_ptr<Runtime> rt_;
    Audio* audio_ = nullptr;
};

TEST_F(AudioTest, ClipThatDoesNotLoopEndsAfterItsLengthOverPitchInRealTime) {
    struct Case {
        float pitch;
        float time_scale;
        int frames;  // frames of 1/60 s after which a one-second clip has run out
    };
    for (Case c : {Case{1, 1, 60}, Case{2, 1, 30}, Case{0.5f, 1, 120}, Case{1, 0, 60}}) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << ", time scale " << c.time_scale);
        AudioSource& s = source("Shot", one_second_);
        s.set_pitch(c.pitch);
        rt_->set_time_scale(c.time_scale);
        s.play();
        steps(c.frames - 1);
        EXPECT_TRUE(s.is_playing());
        EXPECT_GT(s.time(), 0.9);
        steps(1);
        EXPECT_FALSE(s.is_playing());
        EXPECT_EQ(s.time(), 0.0);
        EXPECT_TRUE(audio_->audible().empty());
        rt_->destroy(s.game_object());
        rt_->set_time_scale(1);
    }
}

TEST_F(AudioTest, LoopingClipWrapsAndPlaysOn) {
    AudioSource& s = source("Music", one_second_);
    s.set_loop(true);
    s.play();
    steps(75);
    EXPECT_TRUE(s.is_playing());
    EXPECT_NEAR(s.time(), 0.25, 1e-4);
}

TEST_F(AudioTest, MasterVolumeScalesEverySourceAndIsClamped) {
    AudioSource& a = source("A", one_second_, 0.8f);
    AudioSource& b = source("B", one_second_, 0.5f);
    a.play();
    b.play();
    audio_->set_master_volume(0.5f);
    EXPECT_FLOAT_EQ(a.effective_volume(), 0.4f);
    EXPECT_FLOAT_EQ(b.effective_volume(), 0.25f);
    std::vector<Voice> heard = audio_->audible();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FLOAT_EQ(heard[0].volume, 0.4f);

    audio_->set_master_volume(3);
    EXPECT_EQ(audio_->master_volume(), 1);
    audio_->set_master_volume(-1);
    EXPECT_EQ(audio_->master_volume(), 0);
    // Muted, the sources still play on; a speaker just hears nothing.
    EXPECT_TRUE(audio_->audible().empty());
    steps(30);
    EXPECT_NEAR(a.time(), 0.5, 1e-4);
    audio_->set_master_volume(1);
    EXPECT_EQ(audio_->audible().size(), 2u);
}

TEST_F(AudioTest, GlobalPauseHoldsEverySourceWhereItIs) {
    AudioSource& a = source("A", one_second_);
    AudioSource& b = source("B", half_second_);
    a.play();
    steps(12);
    audio_->set_paused(true);
    b.play();  // started during the pause: starts when it ends
    steps(120);
    EXPECT_NEAR(a.time(), 0.2, 1e-4);
    EXPECT_EQ(b.time(), 0.0);
    EXPECT_TRUE(a.is_playing());
    EXPECT_TRUE(b.is_playing());
    EXPECT_TRUE(audio_->audible().empty());

    audio_->set_paused(false);
    steps(6);
    EXPECT_NEAR(a.time(), 0.3, 1e-4);
    EXPECT_NEAR(b.time(), 0.1, 1e-4);
    EXPECT_EQ(audio_->audible().size(), 2u);
}

TEST_F(AudioTest, PauseResumeAndPlayFromTheStart) {
    AudioSource& s = source("Steps", one_second_);
    s.play();
    steps(30);
    s.pause();
    steps(30);
    EXPECT_FALSE(s.is_playing());
    EXPECT_NEAR(s.time(), 0.5, 1e-4);
    s.resume();
    steps(6);
    EXPECT_NEAR(s.time(), 0.6, 1e-4);
    s.play();
    EXPECT_EQ(s.time(), 0.0);
    EXPECT_TRUE(s.is_playing());
    // Changing the clip stops it; giving it the same clip again does not.
    s.set_clip(ClipRef{&one_second_});
    EXPECT_TRUE(s.is_playing());
    s.set_clip(ClipRef{&half_second_});
    EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioTest, OneShotPlaysOverTheClipAndEndsOnItsOwn) {
    AudioSource& s = source("Gun", one_second_, 0.5f);
    s.play_one_shot(ClipRef{&half_second_}, 0.5f);
    EXPECT_TRUE(s.is_playing());
    EXPECT_EQ(s.clip().asset, &one_second_);
    std::vector<Voice> heard = audio_->audible();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].one_shot);
    EXPECT_EQ(heard[0].clip, &half_second_);
    EXPECT_FLOAT_EQ(heard[0].volume, 0.25f);
    steps(30);
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(s.one_shots_playing(), 0u);
}

TEST_F(AudioTest, DisabledOrHiddenSourceStopsAndRefusesToPlay) {
    AudioSource& s = source("Tick", one_second_);
    s.play();
    s.set_enabled(false);
    EXPECT_FALSE(s.is_playing());
    s.play();
    EXPECT_FALSE(s.is_playing());
    EXPECT_TRUE(rt_->log().contains("Cannot play a disabled audio source (on \"Tick\")"));
    EXPECT_TRUE(audio_->sources().empty());

    // Switching it on sounds its clip when it plays on awake.
    s.set_play_on_awake(true);
    s.set_enabled(true);
    EXPECT_TRUE(s.is_playing());
    s.game_object().set_active(false);
    EXPECT_FALSE(s.is_playing());
    steps(1);
    s.game_object().set_active(true);
    EXPECT_TRUE(s.is_playing());
    EXPECT_EQ(s.time(), 0.0);
}

TEST_F(AudioTest, SourceWithoutClipDoesNothing) {
    GameObject& g = rt_->create_object("Empty");
    auto& s = g.add_component<AudioSource>();
    s.play();
    s.play_one_shot(ClipRef{});
    EXPECT_FALSE(s.is_playing());
    steps(1);
    EXPECT_TRUE(audio_->audible().empty());
}

// The shape of positional sound, from the listener's point of view (right is +x).
TEST(PlaceSound, GainFallsWithDistanceAndPanFollowsTheSide) {
    const Vec3 right{1, 0, 0};
    struct Case {
        Vec3 offset;
        float blend, gain, pan;
    };
    for (Case c : {
             Case{{0, 0, 0.5f}, 1, 1, 0},    // within the near distance, ahead: full, centred
             Case{{0, 0, 11}, 1, 0.5f, 0},   // half way from 1 m to 21 m
             Case{{0, 0, 21}, 1, 0, 0},      // at the far distance: silent
             Case{{0, 0, 400}, 1, 0, 0},     // beyond it
             Case{{5, 0, 0}, 1, 0.8f, 1},    // hard right
             Case{{-5, 0, 0}, 1, 0.8f, -1},  // hard left
             Case{{3, 0, -3}, 1, 1 - (std::sqrt(18.0f) - 1) / 20, 0.70711f},  // behind, right
             Case{{0, 0, 11}, 0.5f, 0.75f, 0},  // half spatial: half way to flat
             Case{{-5, 0, 0}, 0.5f, 0.9f, -0.5f},
             Case{{-5, 0, 0}, 0, 1, 0},  // flat: as if at the ear
             Case{{0, 0, 0}, 1, 1, 0},   // at the ear: no side
         }) {
        SCOPED_TRACE(testing::Message()
                     << c.offset.x << ", " << c.offset.z << " blend " << c.blend);
        const Placement p = place_sound(c.offset, right, 1, 21, c.blend);
        EXPECT_NEAR(p.gain, c.gain, 1e-4);
        EXPECT_NEAR(p.pan, c.pan, 1e-4);
    }
    // Distances given the wrong way round, or a NaN blend, never give more than full volume or a
    // NaN.
    const Placement odd = place_sound({0, 0, 5}, right, 10, 2, NAN);
    EXPECT_EQ(odd.gain, 1);
    EXPECT_EQ(odd.pan, 0);
    const Placement inverted = place_sound({0, 0, 5}, right, 10, 2, 1);
    EXPECT_EQ(inverted.gain, 1);
}

// The module hears each spatial source from the last listener enabled; the listener's turn
// moves a sound from one ear to the other, and without a listener everything is flat.
TEST_F(AudioTest, SpatialSourcesAreHeardFromTheListener) {
    AudioSource& gun = source("Gun", one_second_);
    gun.set_loop(true);
    gun.set_spatial_blend(1);
    gun.set_distances(1, 21);
    gun.transform().set_position({-10, 0, 0});
    AudioSource& music = source("Music", one_second_);
    music.set_loop(true);
    gun.play();
    music.play();
    auto heard = [&](const AudioSource& s) {
        for (const Voice& v : audio_->audible())
            if (v.source == &s) return v;
        ADD_FAILURE() << "not audible";
        return Voice{};
    };
    EXPECT_EQ(heard(gun).volume, 1);  // no ears yet: flat
    EXPECT_EQ(heard(gun).pan, 0);

    GameObject& ears = rt_->create_object("Ears");
    ears.add_component<AudioListener>();
    ASSERT_EQ(audio_->listener(), ears.get_component<AudioListener>());
    EXPECT_NEAR(heard(gun).volume, 1 - 9.0f / 20, 1e-4);
    EXPECT_NEAR(heard(gun).pan, -1, 1e-4);
    EXPECT_EQ(heard(music).pan, 0);  // a flat source stays in the middle
    EXPECT_EQ(heard(music).volume, 1);

    ears.transform().set_rotation(angle_axis(180, kUp));  // turned round: the gun is on the right
    EXPECT_NEAR(heard(gun).pan, 1, 1e-4);
    audio_->set_master_volume(0.5f);
    EXPECT_NEAR(heard(gun).volume, 0.5f * (1 - 9.0f / 20), 1e-4);

    GameObject& other = rt_->create_object("Other");
    other.transform().set_position({-10, 0, 0});
    other.add_component<AudioListener>();
    EXPECT_NEAR(heard(gun).volume, 0.5f, 1e-4);  // the newer ears stand at the gun
    other.set_active(false);
    EXPECT_NEAR(heard(gun).pan, 1, 1e-4);  // back to the first ears
}

}  // namespace
}  // namespace sortie
