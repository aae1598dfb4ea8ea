// The scene effects: the blast that pushes, damages and clears itself away, the pulsing flasher,
// the flickering light and the boost-key probe.

#include <gtest/gtest.h>

#include <set>

#include "game/registry.h"
#include "missions/explosion_force.h"
#include "missions/flasher.h"
#include "missions/lightflicker.h"
#include "missions/nos_particles.h"
#include "platform/core/test_support.h"
#include "platform/modules/audio.h"
#include "platform/modules/input.h"
#include "platform/modules/physics.h"
#include "platform/modules/ui.h"
#include "platform/modules/visuals.h"

namespace sortie {
namespace {

using test::DamageTaker;

class SceneEffects : public ::testing::Test {
protected:
    SceneEffects() {
        register_game_types(game.types);
        game.types.add<DamageTaker>("DamageTaker");
        add_game_modules(game.rt);
        scene = rt().create_object("World").scene();
    }
    Runtime& rt() { return game.rt; }
    void step(int frames = 1) { game.step(frames); }

    // A box collider of 1 unit at `at` that takes "Damage", with a rigid body when asked.
    GameObject& target(const char* name, Vec3 at, bool body, GameObject* parent = nullptr) {
        GameObject& o = test::unwoken_object(rt(), scene, name, at, parent);
        o.add_component<BoxCollider>().set_size({1, 1, 1});
        if (body) o.add_component<RigidBody>().set_use_gravity(false);
        o.add_component<DamageTaker>();
        return o;
    }
    // A blast at `at`, not yet started: its fields are set before it wakes.
    explosionForce& blast_at(Vec3 at) {
        GameObject& o = test::unwoken_object(rt(), scene, "Blast", at);
        o.add_component<AudioSource>();
        auto& e = o.add_component<explosionForce>();
        e.explodeSounds = {ClipRef{&boom0}, ClipRef{&boom1}, ClipRef{&boom2}};
        return e;
    }
    static float taken(GameObject& o) { return o.get_component<DamageTaker>()->taken; }

