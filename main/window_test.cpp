// The game in a real window (under the X server tests/with_display.sh starts): events made up
// with SDL_PushEvent reach the game as a player's clicks and keys do.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "front/desktop/desktop_window.h"
#include "game/game.h"
#include "missions/playercontroller.h"
#include "platform/core/store.h"
#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "platform/modules/input.h"
#include "platform/modules/ui.h"

namespace sortie {
namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 540;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameOptions go;
        go.scenes_dir = std::string(SORTIE_SOURCE_DIR) + "/scenes";
        go.store = make_memory_store();
        std::vector<SceneProblem> problems;
        game_ = Game::create(std::move(go), problems);
        ASSERT_TRUE(game_);
        rt_ = &game_->runtime();
        rt_->log().to_stderr(false);
        DesktopOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.sound = !speaker_file_.empty();
        if (o.sound) {
            // SDL's disk driver: the "speaker" is a file of float samples that a test can read.
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", speaker_file_.c_str(), 1);
        }
        std::string error;
        std::vector<std::string> notes;
        window_ = DesktopWindow::open(o, game_->scenes().assets(), error, notes);
        ASSERT_TRUE(window_) << error;
        window_->attach(*rt_);
    }

    void frame() {
        window_->pump(*rt_);
        rt_->step(1.0f / 60);
        window_->present(*rt_);
    }
    // Frames until `path` is shown, at most `seconds` of game time.
    bool until_shown(const std::string& path, double seconds = 20) {
        for (int i = 0; i < seconds * 60; ++i) {
            if (rt_->find(path)) return true;
            frame();
        }
        return rt_->find(path) != nullptr;
    }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void push_key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window_->id();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = k;
        push(e);
    }
    void push_window_event(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window_->id();
        e.window.event = what;
        push(e);
    }
    // A left click at the centre of what the runtime shows at `path`: the pixel is found through
    // the runtime, bottom-up, and turned into the window's top-down point as SDL reports it.
    void click(const std::string& path) {
        ASSERT_TRUE(until_shown(path)) << path << " never showed";
        // A player waits out a full-screen ad before the next click.
        const UiModule* ui = rt_->module<UiModule>();
        for (int i = 0; i < 20 * 60 && ui->covered(); ++i)
            frame();
        GameObject* o = rt_->find(path);
        const auto* r = o->get_component<RectTransform>();
        ASSERT_NE(r, nullptr) << path;
        const Vec2 c = r->screen_rect().center();
        int ww = 0, wh = 0;
        SDL_GetWindowSize(SDL_GetWindowFromID(window_->id()), &ww, &wh);
        const float sx = static_cast<float>(ww) / static_cast<float>(window_->pixel_width());
        const float sy = static_cast<float>(wh) / static_cast<float>(window_->pixel_height());
        SDL_Event e{};
        e.button.windowID = window_->id();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(c.x * sx);
        e.button.y = static_cast<int>((static_cast<float>(window_->pixel_height()) - c.y) * sy);
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.state = SDL_PRESSED;
        push(e);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        push(e);
        frame();
        frame();
    }

    // Plays the first mission from the menu, through the player's clicks, up to the OK on its
    // instructions.
    void start_first_mission() {
        game_->boot();
        ASSERT_TRUE(until_shown("Canvas/MainPenal/Play"));
        frame();
        frame();
        for (const char* path :
             {"Canvas/MainPenal/Play", "Canvas/GunSelection/Next", "Canvas/ModeSelection/Missions",
              "Canvas/Chapters/Chapter0", "Canvas/Missions0/Mission0", "Canvas/Missions0/Start",
              "Canvas/InstructionPenal/OK"})
            click(path);
        ASSERT_FALSE(rt_->find("Canvas/InstructionPenal")) << "the mission did not start";
    }

    std::string speaker_file_;  // set before SetUp: the window plays sound into this file
    std::unique_ptr<Game> game_;
    Runtime* rt_ = nullptr;
    std::unique_ptr<DesktopWindow> window_;
};

