#include "platform/modules/visuals.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/scene_library.h"
#include "platform/core/test_support.h"

namespace sortie {
namespace {

class VisualsTest : public ::testing::Test {
protected:
    VisualsTest() {
        register_visual_types(types_);
        RuntimeOptions o;
        o.types = &types_;
        rt_ = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt_);
        visuals_ = &rt_->add_module<Visuals>();
    }
    Camera& camera(const char* name, Vec3 at, float depth = 0) {
        GameObject& g = rt_->create_object(name);
        g.transform().set_position(at);
        auto& c = g.add_component<Camera>();
        c.set_depth(depth);
        return c;
    }

    TypeRegistry types_;
    std::unique_ptr<Runtime> rt_;
    Visuals* visuals_ = nullptr;
};

// A renderer reads the lists, so what is hidden, disabled or destroyed must leave them at once.
TEST_F(VisualsTest, ListsHoldWhatIsEnabledOnShownObjects) {
    GameObject& box = rt_->create_object("Box");
    Model& m = box.add_component<Model>();
    GameObject& lamp = rt_->create_object("Lamp");
    lamp.add_component<Light>();
    test::step(*rt_);
    EXPECT_EQ(visuals_->models().size(), 1u);
    EXPECT_EQ(visuals_->lights().size(), 1u);
    box.set_active(false);
    EXPECT_TRUE(visuals_->models().empty());
    box.set_active(true);
    m.set_enabled(false);
    EXPECT_TRUE(visuals_->models().empty());
    m.set_enabled(true);
    ASSERT_EQ(visuals_->models().size(), 1u);
    rt_->destroy(lamp);
    test::step(*rt_);
    EXPECT_TRUE(visuals_->lights().empty());
}

// The renderer draws in the order of the lists: leaving and coming back must keep that order,
// wherever in the list the one that leaves stands, and however often the list is read between.
TEST_F(VisualsTest, ListsKeepTheOrderOfEnablingThroughLeavesAndReturns) {
    std::vector<Model*> m;
    for (const char* name : {"A", "B", "C", "D", "E"})
        m.push_back(&rt_->create_object(name).add_component<Model>());
    test::step(*rt_);
    auto names = [&] {
        std::string out;
        for (const Model* x : visuals_->models())
            out += x->game_object().name();
        return out;
    };
    EXPECT_EQ(names(), "ABCDE");
    m[1]->set_enabled(false);
    m[3]->set_enabled(false);
    EXPECT_EQ(names(), "ACE");
    // Places change as the list closes up; the next to leave must still take its own.
    m[2]->set_enabled(false);
    m[3]->set_enabled(true);
    EXPECT_EQ(names(), "AED");
    m[4]->game_object().set_active(false);
    m[1]->set_enabled(true);
    EXPECT_EQ(names(), "ADB");
    rt_->destroy(m[0]->game_object());
    test::step(*rt_);
    EXPECT_EQ(names(), "DB");
    m[3]->set_enabled(false);
    m[1]->set_enabled(false);
    EXPECT_EQ(names(), "");
    m[2]->set_enabled(true);
    m[2]->set_enabled(true);
    EXPECT_EQ(names(), "C");
}

TEST_F(VisualsTest, MainCameraIsTheHighestDepthAndTheLastEnabledAmongEquals) {
    EXPECT_EQ(visuals_->main_camera(), nullptr);
    Camera& low = camera("Low", {0, 0, 0}, -1);
    Camera& a = camera("A", {0, 0, 0}, 0);
    test::step(*rt_);
    EXPECT_EQ(visuals_->main_camera(), &a);
    Camera& b = camera("B", {0, 0, 0}, 0);
    test::step(*rt_);
    EXPECT_EQ(visuals_->main_camera(), &b);
    b.game_object().set_active(false);
    EXPECT_EQ(visuals_->main_camera(), &a);
    a.set_enabled(false);
    EXPECT_EQ(visuals_->main_camera(), &low);
}

// The world is left-handed: what lies to the camera's right must land on the screen's right, and
// what is above it in the upper half, or every picture is mirrored.
TEST_F(VisualsTest, WorldPointsProjectWhereAPlayerSeesThem) {
    Camera& c = camera("Eye", {0, 1, 0});
    c.set_field_of_view(90);
    test::step(*rt_);
    struct Case {
        Vec3 world;
        std::optional<Vec2> screen;
    };
    const Case cases[] = {
        {{0, 1, 10}, Vec2{640, 360}},    // straight ahead: the centre
        {{10, 1, 10}, Vec2{1000, 360}},  // 45 degrees right, with a 16:9 screen's wider view
        {{0, 11, 10}, Vec2{640, 720}},   // 45 degrees up: the top edge
        {{0, 1, -10}, std::nullopt},     // behind
        {{0, 1, 0.01f}, std::nullopt},   // nearer than the near plane
        {{0, 1, 1000}, std::nullopt},    // beyond the far plane
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.world.x << " " << k.world.y << " " << k.world.z);
        const std::optional<Vec2> p = c.world_to_screen(k.world, 1280, 720);
        ASSERT_EQ(p.has_value(), k.screen.has_value());
        if (!p) continue;
        EXPECT_NEAR(p->x, k.screen->x, 0.5f);
        EXPECT_NEAR(p->y, k.screen->y, 0.5f);
    }
    // Turned to face +x, the point ahead is the one on the x axis.
    c.game_object().transform().look_at({10, 1, 0});
    const std::optional<Vec2> p = c.world_to_screen({10, 1, 0}, 1280, 720);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 640, 0.5f);
}

