// The mission manager on a GameScene wired by scene data: set-up and objectives, counting,
// accomplishment, payment and unlocking, the rate-us counter, failing, pause, the ways out of a
// mission, settings, the double reward, and the shooter kit's calls.

#include "missions/level_manager.h"

#include <gtest/gtest.h>

#include "kits/shooter/shooter_kit.h"
#include "missions/mission_test_fixture.h"

namespace sortie {
namespace {

using namespace mission_testing;

// Drives the mission manager through the calls its buttons, triggers and the shooter kit make,
// then checks HUD objects, the save, the clock and the volume. Settings that awake() reads are
// written between open() and play(), since a later write would miss that read. Time is stepped to
// just before or after the manager's delays: 3.1 s passes the 3 game seconds before payment, 2.1 s
// the 2 real seconds of the failed banner. Table-driven tests call open() again for each case, so
// one case's save and outcome do not reach the next. After a scene load manager() is asked again,
// because the earlier manager goes with its scene.
class LevelManager : public MissionGame {};

// The text EnemyDead() rewrites. It counts upwards from zero, although the manager's field for it
// is named RemainingEnemies.
constexpr const char* kKills = "Canvas/AllControls/Kills/Made";
// Holds what the run earned, not the saved balance: with 100 coins saved and a reward of 500 it
// reads 500 while the save reads 600.
constexpr const char* kCoins = "Canvas/CompletePenal/Coins";

TEST_F(LevelManager, FifthKillOfMissionZeroAccomplishesAndPaysThreeSecondsLater) {
    open();
    // A balance other than zero tells adding the reward (600) from overwriting the balance with it
    // (500).
    save().set_int(keys::TotalCoins, 100);
    play(0);
    Level_Manager& m = manager();
    EXPECT_TRUE(shown("Levels/Level0"));
    EXPECT_FALSE(shown("Levels/Level1"));
    // start() places the player and awake() only turns its parent object, so this also shows that
    // start() has run.
    EXPECT_EQ(at("PlayerRig/Player").transform().position(), Vec3(0, 0, 5));
    EXPECT_EQ(text("Canvas/AllControls/Kills/Total"), "5");
    // The manager has two base classes, so its MissionLink part may lie at another address than
    // the object itself; the cast compares like with like.
    EXPECT_EQ(live_mission(*rt), static_cast<MissionLink*>(&m));

    // One kill short of the target of 5. Mission 0 has its task preset as done and no head-shot or
    // camera target, so the kills alone decide.
    for (int i = 0; i < 4; ++i)
        m.EnemyDead();
    EXPECT_EQ(text(kKills), "4");
    EXPECT_FALSE(shown("Canvas/MissionComplete"));
    m.EnemyDead();
    EXPECT_TRUE(shown("Canvas/MissionComplete"));
    // The unlock comes with the banner, not with the payment: selected mission 0 >= unlocked 0
    // raises it to 1 at once.
    EXPECT_EQ(save().get_int(keys::UnlockLevel), 1);

    // Just inside the 3 s delay: the banner is up, but nothing has been paid.
    seconds(2.9);
    EXPECT_FALSE(shown("Canvas/CompletePenal"));
    EXPECT_EQ(save().get_int(keys::TotalCoins), 100);
    seconds(0.2);
    EXPECT_TRUE(shown("Canvas/CompletePenal"));
    EXPECT_FALSE(shown("Canvas/MissionComplete"));
    EXPECT_FALSE(shown("Canvas/AllControls"));
    EXPECT_EQ(text(kCoins), "500");
    EXPECT_EQ(save().get_int(keys::TotalCoins), 600);
    EXPECT_EQ(save().get_int(keys::GamePlayRateUs), 1);
    // Complete() has an unlock step of its own, which raises only when the unlocked number is
    // below the selected one; 1 < 0 is false, so the value stays.
    EXPECT_EQ(save().get_int(keys::UnlockLevel), 1);
    EXPECT_EQ(rt->time().time_scale, 0);
    EXPECT_EQ(audio->master_volume(), 0);
}

TEST_F(LevelManager, ObjectiveTableSetsTaskTargetsAndHudGroups) {
    struct Case {
        int mission;
        bool task;
        bool heads_shown;
        int heads;
        bool cams_shown;
        int cams;
    };
    // The rows cover the combinations the objective table uses: task alone, nothing, heads,
    // cameras, and both. A zero for a hidden group is the scene's own value, because
    // apply_objectives() does not write that target.
    const Case cases[] = {
        {0, true, false, 0, false, 0},  {2, false, false, 0, false, 0},
        {7, false, true, 2, false, 0},  {9, true, false, 0, true, 3},
        {15, true, false, 0, true, 2},  {16, true, true, 3, false, 0},
        {17, false, false, 0, true, 3}, {18, false, true, 2, true, 1},
        {19, false, true, 3, true, 1},
    };
    for (const Case& c : cases) {
        // The cases share the same assertion lines, so the mission number is what identifies the
        // failing row.
        SCOPED_TRACE(c.mission);
        open();
        play(c.mission);
        Level_Manager& m = manager();
        EXPECT_EQ(m.istaskComplete, c.task);
        EXPECT_EQ(m.Headshot, c.heads);
        EXPECT_EQ(m.camDestoy, c.cams);
        // The group is the parent of the "Total" text; show_group() finds it through that text, so
        // moving the text elsewhere in the scene would switch the wrong object.
        EXPECT_EQ(shown("Canvas/AllControls/Heads"), c.heads_shown);
        EXPECT_EQ(shown("Canvas/AllControls/Cams"), c.cams_shown);
        if (c.heads_shown) {
            EXPECT_EQ(text("Canvas/AllControls/Heads/Total"), std::to_string(c.heads));
        }
        if (c.cams_shown) {
            EXPECT_EQ(text("Canvas/AllControls/Cams/Total"), std::to_string(c.cams));
        }
        EXPECT_TRUE(shown("Levels/Level" + std::to_string(c.mission)));
        // The start markers are turned by 5 degrees per mission number, so mission 7 expects 35
        // and mission 19 expects 95. The tolerance absorbs rounding in the conversion to angles.
        EXPECT_NEAR(at("PlayerRig").transform().euler_angles().y, c.mission * 5.0f, 1e-3);
    }
}

// The targets a row leaves alone keep what the scene set; a hidden group keeps its target.
TEST_F(LevelManager, ObjectiveTableLeavesUnlistedTargetsAsTheSceneSetsThem) {
    MissionScene scene;
    // The presets differ from the class defaults and from mission 7's head-shot target, so an
    // overwritten value and a kept one can be told apart.
    scene.manager_extra = R"("Headshot": 1, "camDestoy": 2, "istaskComplete": false)";
    open(scene);
    play(7);  // sets the head-shot target and the task flag, not the camera target
    EXPECT_EQ(manager().Headshot, 2);
    // A hidden camera target still binds: MissionAccomplished() compares the destroyed cameras
    // with it, and reward() adds it in.
    EXPECT_EQ(manager().camDestoy, 2);
    EXPECT_FALSE(manager().istaskComplete);
    EXPECT_FALSE(shown("Canvas/AllControls/Cams"));
}

// The reward is computed from the targets, not from the counters, so it is known from the start of
// the mission. Mission 19 gives (3 + 6 + 1) x 100 = 1000.
TEST_F(LevelManager, RewardIsTheTargetsTimesAHundred) {
    struct Case {
        int mission;
        const char* extra;
        int reward;
    };
    const Case cases[] = {
        {0, "", 500},                  // 5 kills
        {9, "", 500},                  // 2 kills + 3 cameras
        {18, "", 700},                 // 4 kills + 2 head shots + 1 camera
        {19, "", 1000},                // 6 kills + 3 head shots + 1 camera
        {0, R"("Headshot": 1)", 600},  // a target the scene set counts too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission);
        MissionScene scene;
        scene.manager_extra = c.extra;
        open(scene);
        // Not a multiple of 100, so the old balance stays visible in the sum: mission 18 ends at
        // 740.
        save().set_int(keys::TotalCoins, 40);
        play(c.mission);
        meet_targets();
        EXPECT_TRUE(manager().accomplished());
        seconds(3.1);
        EXPECT_EQ(manager().reward(), c.reward);
        EXPECT_EQ(text(kCoins), std::to_string(c.reward));
        EXPECT_EQ(save().get_int(keys::TotalCoins), 40 + c.reward);
    }
}

// The cap matters because MissionAccomplished() tests for equality: a counter that ran past its
// target could never match it again, and the mission could not be accomplished by counting.
TEST_F(LevelManager, CountersStopAtTheirTargets) {
    open();
    play(0);  // head-shot target 0, camera target 0
    Level_Manager& m = manager();
    m.HeadShot();
    // The picture is shown before the counter is checked, so a head shot beyond the target, or in
    // a mission without one, still gets it.
    EXPECT_TRUE(shown("Canvas/HeadshotPng"));
    EXPECT_EQ(m.HeadshotCount, 0);
    m.ShootCam();
    EXPECT_EQ(m.camDestroyCount, 0);
    // Two kills too many. At the sixth, EnemyDead() asks whether 5 >= 5 + 1 and leaves both the
    // counter and its text alone.
    for (int i = 0; i < 7; ++i)
        m.EnemyDead();
    EXPECT_EQ(m.EnemiesCount, 5);
    EXPECT_EQ(text(kKills), "5");
}

// Two steps can raise the number: unlock_rule() at accomplishment and the catch-up in Complete().
// Both act only while it is at most 18, so 19 is the highest value they write.
TEST_F(LevelManager, UnlockRuleRaisesOnceAndNeverPastNineteen) {
    struct Case {
        int mission;
        int before;
        int accomplished;  // after the accomplishment test
        int completed;     // after the completion
    };
    // Mission 19 with 17 unlocked shows both steps: 19 >= 17 raises it to 18, then 18 < 19 raises
    // it to 19 at the completion. With mission 18 and 18 unlocked the first step reaches 19, and
    // 19 < 18 stops the second.
    const Case cases[] = {
        {0, 0, 1, 1},     {5, 9, 9, 9},  // a replay of an earlier mission opens nothing
        {18, 18, 19, 19}, {19, 19, 19, 19}, {19, 17, 18, 19},  // the completion catches up once
        {3, 4, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mission) + " with " + std::to_string(c.before));
        open();
        save().set_int(keys::UnlockLevel, c.before);
        play(c.mission);
        meet_targets();
        EXPECT_EQ(save().get_int(keys::UnlockLevel), c.accomplished);
        seconds(3.1);
        EXPECT_EQ(save().get_int(keys::UnlockLevel), c.completed);
    }
}

TEST_F(LevelManager, RateUsCounterCyclesAndItsPromptOpensAtThree) {
    open();
    play(0);
    // The counter after each completion. The fourth run starts at 3, which opens the prompt, and
    // its completion sets the counter back to 0.
    const int expected[] = {1, 2, 3, 0};
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        // awake() reads the counter, so the prompt appears in the run after the completion that
        // wrote 3, not on that completion's own panel.
        EXPECT_EQ(shown("Canvas/RateUsPenal"), run == 3);
        meet_targets();
        seconds(3.1);
        EXPECT_EQ(save().get_int(keys::GamePlayRateUs), expected[run]);
        // Restart() also sets the clock going again after Complete() stopped it; without that the
        // next run's 3 s of game time would never pass.
        manager().Restart();
        step();
    }
    EXPECT_FALSE(shown("Canvas/RateUsPenal"));
}