    Asset boom0 = Asset::clip("boom0", 2.0f);
    Asset boom1 = Asset::clip("boom1", 2.0f);
    Asset boom2 = Asset::clip("boom2", 2.0f);
    test::TestGame game;
    Scene* scene = nullptr;
};

TEST_F(SceneEffects, BlastDamagesEverythingInReachInFullAndPushesOnlyBodies) {
    struct Case {
        const char* name;
        Vec3 at;
        bool body;
        float damage;  // expected
        bool pushed;
    };
    // The box's near face decides reach: 5.4 away its face is at 4.9, inside the 5-unit sphere.
    const Case cases[] = {
        {"Beside", {1.5f, 0, 0}, true, 150, true},
        {"AtTheEdge", {5.4f, 0, 0}, false, 150, false},
        // Touched by the sphere, so damaged in full, but its centre lies beyond the reach, which
        // the push falls off to nothing at.
        {"EdgeBody", {0, 0, -5.4f}, true, 150, false},
        {"NearBody", {0, 0, -3}, true, 150, true},
        {"Beyond", {0, 0, 7}, true, 0, false},
    };
    std::vector<GameObject*> objects;
    for (const Case& c : cases)
        objects.push_back(&target(c.name, c.at, c.body));
    for (GameObject* o : objects)
        rt().wake_tree(*o);
    explosionForce& e = blast_at({0, 0, 0});
    rt().wake_tree(e.game_object());
    step(2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(taken(*objects[i]), cases[i].damage);
        if (auto* body = objects[i]->get_component<RigidBody>()) {
            EXPECT_EQ(glm::length(body->velocity()) > 0, cases[i].pushed);
        }
    }
}

TEST_F(SceneEffects, BlastReachesTheAncestorsOfAColliderOncePerCollider) {
    // An enemy as the kit builds one: the damage taker on the root, hit zones below it.
    GameObject& enemy = test::unwoken_object(rt(), scene, "Enemy", {2, 0, 0});
    enemy.add_component<DamageTaker>();
    GameObject& head = test::unwoken_object(rt(), scene, "Head", {0, 1, 0}, &enemy);
    head.add_component<SphereCollider>().set_radius(0.3f);
    GameObject& body = test::unwoken_object(rt(), scene, "Body", {0, 0, 0}, &enemy);
    body.add_component<BoxCollider>().set_size({1, 1, 1});
    rt().wake_tree(enemy);
    rt().wake_tree(blast_at({0, 0, 0}).game_object());
    step(2);
    EXPECT_EQ(enemy.get_component<DamageTaker>()->hits, 2);
    EXPECT_EQ(taken(enemy), 300);
}

TEST_F(SceneEffects, BlastWithNothingInReachStillSoundsAndRemovesItselfAfterItsWait) {
    explosionForce& e = blast_at({100, 0, 100});
    e.waitTime = 2;
    e.myrotation = {0, 90, 0};
    GameObject& o = e.game_object();
    Ref<GameObject> blast(&o);
    rt().wake_tree(o);
    step();
    auto* sound = o.get_component<AudioSource>();
    EXPECT_TRUE(sound->is_playing());
    EXPECT_GE(sound->pitch(), 0.9f);
    EXPECT_LE(sound->pitch(), 1.0f);
    EXPECT_NEAR(o.transform().euler_angles().y, 90, 1e-3);
    test::run_seconds(rt(), 1.9);
    EXPECT_TRUE(blast.get());
    test::run_seconds(rt(), 0.2);
    EXPECT_FALSE(blast.get());
}

TEST_F(SceneEffects, BlastPlaysAClipOtherThanTheLastAndPutsItInSlotZero) {
    for (int run = 0; run < 8; ++run) {
        explosionForce& e = blast_at({100, 0, 100});
        rt().wake_tree(e.game_object());
        step();
        const ClipRef played = e.game_object().get_component<AudioSource>()->clip();
        EXPECT_EQ(played, e.explodeSounds[0]);
        EXPECT_NE(played, ClipRef{&boom0});  // slot 0 is never picked
        // The clip that sat in slot 0 went to where the played one was.
        EXPECT_EQ(std::set<const Asset*>({e.explodeSounds[1].asset, e.explodeSounds[2].asset})
                      .count(&boom0),
                  1u);
    }
}

TEST_F(SceneEffects, BlastWithOneClipOrNoneStillGoesOff) {
    for (std::size_t clips : {0u, 1u}) {
        explosionForce& e = blast_at({0, 0, 0});
        e.explodeSounds.resize(clips);
        GameObject& t = target("Crate", {1, 0, 0}, false);
        rt().wake_tree(t);
        rt().wake_tree(e.game_object());
        step(2);
        EXPECT_EQ(taken(t), 150) << clips;
        EXPECT_EQ(e.game_object().get_component<AudioSource>()->is_playing(), clips == 1);
        rt().destroy(t);
        rt().destroy(e.game_object());
        step();
    }
}

// A picture, a model, a light and a group, each on its own and all on one object.
TEST_F(SceneEffects, FlasherPulsesEachKindItFindsWithTheGameClock) {
    GameObject& all = test::unwoken_object(rt(), scene, "All", {0, 0, 0});
    all.add_component<Canvas>();
    all.add_component<RectTransform>();
    all.add_component<Image>();
    all.add_component<Model>();
    all.add_component<Light>();
    all.add_component<CanvasGroup>();
    all.add_component<flasher>().speed = 1;
    rt().wake_tree(all);

    // Game clock 0.5 s at speed 1: halfway up the ping-pong.
    test::run_seconds(rt(), 0.5);
    const float p = ping_pong(static_cast<float>(rt().time().time), 1);
    const Color picture = all.get_component<Image>()->color();
    EXPECT_NEAR(picture.r, 0.5f + 0.5f * p, 1e-5);
    EXPECT_NEAR(picture.b, 0.5f + (0.0156863f - 0.5f) * p, 1e-5);
    EXPECT_NEAR(all.get_component<Model>()->color().g, 0.9215686f * p, 1e-5);
    EXPECT_NEAR(all.get_component<Light>()->color().g, 0.9215686f * p, 1e-5);
    EXPECT_EQ(all.get_component<Light>()->color().r, 1);
    EXPECT_NEAR(all.get_component<CanvasGroup>()->alpha(), 0.4f + 0.6f * p, 1e-5);

    // Falling back after the top: at 1.5 s the pulse is where it was at 0.5 s.
    test::run_seconds(rt(), 1.0);
    EXPECT_NEAR(all.get_component<CanvasGroup>()->alpha(),
                0.4f + 0.6f * ping_pong(static_cast<float>(rt().time().time), 1), 1e-5);
    EXPECT_LT(ping_pong(static_cast<float>(rt().time().time), 1), 0.6f);

    // A stopped clock holds it.
    const float held = all.get_component<CanvasGroup>()->alpha();
    rt().set_time_scale(0);
    test::run_seconds(rt(), 0.3);
    EXPECT_EQ(all.get_component<CanvasGroup>()->alpha(), held);
}

TEST_F(SceneEffects, FlasherAtSpeedZeroRestsAtGreyRedAndFaint) {
    GameObject& o = test::unwoken_object(rt(), scene, "Beacon", {0, 0, 0});
    o.add_component<Model>();
    o.add_component<Light>();
    o.add_component<CanvasGroup>();
    o.add_component<flasher>();
    rt().wake_tree(o);
    test::run_seconds(rt(), 0.7);
    EXPECT_EQ(o.get_component<Model>()->color(), flasher::kRed);
    EXPECT_EQ(o.get_component<Light>()->color(), flasher::kRed);
    EXPECT_NEAR(o.get_component<CanvasGroup>()->alpha(), 0.4f, 1e-6);
}

// What the pulse drives follows the object's components as they come and go in play: one added
// later is pulsed from the next frame, one destroyed is let go at once (and the one after it of
// the same kind, if any, is pulsed instead).
TEST_F(SceneEffects, FlasherFollowsComponentsAddedAndDestroyedInPlay) {
    GameObject& o = test::unwoken_object(rt(), scene, "Beacon", {0, 0, 0});
    Model& first = o.add_component<Model>();
    o.add_component<flasher>().speed = 1;
    rt().wake_tree(o);
    test::run_seconds(rt(), 0.25);
    EXPECT_NE(first.color(), flasher::kRed);

    Light& light = o.add_component<Light>();
    light.set_color(Color::white());
    test::run_seconds(rt(), 0.25);
    EXPECT_EQ(light.color().r, 1);
    EXPECT_NEAR(light.color().g, 0.9215686f * ping_pong(static_cast<float>(rt().time().time), 1),
                1e-5);

    Model& second = o.add_component<Model>();
    second.set_color(Color::white());
    rt().destroy(first);
    test::run_seconds(rt(), 0.25);
    const float p = ping_pong(static_cast<float>(rt().time().time), 1);
    EXPECT_NEAR(second.color().g, 0.9215686f * p, 1e-5);
    EXPECT_NEAR(second.color().b, 0.0156863f * p, 1e-5);
}

TEST_F(SceneEffects, FlickerStaysWithinItsBoundsAndNeighboursDiffer) {
    auto lamp = [&](const char* name) -> Light& {
        GameObject& o = test::unwoken_object(rt(), scene, name, {0, 0, 0});
        Light& l = o.add_component<Light>();
        auto& f = o.add_component<Lightflicker>();
        f.minFlickerIntensity = 1;
        f.maxFlickerIntensity = 3;
        rt().wake_tree(o);
        return l;
    };
    Light& a = lamp("A");
    Light& b = lamp("B");
    step();
    EXPECT_NE(a.get_component<Lightflicker>()->randomintensity,
              b.get_component<Lightflicker>()->randomintensity);
    float lo = 3, hi = 1;
    int differ = 0;
    for (int i = 0; i < 600; ++i) {
        step();
        for (Light* l : {&a, &b}) {
            lo = std::min(lo, l->intensity());
            hi = std::max(hi, l->intensity());
        }
        if (std::abs(a.intensity() - b.intensity()) > 0.01f) ++differ;
    }
    EXPECT_GE(lo, 1);
    EXPECT_LE(hi, 3);
    EXPECT_GT(hi - lo, 0.3f);  // it does flicker
    EXPECT_GT(differ, 300);
}

TEST_F(SceneEffects, NosProbeLogsOnlyWhileTheKeyIsHeld) {
    test::quiet_log(rt());
    rt().create_object("Car").add_component<Nos_Particles>();
    Input& input = *rt().module<Input>();
    step(3);
    EXPECT_EQ(test::count_logged(rt(), "N Pressed"), 0);
    input.press_key("n");
    step(3);
    input.release_key("n");
    step(3);
    EXPECT_EQ(test::count_logged(rt(), "N Pressed"), 3);
}

}  // namespace
}  // namespace sortie
