// The real-time loop of `sortie play` and the pacing of `sortie autoplay --watch`, on a window
// made up here and a clock the test steps.

#include "app/play.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "app/autoplay.h"
#include "platform/core/store.h"
#include "platform/modules/device.h"

namespace sortie {
namespace {

// Counts what the loop asks of it; closes after `frames_until_closed` pumps. Each pace() lets
// the next of `frame_lengths` seconds of the fake clock pass.
class FakeWindow : public Window {
public:
    void attach(Runtime&) override { ++attached; }
    void pump(Runtime&) override {
        ++pumps;
        if (pumps > frames_until_closed) closed_ = true;
    }
    void present(const Runtime& rt) override { shown_at_frame.push_back(rt.time().frame); }
    void pace(const Runtime&) override {
        now += frame_lengths.empty() ? 1.0 / 60 : frame_lengths[pumps % frame_lengths.size()];
    }
    bool closed() const override { return closed_; }

    int attached = 0;
    int pumps = 0;
    int frames_until_closed = 1 << 30;
    std::vector<double> frame_lengths;
    std::vector<std::uint64_t> shown_at_frame;
    double now = 100;

private:
    bool closed_ = false;
};

std::unique_ptr<Game> make_game() {
    GameOptions go;
    go.scenes_dir = std::string(SORTIE_SOURCE_DIR) + "/scenes";
    go.store = make_memory_store();
    std::vector<SceneProblem> problems;
    auto game = Game::create(std::move(go), problems);
    if (game) game->runtime().log().to_stderr(false);
    return game;
}

TEST(Play, FrameSecondsAreTheRealDurationWithinZeroAndTheLongestFrame) {
    EXPECT_FLOAT_EQ(frame_seconds(1.0 / 60), 1.0f / 60);
    EXPECT_EQ(frame_seconds(-0.5), 0);  // a clock that stepped back
    EXPECT_EQ(frame_seconds(std::nan("")), 0);
    EXPECT_EQ(frame_seconds(3.0), kLongestFrame);  // a stall
}

TEST(Play, EachFrameHandsTheGameItsRealDurationUntilTheWindowCloses) {
    auto game = make_game();
    ASSERT_TRUE(game);
    FakeWindow w;
    w.frames_until_closed = 4;
    w.frame_lengths = {0.02, 0.5, 0.01, 0.03};
    play_in_window(*game, w, [&] { return w.now; });
    EXPECT_EQ(w.attached, 1);
    EXPECT_EQ(w.shown_at_frame, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    const Time& t = game->runtime().time();
    EXPECT_EQ(t.frame, 4u);
    // The first frame starts the clock; the 0.5 s stall counts as the longest frame.
    EXPECT_NEAR(t.unscaled_time, kLongestFrame + 0.01 + 0.03, 1e-5);
    EXPECT_NE(game->runtime().find_scene("Splash"), nullptr) << "play opens at the first scene";
}

TEST(Play, TheGameQuittingEndsThePlay) {
    auto game = make_game();
    ASSERT_TRUE(game);
    FakeWindow w;
    w.frames_until_closed = 1000;
    int frames = 0;
    play_in_window(*game, w, [&] {
        if (++frames == 6) game->runtime().module<Device>()->quit();
        return w.now;
    });
    EXPECT_LT(w.pumps, 10);
}

TEST(Play, AWatchedRunKeepsToRealTimeTimesItsSpeedAndSkipsFramesNobodyWouldSee) {
    struct Case {
        double speed;
        int shown;  // of 60 frames of 1/60 s
    };
    for (Case c : {Case{1, 60}, Case{4, 15}}) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed);
        auto game = make_game();
        ASSERT_TRUE(game);
        FakeWindow w;
        double slept = 0;
        WatchedRun run(
            game->runtime(), w, c.speed, [&] { return w.now; },
            [&](double s) {
                slept += s;
                w.now += s;
            });
        for (int i = 0; i < 60; ++i) {
            game->runtime().step(1.0f / 60);
            ASSERT_TRUE(run.after_frame(1.0 / 60));
        }
        // Stepping took no time on the fake clock: all of the second, over the speed, is slept.
        EXPECT_NEAR(slept, 1.0 / c.speed, 1e-9);
        EXPECT_EQ(static_cast<int>(w.shown_at_frame.size()), c.shown);
    }
}

TEST(Play, ClosingTheWindowEndsAWatchedCampaignThere) {
    auto game = make_game();
    ASSERT_TRUE(game);
    FakeWindow w;
    w.frames_until_closed = 60 * 40;
    WatchedRun run(
        game->runtime(), w, 1000, [&] { return w.now; }, [&](double s) { w.now += s; });
    AutoplayOptions o;
    o.missions = 1;
    o.quiet = true;
    o.after_frame = [&](double s) { return run.after_frame(s); };
    std::ostringstream out;
    const AutoplayResult r = run_autoplay(*game, o, out);
    EXPECT_TRUE(r.ended);
    EXPECT_FALSE(r.stuck);
    EXPECT_TRUE(r.missions.empty());
    EXPECT_NEAR(r.simulated, 40.0, 0.1);
    print_summary(r, out);
    EXPECT_NE(out.str().find("stopped early: the window was closed"), std::string::npos);
}

}  // namespace
}  // namespace sortie