TEST_F(VisualsTest, NonsensePlanesAndFieldOfViewStillGiveAUsableProjection) {
    Camera& c = camera("Eye", {0, 0, 0});
    c.set_field_of_view(0);
    c.set_near_clip(-1);
    c.set_far_clip(-5);
    const Mat4 p = c.projection(0);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            EXPECT_TRUE(std::isfinite(p[col][row]));
    EXPECT_TRUE(c.world_to_screen({0, 0, 1}, 100, 100).has_value());
}

// The refusals of tests/bad_scenes/visual_values, exactly: each value just outside what a camera
// or a light can use is named with its object and field, and each one just inside passes (a
// camera of 179.5 degrees, a near plane of 1 cm, a light turned off, a point light of no reach,
// letters a millimetre high).
TEST(VisualsSceneData, NonsenseValuesAreRefusedWithTheirObjectAndFieldAndNothingElseIs) {
    TypeRegistry types;
    register_visual_types(types);
    SceneLibrary library;
    std::vector<SceneProblem> problems;
    ASSERT_TRUE(library.open(SORTIE_SOURCE_DIR "/tests/bad_scenes/visual_values", problems));
    std::set<std::string> found;
    for (const SceneProblem& p : library.check(types))
        found.insert(p.object + " " + p.field);
    const std::set<std::string> expected = {
        "Typo Model.material",            // a material the list does not have
        "Noisy Model.material",           // an asset that is no material
        "Eyes/Shut Camera.fieldOfView",   // 0 degrees
        "Eyes/Round Camera.fieldOfView",  // 180 degrees
        "Eyes/Behind Camera.fieldOfView",
        "Eyes/Touching Camera.nearClipPlane",
        "Eyes/Inside Camera.farClipPlane",  // nearer than the near plane
        "Eyes/Flat Camera.farClipPlane",    // at the near plane
        "Lamps/Dark Light.intensity",
        "Lamps/Short Light.range",
        "Plates/Flat WorldText.size",  // letters of no height
        "Plates/Inverted WorldText.size",
        "ShortEye Camera.farClipPlane",  // an instance's override spoils the prefab's camera
    };
    EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace sortie