TEST_F(LevelManager, MissionElevensRateUsPromptCannotBeRefused) {
    struct Case {
        int rate_us;
        int mission;
        bool prompt;
        bool refusable_at_start;
    };
    // The button is closed at the start only when the prompt is open and the mission is 11. The
    // second case lacks the mission, the third lacks the prompt.
    const Case cases[] = {{3, 11, true, false}, {3, 10, true, true}, {2, 11, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate_us) + "/" + std::to_string(c.mission));
        open();
        save().set_int(keys::GamePlayRateUs, c.rate_us);
        play(c.mission);
        Button& no = *at("Canvas/RateUsPenal/No").get_component<Button>();
        EXPECT_EQ(shown("Canvas/RateUsPenal"), c.prompt);
        EXPECT_TRUE(shown("Canvas/RateUsPenal/No") == c.prompt);  // it stays visible
        // disable_button() switches off the Button component and leaves its object active, which
        // is why the button can be visible and yet not enabled.
        EXPECT_EQ(no.enabled(), c.refusable_at_start);
        if (c.prompt) {
            EXPECT_EQ(no.can_press(), c.refusable_at_start);
        }
        meet_targets();
        seconds(3.1);
        // Complete() looks only at the mission number, not at the counter, so the case that
        // started with 2 ends with the button closed as well.
        EXPECT_EQ(no.enabled(), c.mission != 11);  // the completion closes it on mission 11
    }
}

