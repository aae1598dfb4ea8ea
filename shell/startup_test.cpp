// Start-up and scene loading: the click-to-continue and timed loaders, the percentage bar and
// the first-start quality choice, on a small build.

#include <gtest/gtest.h>

#include "shell/loading_progress.h"
#include "shell/main_loading.h"
#include "shell/shell_test_fixture.h"
#include "shell/splash_script.h"
#include "shell/system_compatability.h"

namespace sortie {
namespace {

using namespace shell_testing;

class Startup : public ShellGame {};

// The tier limits are exclusive on both sides: 2499 MB gives level 0 and 2501 MB gives level 1,
// but exactly 2500 MB falls in no tier and leaves the level alone.
TEST_F(Startup, QualityTierFollowsMemorySizeAndBoundariesKeepThePlatformLevel) {
    struct Case {
        int mb;
        int level;     // -1: the platform's level stays
        int graphics;  // 0: not written
    };
    const Case cases[] = {
        {1024, 0, 1}, {2499, 0, 1}, {2500, -1, 0}, {2501, 1, 2}, {3599, 1, 2},  {3600, -1, 0},
        {3601, 2, 3}, {5599, 2, 3}, {5600, -1, 0}, {5601, 5, 4}, {16000, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mb);
        open();
        // No tier uses level 3, so finding it afterwards means the platform's level was kept. The
        // change count is taken after this call to leave it out.
        device->set_quality_level(3);
        const int changes = device->quality_changes();
        device->set_system_memory_mb(c.mb);
        rt->create_object("Compat").add_component<SystemCompatability>();
        step();
        EXPECT_EQ(device->quality_level(), c.level < 0 ? 3 : c.level);
        EXPECT_EQ(device->quality_changes(), changes + (c.level < 0 ? 0 : 1));
        if (c.level >= 0) {
            EXPECT_TRUE(device->last_quality_change_was_expensive());
        }
        EXPECT_EQ(save().has_key(keys::Graphics), c.graphics != 0);
        EXPECT_EQ(save().get_int(keys::Graphics), c.graphics);
        // The choice is marked as made even when a boundary size wrote no Graphics value.
        EXPECT_EQ(save().get_int(keys::Settings), 1);
    }
}

TEST_F(Startup, QualityChoiceRunsOncePerInstallEvenAfterAMemoryChange) {
    // The first size picks no tier and the second picks one; neither may lead to a new choice on
    // the next launch.
    for (int first_mb : {2500, 1024}) {
        SCOPED_TRACE(first_mb);
        open();
        device->set_system_memory_mb(first_mb);
        rt->create_object("Compat").add_component<SystemCompatability>();
        step();
        const int graphics = save().get_int(keys::Graphics);
        // This replaces the runtime, so the device pointer below belongs to the new game; only the
        // save carries over.
        relaunch();
        device->set_quality_level(3);
        const int changes = device->quality_changes();
        // On a fresh install 8000 MB would select level 5, so a second choice could not go
        // unnoticed.
        device->set_system_memory_mb(8000);
        auto& again = rt->create_object("Compat").add_component<SystemCompatability>();
        step();
        // Calling the operation directly must respect the saved mark too, not just the component's
        // own start.
        again.BestGraphics();
        EXPECT_EQ(device->quality_level(), 3);
        EXPECT_EQ(device->quality_changes(), changes);
        EXPECT_EQ(save().get_int(keys::Graphics), graphics);
        EXPECT_EQ(save().get_int(keys::Settings), 1);
    }
}

class Splash : public ShellGame {
protected:
    SplashScript* splash = nullptr;
    Text* prompt = nullptr;

