// The course's triggers: checkpoint chains, the countdown, surveillance camera views and the
// destroy relay.

#include <gtest/gtest.h>

#include "kits/shooter/shooter_kit.h"
#include "missions/count_down_timer.h"
#include "missions/get_check_point_position.h"
#include "missions/mission_test_fixture.h"
#include "missions/ondestroy_enable_next_obj.h"
#include "missions/player_in_camera_view.h"

namespace sortie {
namespace {

using namespace mission_testing;

// Objects from these helpers are not yet woken: a test adds components and sets fields first, then
// calls wake(), so the components start with their final wiring.
class MissionTriggers : public MissionGame {
protected:
    // Volumes are two units wide and the tests place them 20 units apart, so the player can stand
    // in one without touching its neighbour.
    GameObject& volume(std::string name, Vec3 position, GameObject* parent = nullptr) {
        GameObject& o = build(std::move(name), position, parent);
        auto& box = o.add_component<BoxCollider>();
        box.set_trigger(true);
        box.set_size({2, 2, 2});
        return o;
    }
    // Places the player directly instead of walking it there, then runs one frame so that the
    // trigger entry is delivered before the test looks.
    void move_player(Vec3 to) {
        at("PlayerRig/Player").transform().set_position(to);
        step();
    }
    // Both vectors have unit length, so a dot product above 0.999 allows an error of about 2.6
    // degrees. The two objects must not share a position, because a zero offset has no direction.
    static bool faces(const GameObject& from, const GameObject& to) {
        const Vec3 d = to.transform().position() - from.transform().position();
        return glm::dot(from.transform().forward(), glm::normalize(d)) > 0.999f;
    }
    // A countdown display: a text, a tick sound and the countdown, not yet woken.
    GameObject& countdown(int seconds_left) {
        GameObject& o = build("Countdown");
        o.add_component<Text>();
        // The source starts switched off so that a test can tell that the countdown itself enabled
        // it.
        o.add_component<AudioSource>().set_enabled(false);
        o.add_component<CountDownTimer>().timer = seconds_left;
        return o;
    }
    std::string shows(GameObject& countdown) { return countdown.get_component<Text>()->text(); }
};

TEST_F(MissionTriggers, CheckpointChainOfThreeLeadsTheArrowToTheEnd) {
    open();
    play(0);
    GameObject& arrow = build("Arrow", {0, 2, 0});
    wake(arrow);
    GameObject* cp[3] = {&volume("Check1", {-20, 1, 0}), &volume("Check2", {-20, 1, -20}),
                         &volume("Check3", {0, 1, -20})};
    // Each checkpoint but the last names its successor, and only the first starts active; the
    // missing NextCheck on the third is what marks the end of the chain.
    for (int i = 0; i < 3; ++i) {
        auto& c = cp[i]->add_component<GetCheckPointPosition>();
        c.DirectionArrow = &arrow;
        if (i < 2) c.NextCheck = cp[i + 1];
        if (i > 0) cp[i]->set_active(false);
    }
    // A Ref turns false once its object is destroyed, whereas the raw pointers in cp must not be
    // followed after that point.
    Ref<GameObject> alive[3] = {cp[0], cp[1], cp[2]};
    Ref<GameObject> arrow_alive(&arrow);
    for (GameObject* c : cp)
        wake(*c);
    step();
    EXPECT_TRUE(faces(arrow, *cp[0]));

    move_player({-20, 1, 0});
    EXPECT_FALSE(alive[0]);
    EXPECT_TRUE(cp[1]->active_self());
    EXPECT_FALSE(cp[2]->active_self());
    // The arrow gets another frame to turn towards the checkpoint that was just switched on.
    step();
    EXPECT_TRUE(faces(arrow, *cp[1]));

    move_player({-20, 1, -20});
    EXPECT_FALSE(alive[1]);
    EXPECT_TRUE(cp[2]->active_self());
    step();
    EXPECT_TRUE(faces(arrow, *cp[2]));

    // With no successor to point at, the last checkpoint takes the arrow away along with itself.
    move_player({0, 1, -20});
    EXPECT_FALSE(alive[2]);
    EXPECT_FALSE(arrow_alive);
    EXPECT_FALSE(logged("Missing"));
}

TEST_F(MissionTriggers, CountdownOfZeroFailsAtOnce) {
    open();
    play(0);
    GameObject& c = countdown(0);
    wake(c);
    EXPECT_TRUE(shown("Canvas/MissionFailedMsg"));
    EXPECT_EQ(shows(c), "");  // no tick
    // The failure panel follows the message after a delay, which has to fit within these 2.1
    // seconds.
    seconds(2.1);
    EXPECT_TRUE(shown("Canvas/FailedPenal"));
}

TEST_F(MissionTriggers, CountdownTicksInGameTimeAndAPauseDelaysTheFailure) {
    open();
    play(0);
    GameObject& c = countdown(3);
    AudioSource& tick = *c.get_component<AudioSource>();
    wake(c);
    EXPECT_TRUE(tick.enabled());  // its sound plays through each second
    seconds(1);
    EXPECT_EQ(shows(c), "2");
    seconds(1);
    EXPECT_EQ(shows(c), "1");
    // Ten seconds pass while paused, far more than the one second left, so a countdown running on
    // real time would fail here.
    manager().Pause();
    seconds(10);
    EXPECT_EQ(shows(c), "1");
    manager().Resume();
    // The unpaused time is now 1 + 1 + 0.9 = 2.9 of 3 seconds; the next 0.1 reaches zero.
    seconds(0.9);
    EXPECT_FALSE(shown("Canvas/MissionFailedMsg"));
    seconds(0.1);
    EXPECT_EQ(shows(c), "0");
    EXPECT_FALSE(tick.enabled());
    EXPECT_TRUE(shown("Canvas/MissionFailedMsg"));
    seconds(2.1);
    EXPECT_TRUE(shown("Canvas/FailedPenal"));
}

TEST_F(MissionTriggers, CountdownSwitchedOffOrDestroyedNeverFails) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "switched off");
        // Each pass opens a fresh game, so the first case leaves nothing behind for the second.
        open();
        play(0);
        GameObject& c = countdown(2);
        wake(c);
        seconds(1);
        EXPECT_EQ(shows(c), "1");
        if (destroy) {
            // From here on c refers to a destroyed object, which is why the later set_active runs
            // only in the other case.
            rt->destroy(c);
        } else {
            c.set_active(false);
        }
        seconds(3);
        if (!destroy) c.set_active(true);  // it does not start again either
        seconds(5);
        EXPECT_FALSE(shown("Canvas/MissionFailedMsg"));
        EXPECT_FALSE(shown("Canvas/FailedPenal"));
    }
}