TEST_F(LevelManager, CompletionAsksTheAdManagerForBannerAndInterstitial) {
    open();
    ad_manager();
    seconds(1.1);  // its interstitial has loaded
    play(0);
    // start() hides the banner as the mission begins, so the "shown" below comes from the
    // completion.
    EXPECT_EQ(net->banner_state(), "hidden");
    meet_targets();
    seconds(3.1);
    EXPECT_EQ(net->banner_state(), "shown");
    EXPECT_EQ(net->shows(AdKind::Interstitial), 1);
}

// start() asks the network first and initialises it only if that has not happened yet, passing the
// game id from the scene data.
TEST_F(LevelManager, SceneStartInitialisesTheVideoNetworkWithItsGameId) {
    open();
    play(0);
    seconds(1.1);
    EXPECT_TRUE(net->video_initialized());
    EXPECT_FALSE(net->video_test_mode());
}

// ---- time: the scheduled completion in game time, the fail sequence in real time ------------

TEST_F(LevelManager, PauseHoldsTheClockAndResumeReleasesIt) {
    open();
    play(0);
    Level_Manager& m = manager();
    // Pausing sets the time scale to 0, which holds everything that runs on game time, including a
    // scheduled "Complete"; waits in real seconds go on.
    m.Pause();
    EXPECT_TRUE(shown("Canvas/PausePenal"));
    EXPECT_FALSE(shown("Canvas/AllControls"));
    EXPECT_EQ(rt->time().time_scale, 0);
    EXPECT_EQ(audio->master_volume(), 0);
    m.Resume();
    EXPECT_TRUE(shown("Canvas/AllControls"));
    EXPECT_FALSE(shown("Canvas/PausePenal"));
    EXPECT_EQ(rt->time().time_scale, 1);
    EXPECT_EQ(audio->master_volume(), 1);
}

// ---- one outcome per run: the first one wins -------------------------------------------------