    // Stops the clock before the component is added, so a running clock afterwards is the work of
    // its awake. The delay and the prompt are set once the component exists but before a frame
    // runs, in time for its start.
    void make_splash(float delay) {
        open();
        rt->set_time_scale(0);
        GameObject& label = rt->create_object("Prompt");
        prompt = &label.add_component<Text>();
        GameObject& o = rt->create_object("Splash");
        splash = &o.add_component<SplashScript>();
        splash->TimeToLoadScene = delay;
        splash->m_Text = Ref<Text>(prompt);
    }
};

TEST_F(Splash, StartsTheClockAndWaitsForATapOnceTheMenuIsNinetyPercentLoaded) {
    make_splash(1);
    // The clock was left stopped; the splash's delay runs in game time.
    EXPECT_EQ(rt->time().time_scale, 1);
    seconds(0.9);
    tap();  // before the load even began
    // About 1.22 s have now passed against a delay of 1 s, so the load has begun. The earlier tap
    // was not remembered.
    seconds(0.3);
    EXPECT_EQ(prompt->text(), "");
    tap();  // the load is under way but below 90 %
    EXPECT_EQ(prompt->text(), "");
    step(60);
    EXPECT_EQ(prompt->text(), SplashScript::kPrompt);
    EXPECT_EQ(scene(), "Splash");
    step(120);  // held: the menu never comes by itself
    EXPECT_EQ(scene(), "Splash");
    // The pointer must go down while the load is held; this tap lets it activate, and the sequence
    // ends once the load is done.
    tap();
    EXPECT_EQ(scene(), "Main Menu");
    EXPECT_EQ(rt->running_sequences(), 0u);
}

TEST_F(Splash, StallsWhileTheClockIsStopped) {
    make_splash(1);
    // Stopped again after awake has set it running, so the scheduled call cannot come due however
    // many frames pass.
    rt->set_time_scale(0);
    seconds(5);
    EXPECT_EQ(rt->running_sequences(), 0u);  // the menu load never began
    EXPECT_EQ(prompt->text(), "");
    rt->set_time_scale(1);
    // 100 frames are about 1.67 s: enough for the 1 s delay and for the load to reach its held
    // point.
    step(100);
    EXPECT_EQ(prompt->text(), SplashScript::kPrompt);
}

TEST_F(Startup, TimedLoaderBringsUpTheMenuFourSecondsAfterItStarts) {
    open();
    rt->create_object("Loader").add_component<Main_Loading>();
    step();  // start
    // The two checks sit on either side of four seconds, at about 3.9 s and 4.1 s after the start.
    seconds(3.9);
    EXPECT_EQ(scene(), "Splash");
    seconds(0.2);
    EXPECT_EQ(scene(), "Main_Menu");
}

class LoadingBar : public ShellGame {
protected:
    LoadingProgress* bar = nullptr;
    Text* label = nullptr;
    Slider* slider = nullptr;

    // Builds a bar with an empty slider and fills in its fields before wake_tree, so its awake
    // already sees them. Scene index 3 is "Next" in the fixture's build.
    void make_bar(float peak, float wait) {
        open();
        GameObject& line = rt->create_object("Line");
        slider = &line.add_component<Slider>();
        slider->set_value(0);
        GameObject& o = rt->create_child("Bar", nullptr, rt->active_scene());
        label = &o.add_component<Text>();
        bar = &o.add_component<LoadingProgress>();
        bar->PeakValue = peak;
        bar->FunWait = wait;
        bar->LoadingLine = Ref<Slider>(slider);
        bar->nextScene = 3;
        rt->wake_tree(o);
    }
    // Frames until the label shows `text` (at most `limit`).
    int frames_until(const std::string& text, int limit = 1000) {
        // The label is checked before each step, so text already on show returns 0. Running out of
        // frames returns -1, which the callers' ASSERT_GE rejects.
        for (int i = 0; i < limit; ++i) {
            if (label->text() == text) return i;
            step();
        }
        return -1;
    }
};

TEST_F(LoadingBar, AtNinetyNineItShowsNinetyNinePercentAndStays) {
    make_bar(99, 1);
    EXPECT_EQ(LoadingProgress::instance.of(*rt).get(), bar);
    seconds(0.95);
    EXPECT_EQ(label->text(), "");
    // The wait is 1 s and 0.95 s have passed, so "0%" is due about three frames from here; the
    // range allows one frame either way.
    const int to_first = frames_until("0%", 10);
    EXPECT_GE(to_first, 1);
    EXPECT_LE(to_first, 4);
    ASSERT_GE(frames_until("99%"), 0);
    EXPECT_FLOAT_EQ(slider->value(), 0.99f);
    seconds(10);
    EXPECT_EQ(label->text(), "99%");
    // Counting from 0% to 99% inclusive takes 100 steps. The ten seconds before this show that no
    // further step follows and that a peak of 99 never loads the next scene.
    EXPECT_EQ(bar->steps_taken(), 100);
    EXPECT_EQ(scene(), "Splash");
    EXPECT_EQ(rt->pending_invokes(), 0u);
}

TEST_F(LoadingBar, AtOneHundredItShowsOneHundredPercentThenLoadsItsScene) {
    make_bar(100, 0);
    ASSERT_GE(frames_until("100%"), 0);
    EXPECT_EQ(slider->value(), 1.0f);
    EXPECT_EQ(scene(), "Splash");
    // The full bar is visible for a frame before the scene changes.
    step();
    EXPECT_EQ(scene(), "Next");
}

TEST_F(LoadingBar, ClosingItsPanelShowsSceneLoadedAndEndsTheChecks) {
    make_bar(100, 0);
    seconds(1);
    // Hiding the object is enough to change the label and disable the component; no frame has to
    // run.
    rt->set_active(bar->game_object(), false);
    EXPECT_EQ(label->text(), LoadingProgress::kSceneLoaded);
    EXPECT_FALSE(bar->enabled());
    // Filled from code afterwards, the bar no longer loads anything.
    slider->set_value(1);
    // The slider is full and the object is shown again, which would bring up "Next" if the checks
    // had resumed.
    rt->set_active(bar->game_object(), true);
    step(5);
    EXPECT_EQ(scene(), "Splash");
}

}  // namespace
}  // namespace sortie