// The gun in hand, fired with the left button in a real mission, is heard from the speaker.
class WindowSoundTest : public WindowTest {
protected:
    void SetUp() override {
        speaker_file_ = (std::filesystem::temp_directory_path() /
                         ("sortie_speaker_" + std::to_string(getpid()) + ".raw"))
                            .string();
        WindowTest::SetUp();
    }
    void TearDown() override { std::filesystem::remove(speaker_file_); }

    // The loudest 50 ms (root mean square) of what the speaker played from stereo frame `from`
    // on, or the last half second when `last_half_second`; `frames` is how many it played in all.
    double loudest_since(std::size_t from, int rate, std::size_t& frames,
                         bool last_half_second = false) const {
        std::ifstream in(speaker_file_, std::ios::binary);
        std::vector<float> samples;
        float v = 0;
        while (in.read(reinterpret_cast<char*>(&v), sizeof v))
            samples.push_back(v);
        frames = samples.size() / 2;
        const std::size_t span = static_cast<std::size_t>(rate) / 20;
        if (last_half_second)
            from = frames > static_cast<std::size_t>(rate) / 2
                       ? frames - static_cast<std::size_t>(rate) / 2
                       : 0;
        double loudest = 0;
        for (std::size_t at = from; at + span <= frames; at += span / 2) {
            double sum = 0;
            for (std::size_t i = 2 * at; i < 2 * (at + span); ++i)
                sum += static_cast<double>(samples[i]) * samples[i];
            loudest = std::max(loudest, std::sqrt(sum / static_cast<double>(2 * span)));
        }
        return loudest;
    }
};

TEST_F(WindowSoundTest, TheGunInHandIsHeardWhenTheLeftButtonFiresIt) {
    start_first_mission();
    ASSERT_NE(window_->sound(), nullptr) << "no sound device";
    const Audio* audio = rt_->module<Audio>();
    const auto shot_playing = [&] {
        for (const Voice& v : audio->audible())
            if (v.clip && v.clip->name == "shot_Pistol") return true;
        return false;
    };
    for (int i = 0; i < 60; ++i)
        frame();  // the player settles; nothing fires
    EXPECT_FALSE(shot_playing());
    const int rate = window_->sound()->rate();
    std::size_t before = 0;
    // What the speaker played in the last half second before the shot: the settled player, under
    // the city's ambient loop and the mission's music.
    const double quiet = loudest_since(0, rate, before, true);

    SDL_Event e{};
    e.button.windowID = window_->id();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = kWidth / 2;
    e.button.y = kHeight / 2;  // the crosshair: no button there
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.state = SDL_PRESSED;
    push(e);
    bool heard_in_game = false;
    for (int i = 0; i < 10; ++i) {
        frame();
        heard_in_game = heard_in_game || shot_playing();
    }
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    push(e);
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_TRUE(heard_in_game) << "the game played no shot";
    window_.reset();  // closes the device: the file holds all it played
    std::size_t all = 0;
    const double loud = loudest_since(before, rate, all);
    ASSERT_GT(all, before) << "the speaker played nothing after the shot";
    // The shot stands out well over the loops that play under it.
    EXPECT_GT(quiet, 0.005) << "the loops under play are silent";
    EXPECT_GT(loud, std::max(2 * quiet, 0.02)) << "quiet " << quiet << ", after the shot " << loud;
}

TEST_F(WindowTest, TheGameSeesTheWindowsSizeAndItsResizes) {
    const Device* d = rt_->module<Device>();
    const UiModule* ui = rt_->module<UiModule>();
    EXPECT_EQ(d->screen_width(), window_->pixel_width());
    EXPECT_EQ(d->screen_height(), window_->pixel_height());
    EXPECT_EQ(ui->screen_width(), window_->pixel_width());
    SDL_SetWindowSize(SDL_GetWindowFromID(window_->id()), 800, 600);
    for (int i = 0; i < 30 && d->screen_width() != 800; ++i) {
        SDL_Delay(10);
        frame();
    }
    EXPECT_EQ(d->screen_width(), 800);
    EXPECT_EQ(d->screen_height(), 600);
    EXPECT_EQ(ui->screen_width(), 800);
    EXPECT_EQ(ui->screen_height(), 600);
}