// The pause button during the accomplished banner (or behind the completion panel) changes
// nothing, and the completion pays once, on time.
TEST_F(LevelManager, PauseAfterAccomplishingChangesNothingAndTheRunPaysOnce) {
    open();
    play(0);
    Level_Manager& m = manager();
    meet_targets();
    seconds(1);
    // The outcome is recorded when the targets are met, not when the panel opens, so Pause()
    // already returns at its first line here.
    m.Pause();
    EXPECT_FALSE(shown("Canvas/PausePenal"));
    EXPECT_TRUE(shown("Canvas/AllControls"));
    EXPECT_EQ(rt->time().time_scale, 1);
    // Together with the second before it this makes 3.1 s, so the payment is on time only if the
    // pause attempt did not hold the clock.
    seconds(2.1);
    EXPECT_TRUE(shown("Canvas/CompletePenal"));
    EXPECT_EQ(save().get_int(keys::TotalCoins), 500);
    m.Pause();
    // Resume() lets an accomplished run continue only if a pause was open beforehand; the refused
    // Pause() never set that flag.
    m.Resume();  // the completion panel keeps the clock stopped
    EXPECT_EQ(rt->time().time_scale, 0);
    EXPECT_FALSE(shown("Canvas/PausePenal"));
    EXPECT_FALSE(shown("Canvas/AllControls"));
    seconds(10);
    EXPECT_EQ(save().get_int(keys::TotalCoins), 500);
}

// A pause opened before the run was accomplished (the pick-up bar fills in real time) can still be
// resumed, and the payment that waits for the clock then comes once.
TEST_F(LevelManager, PauseOpenWhenThePickUpAccomplishesResumesAndPays) {
    open();
    play(2);  // a task mission
    Level_Manager& m = manager();
    // The bar takes 100 steps of 0.05 real seconds, about 5 s, and keeps filling after the pause
    // below stops game time.
    m.PickThis();
    m.Pause();
    seconds(5.2);
    EXPECT_TRUE(m.accomplished());
    // Accomplished but unpaid: "Complete" was scheduled 3 game seconds ahead while the time scale
    // was 0, so it waits for the resume.
    EXPECT_FALSE(shown("Canvas/CompletePenal"));
    m.Resume();
    EXPECT_EQ(rt->time().time_scale, 1);
    seconds(3.1);
    EXPECT_TRUE(shown("Canvas/CompletePenal"));
    // No enemy was killed in this run. A finished pick-up skips the counters, and the payment
    // follows the targets.
    EXPECT_EQ(save().get_int(keys::TotalCoins), m.reward());
}

// Pausing during the failed banner and resuming used to start the clock again, so the run was
// later accomplished and paid.
TEST_F(LevelManager, PauseAndResumeDuringTheFailedBannerReviveNothing) {
    open();
    play(0);
    Level_Manager& m = manager();
    // Missionfailed() records the outcome as soon as it is called, before the sequence it returns
    // takes its first step; from then on the run cannot be paused or accomplished.
    m.start_sequence(m.Missionfailed(), "fail");
    step();
    m.Pause();
    EXPECT_FALSE(shown("Canvas/PausePenal"));
    seconds(2.1);
    EXPECT_TRUE(shown("Canvas/FailedPenal"));
    m.Resume();
    EXPECT_EQ(rt->time().time_scale, 0);
    EXPECT_FALSE(shown("Canvas/AllControls"));
    // The outcome check in MissionAccomplished() is what blocks this: meeting the targets after
    // the failure schedules no completion and unlocks nothing.
    meet_targets();
    seconds(10);
    EXPECT_FALSE(shown("Canvas/MissionComplete"));
    EXPECT_FALSE(shown("Canvas/CompletePenal"));
    EXPECT_EQ(save().get_int(keys::TotalCoins), 0);
    EXPECT_EQ(save().get_int(keys::UnlockLevel), 0);
}

// Dying while the pick-up bar fills: the bar ends, and nothing is accomplished or paid.
TEST_F(LevelManager, DyingDuringThePickUpAccomplishesNothing) {
    open();
    play(2);
    Level_Manager& m = manager();
    m.PickThis();
    // About 40 of the bar's 100 steps, so the failure falls in the middle of the pick-up.
    seconds(2);
    m.start_sequence(m.Missionfailed(), "fail");
    // Six seconds in all, enough for both the bar (5 s) and the failed banner (2 s) to end. The
    // bar finishes even though the failed panel stops the clock, and only then sees that the run
    // has failed.
    seconds(4);
    EXPECT_TRUE(m.failed());
    EXPECT_FALSE(m.accomplished());
    EXPECT_FALSE(shown("Canvas/MissionComplete"));
    EXPECT_FALSE(m.is_invoking("Complete"));
    EXPECT_TRUE(shown("Canvas/FailedPenal"));
    EXPECT_EQ(save().get_int(keys::UnlockLevel), 0);
    m.PickThis();  // the button after death fills nothing
    EXPECT_FALSE(shown("Canvas/PickSlider"));
}

