// The menu camera movers: the intro fly-in's two legs and its hand-over, its position-only twin,
// and the two rotators.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "game/game.h"
#include "game/registry.h"
#include "garage/camera_rotate.h"
#include "garage/lerp_camera_move.h"
#include "garage/rotate_me.h"
#include "garage/start_lerp_camera_move.h"
#include "platform/core/test_support.h"
#include "platform/modules/physics.h"
#include "platform/modules/visuals.h"

namespace sortie {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class CameraMovers : public ::testing::Test {
protected:
    std::unique_ptr<TypeRegistry> types;
    std::unique_ptr<Runtime> rt;
    GameObject *pos1 = nullptr, *pos2 = nullptr, *player = nullptr, *game_cam = nullptr;
    GameObject *fade = nullptr, *controls = nullptr, *intro = nullptr;
    StartLerpCameraMove* fly = nullptr;

    // A fresh game (each case of a table gets its own).
    void SetUp() override {
        rt.reset();
        types = std::make_unique<TypeRegistry>();
        register_game_types(*types);
        rt = make_game_runtime(*types, nullptr);
        test::quiet_log(*rt);
    }
    GameObject& marker(const std::string& name, Vec3 at, Vec3 euler = {}) {
        GameObject& o = rt->create_object(name);
        o.transform().set_position(at);
        o.transform().set_rotation(euler_to_quat(euler));
        return o;
    }
    // The vehicle scene's intro: markers, a player body, the gameplay camera (off), the fade and
    // the controls; the fly-in wakes last, as the scene loads it.
    // `untagged` names a marker tag the scene leaves off.
    void make_scene(bool repeatable, float speed = 1, bool with_player = true,
                    std::string_view untagged = {}) {
        pos1 = &marker("Pos1", {0, 20, -40}, {30, 0, 0});
        if (untagged != "StartCamPos1") pos1->set_tag("StartCamPos1");
        pos2 = &marker("Pos2", {10, 8, -20}, {10, 45, 0});
        if (untagged != "StartCamPos2") pos2->set_tag("StartCamPos2");
        if (with_player) {
            player = &marker("Car", {0, 0, 0});
            player->set_tag("Player");
            player->add_component<RigidBody>();
        }
        game_cam = &marker("ChaseCam", {0, 3, -7}, {15, 0, 0});
        game_cam->add_component<Camera>().set_enabled(false);
        fade = &marker("Fade", {});
        fade->set_active(false);
        controls = &marker("Controls", {});
        intro = &rt->create_object("IntroCam");
        intro->set_active(false);
        fly = &intro->add_component<StartLerpCameraMove>();
        fly->repeatable = repeatable;
        fly->speed = speed;
        fly->rcc_cam = Ref<Camera>(game_cam->get_component<Camera>());
        fly->FadeImage = Ref<GameObject>(fade);
        fly->Controls = Ref<GameObject>(controls);
        intro->set_active(true);
    }
    void step(int frames = 1, float dt = kFrame) { test::step(*rt, frames, dt); }
    Vec3 at() { return intro->transform().position(); }
    bool kinematic() { return player->get_component<RigidBody>()->is_kinematic(); }
    // Seconds of frames until `done` holds (at most a minute).
    template <class F>
    double seconds_until(F done) {
        int frames = 0;
        while (!done() && frames < 3600) {
            step();
            ++frames;
        }
        return frames * kFrame;
    }
};

TEST_F(CameraMovers, TheFlyInRunsItsTwoLegsThenHandsOver) {
    make_scene(true);
    EXPECT_EQ(StartLerpCameraMove::instance.of(*rt).get(), fly);
    EXPECT_FALSE(controls->active_self());
    EXPECT_TRUE(kinematic());
    EXPECT_EQ(fly->startPos.get(), pos1);
    EXPECT_EQ(fly->endPos.get(), pos2);

    // Leg 1: the whole way from the first marker to the second in 3 s, turning as it goes.
    const double leg1 = seconds_until([&] { return !fly->repeatable; });
    EXPECT_NEAR(leg1, 3.0, 2 * kFrame);
    EXPECT_EQ(at(), pos2->transform().position());  // the last step clamps onto the end
    EXPECT_GT(std::abs(glm::dot(intro->transform().rotation(), pos2->transform().rotation())),
              0.99999f);

    // Leg 2 starts on the next frame, from the second marker to the gameplay camera, still at
    // the first speed: the slow-down comes after its rate is fixed.
    step();
    EXPECT_TRUE(fly->setrcc_cam);
    EXPECT_FLOAT_EQ(fly->speed, 0.1f);
    EXPECT_EQ(fly->endPos.get(), game_cam);
    EXPECT_FALSE(controls->active_self());
    const double leg2 = seconds_until([&] { return !intro->active_self(); });
    EXPECT_NEAR(leg2, 3.0, 3 * kFrame);

    EXPECT_EQ(at(), game_cam->transform().position());
    EXPECT_TRUE(fade->active_self());
    EXPECT_TRUE(game_cam->get_component<Camera>()->enabled());
    EXPECT_TRUE(fly->startGame);
    EXPECT_TRUE(controls->active_self());
    EXPECT_FALSE(kinematic());
}

TEST_F(CameraMovers, LegTimesFollowTheSceneSpeedAndTheFirstLegIsOptional) {
    struct Case {
        bool repeatable;
        float speed;
        double hand_over;  // seconds from the first frame
        const char* why;
    } cases[] = {
        {true, 1, 6.0, "two legs of 3 s"},
        {true, 2, 3.0, "two legs of 1.5 s: the second leg too"},
        {false, 1, 3.0, "no first leg: the second starts on the first frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        make_scene(c.repeatable, c.speed);
        const double t = seconds_until([&] { return fly->startGame; });
        EXPECT_NEAR(t, c.hand_over, 4 * kFrame);
        EXPECT_EQ(at(), game_cam->transform().position());
    }
}

TEST_F(CameraMovers, WithoutAPlayerTheFlyInStopsWhereItIs) {
    make_scene(true, 1, false);
    EXPECT_GE(test::count_logged(*rt, "StartLerpCameraMove"), 1);
    EXPECT_FALSE(controls->active_self());  // hidden before the failing step
    const Vec3 start = at();
    step(600);
    EXPECT_EQ(at(), start);
    EXPECT_FALSE(fly->startGame);
}

// A marker the scene lacks stops the set-up at its lookup: the player's body is never frozen and
// neither leg runs, whether or not the scene asked for the first one.
TEST_F(CameraMovers, WithoutAMarkerTheFlyInStopsBeforeFreezingThePlayer) {
    struct Case {
        const char* tag;
        bool repeatable;
        const char* field;  // the field the log line names
    } cases[] = {
        {"StartCamPos1", true, "startPos"},
        {"StartCamPos1", false, "startPos"},
        {"StartCamPos2", true, "endPos"},
        {"StartCamPos2", false, "endPos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.repeatable ? ", first leg asked" : ", no first leg"));
        SetUp();
        make_scene(c.repeatable, 1, true, c.tag);
        EXPECT_EQ(test::count_logged(*rt, std::string("referenced by \"") + c.field + "\""), 1);
        EXPECT_FALSE(controls->active_self());
        EXPECT_FALSE(kinematic());
        const Vec3 start = at();
        step(600);
        EXPECT_EQ(at(), start);
        EXPECT_FALSE(fly->startGame);
        EXPECT_FALSE(game_cam->get_component<Camera>()->enabled());
        EXPECT_FALSE(controls->active_self());
    }
}

TEST_F(CameraMovers, TheTwinMovesOnlyWhenAskedAndLeavesTheOrientation) {
    GameObject& a = marker("A", {0, 0, 0});
    GameObject& b = marker("B", {6, 0, 0}, {0, 90, 0});
    GameObject& o = rt->create_object("Mover");
    auto& mover = o.add_component<LerpCameraMove>();
    EXPECT_EQ(LerpCameraMove::instance.of(*rt).get(), &mover);
    step(30);
    EXPECT_EQ(o.transform().position(), Vec3(0, 0, 0));

    mover.SetPositions(&a, &b);  // not repeatable: no leg
    step(200);
    EXPECT_EQ(o.transform().position(), Vec3(0, 0, 0));

    mover.repeatable = true;
    mover.SetPositions(&a, &b);
    step(90);  // half of the 3 s leg
    EXPECT_NEAR(o.transform().position().x, 3, 0.15f);
    step(100);
    EXPECT_EQ(o.transform().position(), Vec3(6, 0, 0));
    EXPECT_FALSE(mover.repeatable);
    EXPECT_EQ(o.transform().rotation(), quat_identity());
}

// Places whose difference does not come back exactly in floats: b - a, added to a again, misses b
// by a hair in x.
constexpr Vec3 kOddFrom{19.4664154f, 0.7f, -3.3f};
constexpr Vec3 kOddTo{-28.0797062f, 8.9f, -20.7f};

TEST_F(CameraMovers, ALegEndsExactlyOnItsEndPosition) {
    {
        SCOPED_TRACE("the fly-in's leg to the gameplay camera");
        make_scene(false);
        pos2->transform().set_position(kOddFrom);
        game_cam->transform().set_position(kOddTo);
        seconds_until([&] { return !fly->repeatable && fly->setrcc_cam; });
        EXPECT_EQ(at(), kOddTo);
    }
    {
        SCOPED_TRACE("the twin's leg");
        SetUp();
        GameObject& a = marker("A", kOddFrom);
        GameObject& b = marker("B", kOddTo);
        GameObject& o = rt->create_object("Mover");
        auto& mover = o.add_component<LerpCameraMove>();
        mover.repeatable = true;
        mover.SetPositions(&a, &b);
        seconds_until([&] { return !mover.repeatable; });
        EXPECT_EQ(o.transform().position(), kOddTo);
    }
}

TEST_F(CameraMovers, RotatorsTurnBySecondsAndByFrames) {
    GameObject& pan = rt->create_object("Pan");
    pan.transform().set_position({4, 1, 2});
    pan.add_component<CameraRotate>();
    GameObject& spin = rt->create_object("Spin");
    spin.add_component<RotateMe>().ySpeed = 1;
    for (const float fps : {60.0f, 30.0f}) {
        SCOPED_TRACE(fps);
        pan.transform().set_rotation(quat_identity());
        spin.transform().set_rotation(quat_identity());
        step(static_cast<int>(fps), 1.0f / fps);
        // The pan turns 20 degrees a second whatever the rate, clockwise seen from above (its
        // heading falls), in place.
        EXPECT_NEAR(quat_to_euler(pan.transform().rotation()).y, 340, 0.05f);
        EXPECT_EQ(pan.transform().position(), Vec3(4, 1, 2));
        // The spin turns a degree a frame.
        EXPECT_NEAR(quat_to_euler(spin.transform().rotation()).y, fps, 0.05f);
    }
}

}  // namespace
}  // namespace sortie