// Through the menu by clicks at the buttons' pixels, then W walks the player forward.
TEST_F(WindowTest, ClicksPlayTheMenuAndWStepsTheMissionsPlayerForward) {
    game_->boot();
    ASSERT_TRUE(until_shown("Canvas/MainPenal/Play"));
    frame();
    frame();
    click("Canvas/MainPenal/Play");
    EXPECT_TRUE(rt_->find("Canvas/GunSelection")) << "PLAY did not take the click";
    for (const char* path :
         {"Canvas/GunSelection/Next", "Canvas/ModeSelection/Missions", "Canvas/Chapters/Chapter0",
          "Canvas/Missions0/Mission0", "Canvas/Missions0/Start"})
        click(path);
    click("Canvas/InstructionPenal/OK");
    EXPECT_FALSE(rt_->find("Canvas/InstructionPenal"));
    playercontroller* player = rt_->find_first<playercontroller>();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 30; ++i)
        frame();  // settle on the ground
    const Vec3 start = player->transform().position();
    const Vec3 forward = player->transform().forward();
    push_key(SDLK_w, true);
    for (int i = 0; i < 60; ++i)
        frame();
    const Vec3 walked = player->transform().position() - start;
    EXPECT_GT(glm::dot(walked, forward), 1.0f) << "walked " << walked.x << ", " << walked.z;

    // The window loses the focus with W still down: the player stops.
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_EQ(rt_->module<Input>()->get_axis("Vertical"), 0);
    for (int i = 0; i < 20; ++i)
        frame();  // slow down
    const Vec3 stopped = player->transform().position();
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_LT(glm::length(player->transform().position() - stopped), 0.05f);
}

TEST_F(WindowTest, LosingTheFocusLetsGoOfHeldKeysAndButtons) {
    Input* in = rt_->module<Input>();
    push_key(SDLK_w, true);
    push_key(SDLK_SPACE, true);
    frame();
    EXPECT_EQ(in->get_axis("Vertical"), 1);
    EXPECT_TRUE(in->get_button("Jump"));
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_EQ(in->get_axis("Vertical"), 0);
    EXPECT_FALSE(in->get_button("Jump"));
    EXPECT_TRUE(in->get_button_up("Jump"));
}

TEST_F(WindowTest, ClosingTheWindowIsSeen) {
    EXPECT_FALSE(window_->closed());
    push_window_event(SDL_WINDOWEVENT_CLOSE);
    frame();
    EXPECT_TRUE(window_->closed());
}

// The game frees the pointer, which a finger never needs; on a desktop the player asks for a
// locked pointer to look around, and gets the pointer back whenever a panel stops the clock.
TEST_F(WindowTest, TabLocksThePointerForLookingUntilTheClockStopsOrTheFocusGoes) {
    frame();
    EXPECT_FALSE(window_->pointer_locked());
    push_key(SDLK_TAB, true);
    push_key(SDLK_TAB, false);
    frame();
    EXPECT_TRUE(window_->pointer_locked());
    rt_->set_time_scale(0);
    frame();
    EXPECT_FALSE(window_->pointer_locked());
    rt_->set_time_scale(1);
    frame();
    EXPECT_TRUE(window_->pointer_locked());
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_FALSE(window_->pointer_locked());
    push_key(SDLK_TAB, true);
    push_key(SDLK_TAB, false);
    push_key(SDLK_TAB, true);
    push_key(SDLK_TAB, false);
    frame();
    EXPECT_FALSE(window_->pointer_locked());
}

}  // namespace
}  // namespace sortie
