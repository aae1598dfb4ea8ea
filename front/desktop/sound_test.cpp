// A shot is heard: the game's audio module plays a clip, and SDL's disk driver writes what the
// speaker would have played to a file that is measured here.

#include "front/desktop/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/core/test_support.h"

namespace sortie {
namespace {

// A mono 16-bit WAV of a decaying 440 Hz tone, as a gun's report might start.
std::string tone_wav(int rate, double seconds) {
    const auto frames = static_cast<std::uint32_t>(rate * seconds);
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double v = 0.6 * std::sin(2 * 3.14159265358979 * 440 * t) * std::exp(-3 * t);
        const auto s = static_cast<std::int16_t>(v * 32767);
        data.push_back(static_cast<char>(s & 0xff));
        data.push_back(static_cast<char>((s >> 8) & 0xff));
    }
    auto u32 = [](std::uint32_t v) {
        std::string b;
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return b;
    };
    auto u16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    };
    const auto size = static_cast<std::uint32_t>(data.size());
    return "RIFF" + u32(36 + size) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) +
           u32(static_cast<std::uint32_t>(rate)) + u32(static_cast<std::uint32_t>(rate * 2)) +
           u16(2) + u16(16) + "data" + u32(size) + data;
}

class SoundTest : public ::testing::Test {
protected:
    SoundTest() {
        dir_.write("assets/sounds/shot.wav", tone_wav(22050, 0.3));
        dir_.write("assets/sounds/broken.wav", "not a sound file");
        dir_.write("scenes/assets.json", R"({"assets": [
            {"name": "Shot", "kind": "clip", "length": 0.3, "file": "sounds/shot.wav"},
            {"name": "Broken", "kind": "clip", "length": 1, "file": "sounds/broken.wav"},
            {"name": "Hum", "kind": "clip", "length": 5}
        ]})");
        std::vector<std::string> errors;
        EXPECT_TRUE(assets_.load(dir_ / "scenes/assets.json", errors));
        EXPECT_TRUE(errors.empty()) << errors.front();

        register_audio_types(types_);
        RuntimeOptions o;
        o.types = &types_;
        rt_ = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt_);
        audio_ = &rt_->add_module<Audio>();
    }

    AudioSource& source(const char* clip) {
        GameObject& g = rt_->create_object(clip);
        auto& s = g.add_component<AudioSource>();
        s.set_play_on_awake(false);
        s.set_clip(ClipRef{assets_.find(clip)});
        return s;
    }

    // Frames in real time, each handed to the speaker as a window does.
    void run_for(Sound& sound, double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            rt_->step(1.0f / 60);
            sound.update(*audio_);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }

    test::TempDir dir_;
    AssetList assets_;
    TypeRegistry types_;
    std::unique_ptr<Runtime> rt_;
    Audio* audio_ = nullptr;
};

TEST_F(SoundTest, AShotIsHeardAfterItIsFiredAndNotBefore) {
    const std::string out = (dir_ / "speaker.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    std::string error;
    std::vector<std::string> notes;
    std::unique_ptr<Sound> sound = Sound::open(assets_, error, notes);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->clips_loaded(), 1u);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("\"Broken\""), std::string::npos) << notes[0];

    AudioSource& hum = source("Hum");  // no file: it plays, and nothing is heard of it
    AudioSource& gun = source("Shot");
    rt_->step(1.0f / 60);
    hum.play();
    run_for(*sound, 0.4);
    ASSERT_FALSE(audio_->audible().empty());
    gun.play_one_shot(ClipRef{assets_.find("Shot")});
    run_for(*sound, 0.5);
    const int rate = sound->rate();
    sound.reset();  // closes the device: the file holds everything it played

    std::ifstream in(out, std::ios::binary);
    std::vector<float> samples;
    float v = 0;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v))
        samples.push_back(v);
    const std::size_t frames = samples.size() / 2;
    ASSERT_GT(frames, static_cast<std::size_t>(rate) / 2) << "the device played too little";
    std::size_t first = frames;
    for (std::size_t i = 0; i < frames && first == frames; ++i)
        if (samples[2 * i] != 0 || samples[2 * i + 1] != 0) first = i;
    ASSERT_LT(first, frames) << "the shot was never heard";
    // Fired 0.4 s in: what played before is silence, however late the device started.
    EXPECT_GT(first, static_cast<std::size_t>(rate) / 10);
    const std::size_t window = std::min(frames - first, static_cast<std::size_t>(rate) / 10);
    double sum = 0;
    for (std::size_t i = first; i < first + window; ++i)
        sum += samples[2 * i] * samples[2 * i] + samples[2 * i + 1] * samples[2 * i + 1];
    EXPECT_GT(std::sqrt(sum / (2.0 * static_cast<double>(window))), 0.1);
}

// The speaker plays a shot from the listener's left in the left ear only: it applies the pan the
// game's audio module works out, as every front end does.
TEST_F(SoundTest, AShotFromTheLeftIsHeardInTheLeftEar) {
    const std::string out = (dir_ / "speaker.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    std::string error;
    std::vector<std::string> notes;
    std::unique_ptr<Sound> sound = Sound::open(assets_, error, notes);
    ASSERT_TRUE(sound) << error;
    rt_->create_object("Ears").add_component<AudioListener>();
    AudioSource& gun = source("Shot");
    gun.set_spatial_blend(1);
    gun.set_distances(1, 50);
    gun.transform().set_position({-5, 0, 0});
    rt_->step(1.0f / 60);
    gun.play_one_shot(ClipRef{assets_.find("Shot")});
    run_for(*sound, 0.5);
    sound.reset();

    std::ifstream in(out, std::ios::binary);
    std::vector<float> samples;
    float v = 0;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v))
        samples.push_back(v);
    double left = 0, right = 0;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        left += samples[i] * samples[i];
        right += samples[i + 1] * samples[i + 1];
    }
    EXPECT_GT(left, 1.0) << "the shot was not heard on the left";
    EXPECT_LT(right, left * 1e-3) << "the right ear heard it too";
}

}  // namespace
}  // namespace sortie