TEST_F(LevelManager, DeadBodyRunsTheFailSequenceInRealTimeWhilePaused) {
    open();
    play(0);
    // With the clock stopped first, a banner timed in game seconds would never end;
    // fail_sequence() waits in real seconds for this reason.
    manager().Pause();
    // Taken after the pause, so the comparison at the end shows that failing writes nothing to the
    // save.
    const std::vector<StoreEntry> saved = save().entries();
    GameObject& dead = build("DeadPlayer");
    dead.add_component<DeadBody>();
    wake(dead);
    step();
    EXPECT_TRUE(shown("Canvas/MissionFailedMsg"));
    seconds(1.9);
    EXPECT_FALSE(shown("Canvas/FailedPenal"));
    seconds(0.2);
    EXPECT_FALSE(shown("Canvas/MissionFailedMsg"));
    EXPECT_TRUE(shown("Canvas/FailedPenal"));
    EXPECT_FALSE(shown("Canvas/AllControls"));
    EXPECT_EQ(rt->time().time_scale, 0);
    EXPECT_EQ(audio->master_volume(), 0);
    EXPECT_EQ(save().entries(), saved);
}

// Killed in the 3 s between the accomplished banner and the payment, or a countdown that runs
// out behind the completion panel: the run stays accomplished and pays once, with no failed
// banner, panel or silence.
TEST_F(LevelManager, AFailAfterAccomplishingFailsNothing) {
    // The first two moments lie between banner and payment, the third behind the completion panel,
    // when the 3 s have passed and the run is paid.
    for (const double fail_at : {0.5, 2.9, 4.0}) {
        SCOPED_TRACE(fail_at);
        open();
        play(0);
        Level_Manager& m = manager();
        meet_targets();
        seconds(fail_at);
        // Missionfailed() still returns a sequence, one with an empty handle that ends on its
        // first step, so callers can start it without checking the outcome.
        m.start_sequence(m.Missionfailed(), "fail");
        step();
        EXPECT_FALSE(shown("Canvas/MissionFailedMsg"));
        rt->set_time_scale(1);  // as if nothing else held the clock
        seconds(5);
        EXPECT_FALSE(shown("Canvas/FailedPenal"));
        EXPECT_TRUE(shown("Canvas/CompletePenal"));
        EXPECT_EQ(save().get_int(keys::TotalCoins), 500);
        EXPECT_EQ(save().get_int(keys::UnlockLevel), 1);
    }
}

// The sequence belongs to its caller; a manager that goes meanwhile ends it quietly.
TEST_F(LevelManager, FailSequenceOutlivingItsManagerEndsQuietly) {
    open();
    play(0);
    GameObject& caller = rt->create_object("Caller");
    caller.add_component<DeadBody>();
    // The sequence runs on this object, not on the manager, so keeping it across loads is what
    // lets the sequence outlive the mission scene.
    rt->keep_across_loads(caller);
    step();
    EXPECT_TRUE(shown("Canvas/MissionFailedMsg"));
    manager().Home();
    // Past the 2 s wait. On waking, the sequence looks the manager up through its handle again and
    // stops before touching any panel.
    seconds(2.5);
    EXPECT_EQ(scenes(), std::vector<std::string>{"Main_Menu"});
    EXPECT_FALSE(logged("Error"));
    EXPECT_FALSE(logged("Missing"));
}

// ---- the ways out --------------------------------------------------------------------------

