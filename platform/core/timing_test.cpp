// Time, scheduled calls and timed sequences.

#include <gtest/gtest.h>

#include "platform/core/runtime.h"
#include "platform/core/test_support.h"

namespace sortie {
namespace {

using test::TestGame;

// Checks game clocks, scheduled calls and coroutine sequences by stepping a runtime by hand and
// looking at what has run. The fixture builds a fresh game for each test and puts this behaviour
// on an object; tests schedule its bound method or start its sequences, step frames of 1/60 s by
// default, then read the ping count and the marks in `seen`. Even the real-time clock advances by
// the frame times passed in, so results depend on frame counts and not on how fast the test runs.
struct Timed : Behaviour {
    int pings = 0;
    std::vector<std::string> seen;
    static void bind(Binder<Timed>& b) { b.method("Ping", &Timed::Ping); }
    void Ping() { ++pings; }

    Sequence wait_game(double s) {
        co_await game_seconds(s);
        seen.push_back("game");
    }
    Sequence wait_real(double s) {
        co_await real_seconds(s);
        seen.push_back("real");
    }
    Sequence ticker() {
        // The loop has no exit of its own, so the sequence ends only from outside: by its handle,
        // by hiding the object or by destroying it. The mark comes after the wait, so starting it
        // adds nothing and each later frame adds one.
        for (;;) {
            co_await next_frame();
            seen.push_back("tick");
        }
    }
    bool flag = false;
    Sequence wait_flag() {
        // The condition reads `flag` through `this` every time it is asked, so a test can flip the
        // field while the sequence waits.
        co_await until([this] { return flag; });
        seen.push_back("flag");
    }
    Ref<GameObject> gone;
    Sequence uses_missing() {
        // Waiting a frame first makes the dead reference fail while the runtime resumes the
        // sequence, not inside the call that starts it.
        co_await next_frame();
        gone->set_active(false);
        seen.push_back("unreachable");
    }
};

struct TimingTest : ::testing::Test {
    TestGame g;
    Timed* t = nullptr;
    void SetUp() override {
        // The class is registered before the component is added, and its name is what later shows
        // up in the log as "Timed.uses_missing".
        g.types.add<Timed>("Timed");
        t = &g.rt.create_object("T").add_component<Timed>();
    }
};

TEST_F(TimingTest, ClocksFollowTheFramesTheyAreGiven) {
    g.rt.set_time_scale(0.5f);
    g.step(120);
    EXPECT_NEAR(g.rt.time().unscaled_time, 2.0, 1e-6);
    EXPECT_NEAR(g.rt.time().time, 1.0, 1e-6);
    // The delta is the scaled one: half of 1/60 s at scale 0.5.
    EXPECT_FLOAT_EQ(g.rt.time().delta, 0.5f / 60.0f);
    EXPECT_EQ(g.rt.time().frame, 120u);
    // A long hitch moves the real clock, but the game clock by a third of a second at most.
    g.rt.set_time_scale(1);
    // Real time goes from 2 to 7 s, while game time goes from 1 to 1.333 s.
    g.rt.step(5.0f);
    EXPECT_NEAR(g.rt.time().unscaled_time, 7.0, 1e-6);
    EXPECT_NEAR(g.rt.time().time, 1.0 + 1.0 / 3.0, 1e-6);
    // Nonsense frame times count as zero; a negative scale is refused.
    g.rt.step(-1.0f);
    g.rt.step(std::numeric_limits<float>::quiet_NaN());
    g.rt.set_time_scale(-2);
    EXPECT_NEAR(g.rt.time().unscaled_time, 7.0, 1e-6);
    EXPECT_EQ(g.rt.time().time_scale, 1.0f);
}

TEST_F(TimingTest, PausedClockStallsGameTimeButNotRealTime) {
    t->invoke("Ping", 1.0);
    t->start_sequence(t->wait_game(1.0), "wait_game");
    t->start_sequence(t->wait_real(1.0), "wait_real");
    g.rt.set_time_scale(0);
    // Two real seconds pass at scale 0, enough for the one-second real wait, while the game wait
    // and the call have not advanced at all.
    g.step(120);
    EXPECT_EQ(t->pings, 0);
    EXPECT_EQ(t->seen, std::vector<std::string>{"real"});
    g.rt.set_time_scale(1);
    // 59 frames make 59/60 s of game time, one frame short of due; the next step completes both
    // the call and the wait.
    g.step(59);
    EXPECT_EQ(t->pings, 0);
    g.step(1);
    EXPECT_EQ(t->pings, 1);
    EXPECT_EQ(t->seen, (std::vector<std::string>{"real", "game"}));
}

TEST_F(TimingTest, ScheduledCallRunsOnTheFrameItIsDue) {
    t->invoke("Ping", 3.0);
    g.step(179);
    EXPECT_EQ(t->pings, 0);
    EXPECT_TRUE(t->is_invoking("Ping"));
    g.step(1);  // 180 frames of 1/60 s are exactly 3 s
    EXPECT_EQ(t->pings, 1);
    EXPECT_FALSE(t->is_invoking("Ping"));
}

TEST_F(TimingTest, ScheduledCallsRepeatCancelAndSurviveDisable) {
    t->invoke("Ping", 0.5, 0.5);
    t->set_enabled(false);  // scheduled calls do not care about the enabled flag
    // One second holds two calls, at 0.5 s and at 1.0 s, the second falling on the last frame
    // stepped.
    g.step(60);
    EXPECT_EQ(t->pings, 2);
    t->cancel_invoke("Ping");
    g.step(60);
    EXPECT_EQ(t->pings, 2);
    // Unknown operations are refused with a log line, not scheduled.
    t->invoke("NoSuchThing", 0);
    // Without a name this asks about any scheduled call; "Ping" was cancelled above, so only the
    // refused one could make it true.
    EXPECT_FALSE(t->is_invoking());
    EXPECT_TRUE(g.rt.log().contains("NoSuchThing"));
}

TEST_F(TimingTest, ScheduledCallDiesWithItsBehaviour) {
    t->invoke("Ping", 1.0);
    g.rt.destroy(*t);
    g.step(120);
    // The count covers the whole runtime, and `t` must not be used once its behaviour is
    // destroyed.
    EXPECT_EQ(g.rt.pending_invokes(), 0u);
}

TEST_F(TimingTest, SequenceStopsWhenObjectHiddenNotWhenBehaviourDisabled) {
    t->start_sequence(t->ticker(), "ticker");
    g.step(2);
    t->set_enabled(false);
    g.step(2);
    EXPECT_EQ(t->seen.size(), 4u);
    t->game_object().set_active(false);
    g.step(2);
    t->game_object().set_active(true);
    g.step(2);
    // Two ticks before the disable and two after it make four; showing the object again does not
    // revive the sequence that hiding ended.
    EXPECT_EQ(t->seen.size(), 4u);
    EXPECT_EQ(g.rt.running_sequences(), 0u);
}

TEST_F(TimingTest, SequencesStopByHandleAndWithTheirObject) {
    SequenceHandle a = t->start_sequence(t->ticker(), "a");
    t->start_sequence(t->ticker(), "b");
    g.step();
    EXPECT_EQ(t->seen.size(), 2u);
    t->stop_sequence(a);
    g.step();
    // Both tickers marked the first frame, but only "b" is left to mark the second, hence three
    // and not four.
    EXPECT_EQ(t->seen.size(), 3u);
    t->stop_sequence(a);  // stopping a finished sequence is harmless
    g.rt.destroy(t->game_object());
    g.step(3);
    EXPECT_EQ(g.rt.running_sequences(), 0u);
}

// A caller that keeps one move under way asks its handle, not the count of every sequence.
TEST_F(TimingTest, AHandleTellsWhetherItsSequenceIsStillUnderWay) {
    SequenceHandle waiting = t->start_sequence(t->wait_game(0.5), "waiting");
    SequenceHandle stopped = t->start_sequence(t->ticker(), "stopped");
    SequenceHandle other = t->start_sequence(t->ticker(), "other");
    EXPECT_TRUE(g.rt.sequence_running(waiting));
    EXPECT_TRUE(g.rt.sequence_running(stopped));
    t->stop_sequence(stopped);
    EXPECT_FALSE(g.rt.sequence_running(stopped));
    // 40 frames are about 0.67 s.
    g.step(40);  // past the half second
    EXPECT_FALSE(g.rt.sequence_running(waiting));
    EXPECT_TRUE(g.rt.sequence_running(other));
    // A default-made handle names no sequence and counts as not running.
    EXPECT_FALSE(g.rt.sequence_running(SequenceHandle{}));
}

TEST_F(TimingTest, UntilWaitsForItsCondition) {
    t->flag = true;
    t->start_sequence(t->wait_flag(), "flag");
    EXPECT_EQ(t->seen, std::vector<std::string>{"flag"});  // held already: no wait at all
    t->seen.clear();
    t->flag = false;
    t->start_sequence(t->wait_flag(), "flag");
    g.step(5);
    EXPECT_TRUE(t->seen.empty());
    t->flag = true;
    g.step();
    EXPECT_EQ(t->seen, std::vector<std::string>{"flag"});
}

TEST_F(TimingTest, MissingReferenceInSequenceEndsItAndIsLogged) {
    GameObject& other = g.rt.create_object("Other");
    t->gone = &other;
    // Destroyed at once, so the reference is already dead when the sequence starts.
    g.rt.destroy_immediate(other);
    t->start_sequence(t->uses_missing(), "uses_missing");
    g.step(2);
    EXPECT_TRUE(t->seen.empty());
    EXPECT_TRUE(g.rt.log().contains("Timed.uses_missing"));
    EXPECT_EQ(g.rt.running_sequences(), 0u);
}

TEST_F(TimingTest, HiddenObjectCannotStartASequence) {
    t->game_object().set_active(false);
    // The refusal shows as a handle that tests false.
    EXPECT_FALSE(t->start_sequence(t->ticker(), "ticker"));
    EXPECT_EQ(g.rt.running_sequences(), 0u);
}

TEST_F(TimingTest, EndOfFrameRunsAfterLateUpdateInTheSameFrame) {
    struct Order : Behaviour {
        std::string log;
        void late_update() override { log += "late "; }
        Sequence eof() {
            for (int i = 0; i < 2; ++i) {
                co_await end_of_frame();
                log += "eof ";
            }
        }
    };
    g.types.add<Order>("Order");
    auto& o = g.rt.create_object("O").add_component<Order>();
    // This frame runs before the sequence exists and accounts for the lone leading "late "; each
    // of the next two adds "late " and then "eof ".
    g.step();
    o.start_sequence(o.eof(), "eof");
    g.step(2);
    EXPECT_EQ(o.log, "late late eof late eof ");
}

}  // namespace
}  // namespace sortie
