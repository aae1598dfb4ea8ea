// The manager's companions in a mission's level content: the mission-start controller, the task
// trigger with the pick-up it offers, and the task arrow.

#include <gtest/gtest.h>

#include "missions/complete_task.h"
#include "missions/direction_arrow_mission.h"
#include "missions/end_mission.h"
#include "missions/mission_test_fixture.h"

namespace sortie {
namespace {

using namespace mission_testing;

// Objects a test builds stay dormant until wake(), so components can be added and their fields set
// first. Later behaviour is driven by step(), which advances frames, and seconds(), which advances
// time.
class MissionCompanions : public MissionGame {
protected:
    // A task trigger 2 units wide at `at`, not yet woken.
    GameObject& task_trigger(Vec3 position) {
        GameObject& t = build("Task", position);
        auto& box = t.add_component<BoxCollider>();
        box.set_trigger(true);
        box.set_size({2, 2, 2});
        t.add_component<CompleteTask>();
        return t;
    }
    // Away from every start marker.
    static constexpr Vec3 kTaskSpot{-30, 1, -30};
    // Writes the transform directly, with no walking in between. The trigger's reaction is checked
    // only after a following step().
    void move_player(Vec3 to) { at("PlayerRig/Player").transform().set_position(to); }
};

// Follows the introduction through its three states: camera alone, then instructions and arrow
// with time stopped, then play resumed by the OK call.
TEST_F(MissionCompanions, IntroductionThenInstructionsWithTheClockStoppedUntilOk) {
    open();
    play(0);
    GameObject& intro = build("Intro");
    GameObject& cam = build("InfoCam", {}, &intro);
    GameObject& panel = build("Instructions", {}, &intro);
    GameObject& arrow = build("PlayerArrow", {}, &intro);
    GameObject& label = build("Label", {}, &panel);
    label.add_component<Text>();
    // All three start hidden, so finding one active later proves that the controller switched it
    // on.
    for (GameObject* o : {&cam, &panel, &arrow})
        o->set_active(false);
    auto& e = intro.add_component<EndMission>();
    e.MissionStartInfoCam = &cam;
    e.InstructionPenal = &panel;
    e.Player_Directional_Arrow = &arrow;
    e.InstructionText = label.get_component<Text>();
    e.InfoText = "Kill every guard";
    wake(intro);
    EXPECT_EQ(EndMission::live(*rt), &e);
    EXPECT_TRUE(cam.active_in_hierarchy());

    // The two waits bracket a delay of three seconds: at 2.9 the panel is still hidden, and at 3.1
    // it is up.
    seconds(2.9);
    EXPECT_FALSE(panel.active_self());
    seconds(0.2);
    EXPECT_TRUE(panel.active_self());
    EXPECT_TRUE(arrow.active_self());
    EXPECT_EQ(label.get_component<Text>()->text(), "Kill every guard");
    EXPECT_EQ(rt->time().time_scale, 0);

    manager().oktoMissionInstruction();
    EXPECT_FALSE(panel.active_self());
    EXPECT_FALSE(cam.active_self());
    EXPECT_TRUE(shown("Canvas/TaskTime"));
    EXPECT_EQ(rt->time().time_scale, 1);
}

// With no EndMission in the scene, OK must still release the clock. The task timer stays hidden
// here, unlike in the test with a controller, where the same call shows it.
TEST_F(MissionCompanions, OkWithoutAStartControllerOnlyStartsTheClock) {
    open();
    play(0);
    // Stopped by hand, since no controller is there to do it; otherwise the scale of 1 checked
    // below would prove nothing.
    rt->set_time_scale(0);
    manager().oktoMissionInstruction();
    EXPECT_EQ(rt->time().time_scale, 1);
    EXPECT_FALSE(shown("Canvas/TaskTime"));
}

TEST_F(MissionCompanions, SharedInstancesAreTheLatestAndGoWithTheirScene) {
    open();
    play(0);
    GameObject& a = build("A");
    GameObject& b = build("B");
    for (GameObject* o : {&a, &b}) {
        GameObject& cam = build("Cam", {}, o);
        auto& e = o->add_component<EndMission>();
        e.MissionStartInfoCam = &cam;
    }
    // The order matters: b wakes second and so takes the shared slot from a.
    wake(a);
    wake(b);
    EXPECT_EQ(EndMission::live(*rt), b.get_component<EndMission>());
    a.set_active(false);
    a.set_active(true);  // enabled again: the latest once more
    EXPECT_EQ(EndMission::live(*rt), a.get_component<EndMission>());
    GameObject& t = task_trigger(kTaskSpot);
    wake(t);
    step();
    EXPECT_EQ(CompleteTask::live(*rt), t.get_component<CompleteTask>());
    // The instances are looked up again one step after the restart, when both lookups must give
    // null and not an object of the old scene.
    manager().Restart();
    step();
    EXPECT_EQ(EndMission::live(*rt), nullptr);
    EXPECT_EQ(CompleteTask::live(*rt), nullptr);
}

// Mission 2 needs two kills and the task; one kill, the task trigger and the pick-up complete it.
TEST_F(MissionCompanions, TaskTriggerThenPickUpCompletesWithEnemiesLeft) {
    open();
    play(2);
    Level_Manager& m = manager();
    GameObject& stage1 = build("Stage1");
    GameObject& stage2 = build("Stage2");
    // Starts inactive, the reverse of stage1, so the swap made when the pick-up finishes shows on
    // both objects.
    stage2.set_active(false);
    wake(stage1);
    wake(stage2);
    GameObject& t = task_trigger(kTaskSpot);
    t.get_component<CompleteTask>()->NextObj = &stage2;
    t.get_component<CompleteTask>()->HideObject = &stage1;
    wake(t);
    // Placed 10 units short of the task along z, with the same x and height, so the direction to
    // the target is exactly +z. A dot product above 0.999 allows an error of roughly 2.5 degrees.
    GameObject& arrow = build("TaskArrow", kTaskSpot - Vec3(0, 0, 10));
    arrow.add_component<Direction_Arrow_mission>();
    wake(arrow);
    step();
    EXPECT_GT(glm::dot(arrow.transform().forward(), Vec3(0, 0, 1)), 0.999f);

    m.EnemyDead();
    m.EnemyDead();
    EXPECT_FALSE(m.accomplished());  // the task is still open
    move_player(kTaskSpot);
    step();
    EXPECT_TRUE(logged("Pickthis"));
    EXPECT_TRUE(m.istaskComplete);
    EXPECT_TRUE(shown("Canvas/PickBtn"));
    EXPECT_FALSE(arrow.active_self());
    // The test set only NextObj and HideObject, so this link to the arrow was made by the running
    // components.
    EXPECT_EQ(t.get_component<CompleteTask>()->DirectionArrow, &arrow);
    EXPECT_FALSE(m.accomplished());  // reaching the trigger is not the pick-up

    // The pick button, as the scene wires it; the bar fills in real time, clock or no clock.
    at("Canvas/PickBtn").get_component<Button>()->on_click().invoke(*rt);
    // The controls are hidden by a zero scale while their object stays active, so a check of the
    // active flag alone would not notice it.
    EXPECT_EQ(at("Canvas/AllControls").transform().local_scale(), Vec3(0, 0, 0));
    EXPECT_TRUE(shown("Canvas/AllControls"));
    Slider& bar = *at("Canvas/PickSlider").get_component<Slider>();
    EXPECT_TRUE(shown("Canvas/PickSlider"));
    EXPECT_EQ(bar.value(), 0);
    rt->set_time_scale(0);
    // The bar runs from 0 to 100 in five seconds: 2.5 / 5 gives 50, with a tolerance of 1 for
    // frame steps. It advances although the time scale is 0.
    seconds(2.5);
    EXPECT_NEAR(bar.value(), 50, 1);
    // Brings the total to 5.1 seconds, just past the full bar, when the stages swap and the
    // mission completes.
    seconds(2.6);
    EXPECT_FALSE(shown("Canvas/PickSlider"));
    EXPECT_TRUE(stage2.active_self());
    EXPECT_FALSE(stage1.active_self());
    EXPECT_FALSE(shown("Canvas/TaskTime"));
    EXPECT_TRUE(shown("Canvas/MissionComplete"));
    EXPECT_EQ(save().get_int(keys::UnlockLevel), 1);
    rt->set_time_scale(1);
    // The completion message comes first; the panel and the coins are checked a little over three
    // seconds later, with the clock running again.
    seconds(3.1);
    EXPECT_TRUE(shown("Canvas/CompletePenal"));
    EXPECT_EQ(save().get_int(keys::TotalCoins), 200);
}

TEST_F(MissionCompanions, EnteringTheTaskTriggerAgainRepeatsItsSteps) {
    open();
    play(4);
    GameObject& t = task_trigger(kTaskSpot);
    wake(t);
    for (int visit = 1; visit <= 2; ++visit) {
        move_player(kTaskSpot);
        step();
        EXPECT_EQ(count_logged("Pickthis"), visit);
        EXPECT_TRUE(manager().istaskComplete);
        EXPECT_TRUE(shown("Canvas/PickBtn"));
        // Leaving needs a step of its own, so that the next move counts as a new entry and not as
        // a continued stay.
        move_player({0, 1, 50});
        step();
    }
    // No task arrow in the scene: nothing to hide, and nothing missing.
    EXPECT_FALSE(t.get_component<CompleteTask>()->DirectionArrow);
    EXPECT_FALSE(logged("Missing"));
}

// The crate has a collider and a rigid body and sits at the trigger's centre, so it overlaps the
// box as the player would; only its identity differs.
TEST_F(MissionCompanions, OnlyThePlayerSetsOffTheTaskTrigger) {
    open();
    play(4);
    GameObject& t = task_trigger(kTaskSpot);
    wake(t);
    GameObject& crate = build("Crate", kTaskSpot);
    crate.add_component<BoxCollider>();
    crate.add_component<RigidBody>();
    wake(crate);
    step(3);
    EXPECT_FALSE(logged("Pickthis"));
    EXPECT_FALSE(manager().istaskComplete);
}

TEST_F(MissionCompanions, ArrowWithoutATaskTriggerKeepsItsOrientation) {
    open();
    play(0);
    GameObject& arrow = build("TaskArrow");
    // A turn of 30 degrees differs from the default orientation, so a reset to zero would be
    // caught as well as a turn towards some target.
    arrow.transform().set_euler_angles({0, 30, 0});
    auto& a = arrow.add_component<Direction_Arrow_mission>();
    wake(arrow);
    step(5);
    EXPECT_FALSE(a.Target);
    EXPECT_NEAR(arrow.transform().euler_angles().y, 30, 1e-3);
}

TEST_F(MissionCompanions, PickUpWithoutATaskTriggerStillCompletes) {
    open();
    play(12);
    // Called directly, without the button or a visit to a trigger, so there are no stage objects
    // to swap. The waits match the full path: 5.1 seconds for the bar, then 3.1 for the panel.
    manager().PickThis();
    seconds(5.1);
    EXPECT_TRUE(shown("Canvas/MissionComplete"));
    seconds(3.1);
    EXPECT_TRUE(shown("Canvas/CompletePenal"));
}

}  // namespace
}  // namespace sortie