TEST_F(LevelManager, NextGoesToTheFollowOnMissionOrBackToTheMenu) {
    struct Case {
        int from;
        int to;  // -1: the menu
        const char* environment;
    };
    // Missions 0 to 3 have a follow-on; from 4 upwards Next() returns to the menu.
    const Case cases[] = {{0, 1, "Brazil"},   {1, 2, "ShipReck"}, {2, 3, "SandCity"},
                          {3, 4, "Mid_West"}, {4, -1, ""},        {19, -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        open();
        save().set_int(keys::UnlockLevel, 0);  // not consulted
        save().set_int(keys::Music, 1);
        // This environment is none of the follow-on ones, so the saved name shows whether Next()
        // replaced it or, on the way to the menu, left it alone.
        play(c.from, "Industrail");
        meet_targets();
        seconds(3.1);
        manager().Next();
        // The completion had stopped the clock and muted the sound. Both are global to the game
        // and would carry over into the next scene if Next() did not set them.
        EXPECT_EQ(rt->time().time_scale, 1);
        EXPECT_EQ(audio->master_volume(), 1);
        step();
        if (c.to < 0) {
            EXPECT_EQ(scenes(), std::vector<std::string>{"Main_Menu"});
            EXPECT_EQ(save().get_int(keys::IsMissionNext), 1);
            // The menu branch writes only the IsMissionNext flag; the finished mission stays
            // selected.
            EXPECT_EQ(save().get_int(keys::SelectedLevel), c.from);
            EXPECT_EQ(save().get_string(keys::LoadedGameEnvironment), "Industrail");
            continue;
        }
        // The order matters: the environment is loaded in Single mode, which replaces the open
        // scenes, and the mission scene is then added. The other way round, the environment would
        // remove it.
        EXPECT_EQ(scenes(), (std::vector<std::string>{c.environment, "GameScene"}));
        EXPECT_EQ(save().get_int(keys::SelectedLevel), c.to);
        EXPECT_EQ(save().get_string(keys::LoadedGameEnvironment), c.environment);
        EXPECT_EQ(save().get_int(keys::IsMissionNext), 0);
        EXPECT_EQ(manager().mission(), c.to);
        EXPECT_TRUE(shown("Levels/Level" + std::to_string(c.to)));
    }
}

TEST_F(LevelManager, RestartAfterNextReplaysTheNewMissionInItsEnvironment) {
    open();
    play(1, "Mid_West");
    // Next() does not look at the outcome, so it can be called here without meeting the targets.
    manager().Next();
    step();
    manager().Pause();
    manager().Restart();
    EXPECT_EQ(rt->time().time_scale, 1);
    EXPECT_EQ(audio->master_volume(), 1);
    step();
    // Restart() takes the environment from the save, where Next() stored the one for mission 2;
    // "Mid_West" would mean that it was not stored.
    EXPECT_EQ(scenes(), (std::vector<std::string>{"ShipReck", "GameScene"}));
    EXPECT_EQ(manager().mission(), 2);
    EXPECT_EQ(rt->find_all<Level_Manager>().size(), 1u);
}

TEST_F(LevelManager, RestartWithoutAKnownEnvironmentReplacesTheMissionScene) {
    open();
    play(0);
    save().set_string(keys::LoadedGameEnvironment, "");
    manager().Restart();
    step();
    EXPECT_EQ(scenes(), std::vector<std::string>{"GameScene"});
    EXPECT_EQ(rt->find_all<Level_Manager>().size(), 1u);
}

TEST_F(LevelManager, HomeAndSelectEnvLeaveTheMission) {
    open();
    play(0);
    manager().Pause();
    manager().Home();
    EXPECT_EQ(rt->time().time_scale, 1);
    EXPECT_EQ(audio->master_volume(), 1);
    step();
    EXPECT_EQ(scenes(), std::vector<std::string>{"Main_Menu"});
    // Home() leaves the flag alone, unlike the menu branch of Next().
    EXPECT_EQ(save().get_int(keys::IsMissionNext), 0);

    play(0);
    meet_targets();
    seconds(3.1);
    // The argument is a scene's build index, not a mission number, although the header names the
    // parameter lvl.
    manager().SelectEnv(3);
    EXPECT_FALSE(shown("Canvas/CompletePenal"));
    EXPECT_TRUE(shown("Canvas/Loading"));
    EXPECT_EQ(rt->time().time_scale, 0);  // this way out keeps the clock as it is
    step();
    EXPECT_EQ(scenes(), std::vector<std::string>{"Mid_West"});
}

// ---- settings ------------------------------------------------------------------------------

TEST_F(LevelManager, AutoFireFollowsTheSavedSettingAndTheToggle) {
    open();
    save().set_int(keys::AutoShoot, 1);
    play(0);
    Level_Manager& m = manager();
    Toggle& toggle = *at("Canvas/AllControls/AutoFire").get_component<Toggle>();
    EXPECT_TRUE(toggle.on());
    EXPECT_TRUE(m.isAutoFire);
    // The shooter kit sees the setting only through MissionLink, so it is checked there as well as
    // on the manager.
    EXPECT_TRUE(live_mission(*rt)->is_auto_fire());

    rt->log().clear_memory();
    // AutoFireToggle() reads the state the toggle has reached rather than flipping its own flag,
    // so flag, save and toggle agree after the tap.
    ASSERT_TRUE(toggle.set_by_player(false));
    EXPECT_FALSE(live_mission(*rt)->is_auto_fire());
    EXPECT_EQ(save().get_int(keys::AutoShoot), 0);
    EXPECT_TRUE(logged("AutoFire : False"));
    ASSERT_TRUE(toggle.set_by_player(true));
    EXPECT_TRUE(m.isAutoFire);
    EXPECT_EQ(save().get_int(keys::AutoShoot), 1);
    EXPECT_TRUE(logged("AutoFire : True"));

    for (int saved : {0, 2}) {  // only 1 is on
        open();
        save().set_int(keys::AutoShoot, saved);
        play(0);
        EXPECT_FALSE(at("Canvas/AllControls/AutoFire").get_component<Toggle>()->on());
        EXPECT_FALSE(manager().isAutoFire);
    }
}

TEST_F(LevelManager, MusicSettingSetsTheVolumeAndResumeRestoresIt) {
    // Any value other than 0 silences the game, so 7 and -1 act like 1.
    for (int music : {0, 1, 7, -1}) {
        SCOPED_TRACE(music);
        open();
        save().set_int(keys::Music, music);
        // The pointer starts locked and hidden so that its release by awake() can be seen.
        device->set_pointer_lock(PointerLock::Locked);
        device->set_pointer_visible(false);
        play(0);
        EXPECT_EQ(audio->master_volume(), music == 0 ? 1 : 0);
        EXPECT_EQ(device->pointer_lock(), PointerLock::None);
        EXPECT_TRUE(device->pointer_visible());
        manager().Pause();
        EXPECT_EQ(audio->master_volume(), 0);
        manager().Resume();
        EXPECT_EQ(audio->master_volume(), 1);
    }
}

TEST_F(LevelManager, OpenUrlOpensTheLinkItIsGiven) {
    open();
    play(0);
    manager().OpenUrl("https://example.org/privacy?a=1&b=2");
    EXPECT_EQ(device->last_url(), "https://example.org/privacy?a=1&b=2");
}

// ---- the double reward ---------------------------------------------------------------------

TEST_F(LevelManager, EveryEarnedRewardPaysTheRewardAgain) {
    open();
    play(5);  // 8 kills and the task: R = 800
    meet_targets();
    seconds(3.1);
    EXPECT_EQ(save().get_int(keys::TotalCoins), 800);
    Button& reward = *at("Canvas/CompletePenal/Reward").get_component<Button>();
    EXPECT_FALSE(reward.interactable());
    manager().OnUserEarnedReward();
    EXPECT_EQ(save().get_int(keys::TotalCoins), 1600);
    EXPECT_EQ(text(kCoins), "1600");
    EXPECT_EQ(text("Canvas/CompletePenal/Reward/Caption"), "2X");
    EXPECT_TRUE(reward.interactable());
    EXPECT_FALSE(shown("Canvas/CompletePenal/VideoNotAvailable"));
    // Nothing limits the calls: each one adds R = 800 to the save. The caption of the sum is set
    // to 2 x R, not added up, so it stays at 1600 while the balance reaches 2400.
    manager().OnUserEarnedReward();
    EXPECT_EQ(save().get_int(keys::TotalCoins), 2400);
    EXPECT_EQ(text(kCoins), "1600");
}

// ---- one mission run accomplishes once -----------------------------------------------------

TEST_F(LevelManager, RepeatedAccomplishmentPaysUnlocksAndAdvertisesOnce) {
    open();
    ad_manager();
    seconds(1.1);
    // Below the selected mission 5 by two, so both unlock steps act: 5 >= 3 gives 4 with the
    // banner, then 4 < 5 gives 5 at the completion.
    save().set_int(keys::UnlockLevel, 3);
    play(5);  // 8 kills and the task
    Level_Manager& m = manager();
    m.istaskComplete = true;  // the task trigger was reached
    for (int i = 0; i < 8; ++i)
        m.EnemyDead();
    EXPECT_EQ(save().get_int(keys::UnlockLevel), 4);
    m.EnemyDead();  // a ninth kill
    m.HeadShot();   // the last kill was a head shot
    m.ShootCam();
    m.MissionAccomplished();
    EXPECT_EQ(save().get_int(keys::UnlockLevel), 4);
    seconds(3.1);
    // PickThis() refuses only a failed run, so the bar does fill again here; it is accomplish()
    // that finds the outcome already set and does nothing.
    m.PickThis();  // a pick-up after accomplishment
    // The completion stopped the clock. It has to run so that a second completion, if one were
    // scheduled, would show: 5 s of bar plus 3 s of delay fit into the 9 s below.
    rt->set_time_scale(1);
    seconds(9);
    EXPECT_EQ(m.EnemiesCount, 8);
    EXPECT_EQ(save().get_int(keys::TotalCoins), 800);
    EXPECT_EQ(save().get_int(keys::GamePlayRateUs), 1);
    EXPECT_EQ(save().get_int(keys::UnlockLevel), 5);  // the completion's own catch-up
    EXPECT_EQ(count_logged("Call to Interstitial"), 1);
    EXPECT_FALSE(shown("Canvas/MissionComplete"));
    EXPECT_FALSE(m.is_invoking("Complete"));
}

TEST_F(LevelManager, CountersKeepCountingAfterAPickUpAccomplished) {
    open();
    play(16);  // 4 kills and 3 head shots
    Level_Manager& m = manager();
    // The pick-up accomplishes the run with both counters still at zero.
    m.PickThis();
    seconds(5.2);
    EXPECT_TRUE(m.accomplished());
    EXPECT_TRUE(shown("Canvas/MissionComplete"));
    // Five rounds go past both targets, 4 and 3, so the targets are met for the first time after
    // the outcome is set; this must not pay again.
    for (int i = 0; i < 5; ++i) {
        m.EnemyDead();
        m.HeadShot();
    }
    EXPECT_EQ(m.EnemiesCount, 4);
    EXPECT_EQ(m.HeadshotCount, 3);
    EXPECT_EQ(text("Canvas/AllControls/Heads/Made"), "3");
    seconds(5);
    rt->set_time_scale(1);  // nothing else is waiting for the clock
    seconds(5);
    EXPECT_EQ(save().get_int(keys::TotalCoins), 700);
    EXPECT_EQ(save().get_int(keys::GamePlayRateUs), 1);
}

// ---- a mission number outside the level lists ----------------------------------------------

TEST_F(LevelManager, MissionOutsideTheListsPlaysMissionZeroAndKeepsTheSave) {
    struct Case {
        int saved;
        std::vector<int> enemies;
    };
    // -1 and 20 lie just outside the range 0 to 19. In the third case the kill list is the
    // shortest with 3 entries, and mission_exists() goes by the shortest list, so 7 is refused.
    const Case cases[] = {
        {-1, MissionScene{}.levelEnemies},
        {57, MissionScene{}.levelEnemies},
        {7, {3, 4, 5}},  // lists shorter than twenty
        {20, MissionScene{}.levelEnemies},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        MissionScene scene;
        scene.levelEnemies = c.enemies;
        open(scene);
        play(c.saved);
        EXPECT_TRUE(logged("mission " + std::to_string(c.saved) + " is not in the level lists"));
        Level_Manager& m = manager();
        EXPECT_EQ(m.mission(), 0);
        EXPECT_TRUE(shown("Levels/Level0"));
        EXPECT_EQ(at("PlayerRig/Player").transform().position(), Vec3(0, 0, 5));
        EXPECT_EQ(text("Canvas/AllControls/Kills/Total"), std::to_string(c.enemies[0]));
        EXPECT_TRUE(m.istaskComplete);  // mission 0's objectives
        meet_targets();
        seconds(3.1);
        // With the short list this is 3 x 100 = 300: the payment follows mission 0, the one
        // played, not the number in the save.
        EXPECT_EQ(save().get_int(keys::TotalCoins), c.enemies[0] * 100);
        EXPECT_EQ(save().get_int(keys::SelectedLevel), c.saved);
    }
}

TEST_F(LevelManager, EmptyLevelListsStartNothingAndCrashNothing) {
    MissionScene scene;
    // Emptying one of the three lists is enough, since a mission exists only if all of them have
    // an entry for it.
    scene.levelEnemies = {};
    open(scene);
    play(0);
    EXPECT_TRUE(logged("the level lists hold no mission 0"));
    Level_Manager& m = manager();
    EXPECT_EQ(text("Canvas/AllControls/Kills/Total"), "0");
    // The kill is not counted, as 0 >= 0 + 1 is false, but the check that follows passes: all
    // targets are 0 and mission 0's row presets the task as done. That is why the completion panel
    // appears below.
    m.EnemyDead();
    EXPECT_EQ(m.EnemiesCount, 0);
    seconds(3.1);
    EXPECT_TRUE(shown("Canvas/CompletePenal"));
}

// ---- the shooter kit's calls ---------------------------------------------------------------

TEST_F(LevelManager, EnemiesKilledByTheShooterKitReachTheManager) {
    open();
    play(7);  // 3 kills, 2 head shots, the task
    Level_Manager& m = manager();
    GameObject& player = at("PlayerRig/Player");
    GameObject& camera = build("Camera", {0, 0.6f, 0}, &player);
    GameObject& gun = build("Gun", {0.2f, -0.2f, 0.4f}, &camera);
    auto& weapon = gun.add_component<Weapon>();
    field<Ref<GameObject>>(weapon, "camera") = &camera;
    wake(camera);

    // One enemy straight ahead of the camera, its head in the line of fire, 7 units away.
    auto enemy = [&](Vec3 head) {
        // The root sits 1.6 units below the requested point, and the head is mounted 1.6 above the
        // root, so the head's centre lands exactly on that point.
        GameObject& root = build("Enemy", head - Vec3(0, 1.6f, 0));
        auto& e = root.add_component<Enemy>();
        GameObject& h = build("Head", {0, 1.6f, 0}, &root);
        h.add_component<SphereCollider>().set_radius(0.25f);
        field<HitZoneKind>(h.add_component<HitZone>(), "kind") = HitZoneKind::Head;
        wake(root);
        return &e;
    };
    const Transform& eye = camera.transform();
    Enemy* shot = enemy(eye.position() + eye.forward() * 7.0f);
    // Off to the side, so the shot fired straight ahead can only meet the first enemy.
    Enemy* damaged = enemy(eye.position() + eye.right() * 5.0f);

    // Damage dealt directly, without a hit on a head zone, counts as a kill but not as a head
    // shot.
    damaged->Damage(500);
    EXPECT_EQ(m.EnemiesCount, 1);
    EXPECT_FALSE(shown("Canvas/HeadshotPng"));

    input->press_button("Fire1");
    step();
    input->release_button("Fire1");
    step();
    EXPECT_TRUE(shot->dead());
    // One kill short of mission 7's target of 3, so the run stays open and the counters are read
    // while it is still in play.
    EXPECT_EQ(m.EnemiesCount, 2);
    EXPECT_EQ(m.HeadshotCount, 1);
    EXPECT_TRUE(shown("Canvas/HeadshotPng"));
    EXPECT_EQ(text(kKills), "2");
}

}  // namespace
}  // namespace sortie
