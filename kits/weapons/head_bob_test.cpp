// The view bobs while the player walks, dips when they land, and keeps still when the player
// switched it off.

#include "kits/weapons/head_bob.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kits/weapons/player_motion.h"
#include "kits/weapons/weapon_kit.h"
#include "platform/core/test_support.h"
#include "platform/modules/ui.h"

namespace sortie {
namespace {

constexpr float kFrame = 1.0f / 60;

struct Walker : Behaviour, PlayerMotion {
    bool grounded = true;
    float speed = 0, health = 1;
    bool motion_running() const override { return false; }
    bool motion_climbing() const override { return false; }
    void set_motion_responds_to_input(bool) override {}
    bool motion_grounded() const override { return grounded; }
    float motion_speed() const override { return speed; }
    float motion_health() const override { return health; }
};

struct HeadBobTest : ::testing::Test {
    test::TestGame g;
    Walker* walker = nullptr;
    GameObject* camera = nullptr;

    void SetUp() override {
        register_weapon_kit_types(g.types);
        register_ui_types(g.types);
        g.types.add<Walker>("Walker");
        GameObject& player = g.rt.create_object("Player");
        walker = &player.add_component<Walker>();
    }
    // A camera of its own under the player, with a bob that has just started.
    HeadBob& bob() {
        camera = &g.rt.create_child("Camera", walker_object(), walker_object()->scene());
        camera->transform().set_local_position({0, 0.2f, 0});
        g.rt.wake_tree(*camera);
        HeadBob& b = camera->add_component<HeadBob>();
        g.step();
        return b;
    }
    GameObject* walker_object() { return &walker->game_object(); }
    // The largest offset from rest seen over `seconds`, per axis.
    Vec3 widest(HeadBob& b, float seconds) {
        Vec3 most{0, 0, 0};
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            g.step(1, kFrame);
            most = glm::max(most, glm::abs(b.offset()));
        }
        return most;
    }
};

// Hello world: standing still the view stays at rest; walking it bobs gently, up and down more
// than side to side, and it settles again once the player stops.
TEST_F(HeadBobTest, WalkingBobsTheViewGentlyAndStandingSettlesIt) {
    HeadBob& b = bob();
    EXPECT_EQ(widest(b, 1), Vec3(0));
    walker->speed = 4;
    const Vec3 walking = widest(b, 2);
    EXPECT_GT(walking.y, 0.02f);
    EXPECT_LE(walking.y, 0.035f + 1e-4f);
    EXPECT_GT(walking.x, 0.01f);
    EXPECT_LE(walking.x, 0.02f + 1e-4f);
    EXPECT_NEAR(camera->transform().local_position().y - b.offset().y, 0.2f, 1e-5)
        << "the bob moves the camera about its own rest place";
    walker->speed = 0;
    widest(b, 1);
    EXPECT_LT(glm::length(b.offset()), 1e-3f);
}

// A landing after a real fall dips the view and brings it back; a kerb-sized hop does not.
TEST_F(HeadBobTest, ALandingDipsTheViewAndAHopDoesNot) {
    struct Case {
        float airborne;  // seconds
        bool dips;
    };
    for (Case c : {Case{0.8f, true}, Case{0.3f, true}, Case{0.1f, false}}) {
        SCOPED_TRACE(testing::Message() << c.airborne << " s in the air");
        HeadBob& b = bob();
        walker->grounded = false;
        widest(b, c.airborne);
        walker->grounded = true;
        const Vec3 dip = widest(b, 0.3f);
        EXPECT_EQ(dip.y > 0.01f, c.dips) << dip.y;
        widest(b, 0.1f);
        EXPECT_LT(std::fabs(b.offset().y), 1e-3f) << "back at rest";
    }
}

// The saved switch: absent means on, 0 means off, and off keeps the view still through walking
// and landing alike.
TEST_F(HeadBobTest, TheSavedSwitchKeepsTheViewStill) {
    g.rt.store().set_int(kHeadBobKey, 0);
    HeadBob& b = bob();
    EXPECT_FALSE(b.switched_on());
    walker->speed = 6;
    EXPECT_EQ(widest(b, 1), Vec3(0));
    walker->grounded = false;
    widest(b, 1);
    walker->grounded = true;
    EXPECT_EQ(widest(b, 0.5f), Vec3(0));
    EXPECT_FLOAT_EQ(camera->transform().local_position().y, 0.2f);
}

// The settings panel's toggle shows the saved choice without writing it, and writes the
// player's change.
TEST_F(HeadBobTest, TheSettingShowsTheSavedChoiceAndSavesTheChange) {
    g.rt.add_module<UiModule>(UiScreen{1920, 1080, 1});
    struct Case {
        std::optional<int> saved;
        bool shown;
    };
    for (Case c : {Case{std::nullopt, true}, Case{0, false}, Case{1, true}, Case{7, true}}) {
        SCOPED_TRACE(c.saved ? std::to_string(*c.saved) : "absent");
        g.rt.store().clear();
        if (c.saved) g.rt.store().set_int(kHeadBobKey, *c.saved);
        GameObject& o = g.rt.create_object("HeadBob");
        o.set_active(false);
        o.add_component<RectTransform>();
        Toggle& t = o.add_component<Toggle>();
        t.set_on(!c.shown);
        HeadBobSetting& s = o.add_component<HeadBobSetting>();
        // As the settings panel binds it: every change of the toggle saves.
        t.on_value_changed().add_listener([&s](const Arg&) { s.Save(); });
        o.set_active(true);
        g.step();
        EXPECT_EQ(t.on(), c.shown);
        EXPECT_EQ(g.rt.store().has_key(kHeadBobKey), c.saved.has_value()) << "nothing written";
        t.set_on(!c.shown);
        EXPECT_EQ(g.rt.store().get_int(kHeadBobKey, -1), c.shown ? 0 : 1);
        g.rt.destroy(o);
        g.step();
    }
}

}  // namespace
}  // namespace sortie
