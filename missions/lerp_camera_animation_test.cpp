// The level's opening camera: the fly-through on real time, the parked camera with the start
// button shown, and the final move on game time that hands over to the gameplay camera.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/game.h"
#include "game/registry.h"
#include "missions/lerp_camera_animation.h"
#include "platform/core/test_support.h"
#include "platform/modules/animation.h"
#include "platform/modules/visuals.h"

namespace sortie {
namespace {

class CameraAnimation : public ::testing::Test {
protected:
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    GameObject* cam = nullptr;
    LerpCameraAnimation* anim = nullptr;
    GameObject *next = nullptr, *hide = nullptr, *fade = nullptr, *bus = nullptr, *door = nullptr;
    GameObject* final_place = nullptr;

    void SetUp() override {
        register_game_types(types);
        rt = make_game_runtime(types, nullptr);
        test::quiet_log(*rt);
    }
    GameObject& marker(const std::string& name, Vec3 at) {
        GameObject& o = rt->create_object(name);
        o.transform().set_position(at);
        return o;
    }
    // The camera at the origin, with `points` to fly through; woken at once.
    void make(std::vector<Vec3> points, float speed, float stop = 0.1f) {
        next = &marker("StartButton", {});
        hide = &marker("Skip", {});
        fade = &marker("Fade", {});
        fade->set_active(false);
        bus = &marker("Bus", {0, 0, 50});
        final_place = &marker("Final", {0, 2, -6});
        door = &marker("Gate", {});
        auto& gate = door->add_component<Animator>();
        AnimatorState closed, open;
        closed.name = "Closed";
        open.name = "Gate Open";
        open.length = 2;
        gate.add_state(closed);
        gate.add_state(open);
        cam = &rt->create_object("IntroCam");
        cam->set_active(false);
        cam->add_component<Camera>();
        anim = &cam->add_component<LerpCameraAnimation>();
        for (std::size_t i = 0; i < points.size(); ++i)
            anim->waypoints.emplace_back(&marker("Point" + std::to_string(i), points[i]));
        anim->NextEnableObj = Ref<GameObject>(next);
        anim->HideObj = Ref<GameObject>(hide);
        anim->Fade = Ref<GameObject>(fade);
        anim->animSpeedd = speed;
        anim->minStopDistance = stop;
        anim->Bus = Ref<GameObject>(bus);
        anim->Door = Ref<Animator>(&gate);
        anim->finalPosition = Ref<GameObject>(final_place);
        cam->set_active(true);
    }
    void step(int frames = 1, float dt = 1.0f / 60.0f) { test::step(*rt, frames, dt); }
    Vec3 at() { return cam->transform().position(); }
    bool parked() { return next->active_self() && !anim->enabled(); }
};

TEST_F(CameraAnimation, AFastCameraLandsOnOneWaypointAFrameInOrder) {
    const std::vector<Vec3> points = {{0, 5, 0}, {10, 5, 0}, {10, 5, 10}};
    make(points, 120);  // 120 x 1/60 >= 1: each step lands on its goal
    step();
    EXPECT_TRUE(fade->active_self());
    EXPECT_TRUE(door->get_component<Animator>()->is_in_state("Gate Open"));
    EXPECT_FALSE(next->active_self());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(glm::length(at() - points[i]), 1e-4f);
        EXPECT_EQ(anim->waypoint_index(), i + 1);
        // Looking at the bus all the way.
        const Vec3 forward = cam->transform().rotation() * kForward;
        EXPECT_GT(glm::dot(forward, glm::normalize(bus->transform().position() - at())), 0.999f);
        EXPECT_FALSE(parked());
        step();
    }
    EXPECT_TRUE(parked());
    EXPECT_FALSE(hide->active_self());
    EXPECT_TRUE(cam->get_component<Camera>()->enabled());  // still rendering
    step(10);
    EXPECT_LT(glm::length(at() - points.back()), 1e-4f);  // stays where it parked
}

TEST_F(CameraAnimation, AFullStepLandsExactlyOnTheWaypoint) {
    // From the first point to the second, b - a added to a again misses b by a hair in floats.
    const std::vector<Vec3> points = {{19.4664154f, 0.7f, -3.3f}, {-28.0797062f, 8.9f, -20.7f}};
    make(points, 120);
    step(2);
    EXPECT_EQ(at(), points[1]);
}

TEST_F(CameraAnimation, TheFlyThroughRunsOnRealTimeAndSlowsAsItArrives) {
    make({{0, 0, 30}}, 2);
    rt->set_time_scale(0.00001f);  // behind the instruction panel
    step();
    // One step closes animSpeedd x real frame time of the way.
    EXPECT_NEAR(at().z, 30 * (2.0f / 60), 1e-3f);
    float last_gain = 1e9f, last_z = at().z;
    for (int i = 0; i < 30; ++i) {
        step();
        const float gain = at().z - last_z;
        EXPECT_LT(gain, last_gain);
        last_gain = gain;
        last_z = at().z;
    }
    int frames = 0;
    while (!parked() && frames < 2000) {
        step();
        ++frames;
    }
    EXPECT_TRUE(parked());
    EXPECT_LE(30 - at().z, 0.1f);
}

TEST_F(CameraAnimation, EdgesOfThePath) {
    // No speed: it never moves and never parks.
    make({{0, 0, 5}}, 0);
    step(300);
    EXPECT_EQ(at(), Vec3(0, 0, 0));
    EXPECT_FALSE(parked());
}

TEST_F(CameraAnimation, AnEmptyPathParksOnTheFirstFrame) {
    make({}, 1);
    step();
    EXPECT_TRUE(parked());
}

TEST_F(CameraAnimation, AWaypointWithinTheStopRadiusIsPassedAfterOneStep) {
    make({{0, 0, 0.05f}, {0, 0, 20}}, 1);
    step();
    EXPECT_EQ(anim->waypoint_index(), 1u);  // passed after its one step
}

TEST_F(CameraAnimation, TheFinalMoveRunsOnGameTimeAndHandsOver) {
    make({{0, 5, 0}}, 120);
    step(3);
    ASSERT_TRUE(parked());
    anim->animSpeedd = 3;
    anim->SetRccCam();
    EXPECT_FALSE(next->active_self());
    EXPECT_LT(glm::length(at() - Vec3(0, 5, 0)), 1e-4f);  // nothing moves inside the call
    step();
    const Vec3 moved = at();
    const Vec3 goal = final_place->transform().position();
    EXPECT_LT(glm::length(moved - (Vec3(0, 5, 0) + (goal - Vec3(0, 5, 0)) * (3.0f / 60))), 1e-3f);
    rt->set_time_scale(0);  // paused: the final move halts
    step(60);
    EXPECT_EQ(at(), moved);
    EXPECT_TRUE(cam->get_component<Camera>()->enabled());

    rt->set_time_scale(1);
    int frames = 0;
    while (cam->get_component<Camera>()->enabled() && frames < 2000) {
        step();
        ++frames;
    }
    EXPECT_FALSE(cam->get_component<Camera>()->enabled());
    EXPECT_LT(glm::length(at() - final_place->transform().position()), 0.1f);
}

}  // namespace
}  // namespace sortie