TEST_F(MissionTriggers, DestroyedCameraCountsOnceAndWalkingIntoItsViewKills) {
    open();
    play(15);  // two cameras to destroy
    Level_Manager& m = manager();
    auto camera = [&](const char* name, Vec3 where) -> GameObject& {
        GameObject& o = volume(name, where);
        o.add_component<Destroyable>();
        o.add_component<Player_In_Camera_View>();
        wake(o);
        return o;
    };
    GameObject& first = camera("Cam1", {-20, 1, 0});
    Destroyable& lens = *first.get_component<Destroyable>();
    lens.Damage(80);
    lens.Damage(80);  // shot again before it goes
    step();
    EXPECT_EQ(m.camDestroyCount, 1);
    EXPECT_EQ(text("Canvas/AllControls/Cams/Made"), "1");

    GameObject& hidden = camera("Cam2", {-20, 1, 20});
    hidden.set_active(false);  // switched off is not destroyed
    step();
    EXPECT_EQ(m.camDestroyCount, 1);
    // Destruction counts even though the object is switched off at that moment.
    rt->destroy(hidden);
    step();
    EXPECT_EQ(m.camDestroyCount, 2);
    rt->destroy(camera("Cam3", {-20, 1, 40}));
    step();
    EXPECT_EQ(m.camDestroyCount, 2);  // at its target: kept, and the test ran again

    camera("Cam4", {20, 1, -20});
    auto& damage = *at("PlayerRig/Player").get_component<DamageTaker>();
    move_player({20, 1, -20});
    EXPECT_EQ(damage.hits, 1);
    EXPECT_EQ(damage.taken, kLethalDamage);
}

TEST_F(MissionTriggers, CameraOutsideAMissionCountsNothing) {
    open();
    play(9);
    // Leaving for the menu takes the manager away, so the camera made next finds none to report to
    // when it is destroyed.
    manager().Home();
    step();
    GameObject& cam = rt->create_object("Cam");
    cam.add_component<Player_In_Camera_View>();
    rt->destroy(cam);
    step();
    EXPECT_EQ(Level_Manager::live(*rt), nullptr);
    EXPECT_FALSE(logged("Missing"));
    EXPECT_FALSE(logged("Error"));
}

TEST_F(MissionTriggers, DestroyRelayOpensTheNextStage) {
    open();
    play(0);
    GameObject& stage1 = build("Stage1");
    GameObject& stage2 = build("Stage2");
    // The second stage is hidden before it is woken, so only the relay can bring it up.
    stage2.set_active(false);
    wake(stage1);
    wake(stage2);
    GameObject& crate = build("Crate");
    auto& relay = crate.add_component<Ondestroy_Enable_Next_Obj>();
    relay.HideObj = &stage1;
    relay.EnableObject = &stage2;
    wake(crate);
    GameObject& bare = build("Barrel");
    bare.add_component<Ondestroy_Enable_Next_Obj>();  // nothing set: nothing to do
    wake(bare);
    step();
    EXPECT_TRUE(stage1.active_self());
    // Both relays go in the same frame: one with its two references set, one with neither.
    rt->destroy(crate);
    rt->destroy(bare);
    step();
    EXPECT_FALSE(stage1.active_self());
    EXPECT_TRUE(stage2.active_self());
    EXPECT_FALSE(logged("Missing"));
}

}  // namespace
}  // namespace sortie
