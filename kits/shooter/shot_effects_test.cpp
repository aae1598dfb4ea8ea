// Tracers and wall marks come from fixed pools: each shows where it was put, fades over the end of
// its life and is hidden after it; a full pool gives its oldest up to the newest.

#include "kits/shooter/shot_effects.h"

#include <gtest/gtest.h>

#include "kits/shooter/shooter_kit.h"
#include "platform/core/math.h"
#include "platform/core/test_support.h"
#include "platform/modules/visuals.h"

namespace sortie {
namespace {

constexpr float kFrame = 1.0f / 60;

struct ShotEffectsTest : ::testing::Test {
    test::TestGame g;
    ShotEffects* fx = nullptr;
    std::vector<GameObject*> marks, tracers;

    void SetUp() override {
        register_shooter_kit_types(g.types);
        register_visual_types(g.types);
        g.rt.add_module<Visuals>();
        GameObject& root = g.rt.create_object("Effects");
        root.set_active(false);
        fx = &root.add_component<ShotEffects>();
        auto& mark_refs = test::field<std::vector<Ref<GameObject>>>(*fx, "marks");
        auto& tracer_refs = test::field<std::vector<Ref<GameObject>>>(*fx, "tracers");
        for (int i = 0; i < 3; ++i)
            marks.push_back(&pooled("Mark" + std::to_string(i), root, Primitive::Quad, mark_refs));
        for (int i = 0; i < 2; ++i)
            tracers.push_back(
                &pooled("Tracer" + std::to_string(i), root, Primitive::Box, tracer_refs));
        test::field<float>(*fx, "markTime") = 4;
        test::field<float>(*fx, "fadeTime") = 1;
        test::field<float>(*fx, "tracerTime") = 0.1f;
        root.set_active(true);
    }
    GameObject& pooled(const std::string& name, GameObject& root, Primitive kind,
                       std::vector<Ref<GameObject>>& into) {
        GameObject& o = g.rt.create_object(name);
        g.rt.set_parent(o.transform(), &root.transform(), false);
        o.add_component<Model>().set_primitive(kind);
        into.emplace_back(&o);
        return o;
    }
    float alpha(const GameObject& o) const {
        return const_cast<GameObject&>(o).get_component<Model>()->color().a;
    }
    void seconds(float s) { g.step(static_cast<int>(s / kFrame + 0.5f), kFrame); }
};

// Hello world: the pool starts hidden; a mark shows at its point, just off the wall, facing out.
TEST_F(ShotEffectsTest, AMarkShowsOnTheWallFacingOut) {
    g.step();
    for (GameObject* m : marks)
        EXPECT_FALSE(m->active_self()) << m->name();
    fx->mark({2, 1, 5}, {0, 0, -1});
    ASSERT_TRUE(marks[0]->active_self());
    const Transform& t = marks[0]->transform();
    EXPECT_NEAR(glm::length(t.position() - Vec3(2, 1, 4.96f)), 0, 1e-4);
    // A quad shows its face towards -z: that face looks out of the wall, along the normal.
    EXPECT_NEAR(glm::dot(t.forward(), Vec3(0, 0, 1)), 1, 1e-4);
    EXPECT_EQ(fx->marks_shown(), 1u);
}

// A full pool never grows: the fourth mark takes the oldest one's place.
TEST_F(ShotEffectsTest, AFullPoolGivesItsOldestMarkToTheNewest) {
    g.step();
    for (int i = 0; i < 4; ++i) {
        fx->mark({static_cast<float>(i), 1, 0}, {0, 1, 0});
        g.step();
    }
    EXPECT_EQ(fx->marks_shown(), 3u);
    EXPECT_NEAR(marks[0]->transform().position().x, 3, 1e-4);
    EXPECT_NEAR(marks[1]->transform().position().x, 1, 1e-4);
    EXPECT_NEAR(marks[2]->transform().position().x, 2, 1e-4);
}

// A mark keeps its colour for the first three seconds, fades over the last one and is gone at
// four; a mark made again in its slot comes back at full colour.
TEST_F(ShotEffectsTest, AMarkFadesOverTheEndOfItsLifeAndIsHidden) {
    g.step();
    fx->mark({0, 1, 0}, {1, 0, 0});
    seconds(2.9f);
    EXPECT_FLOAT_EQ(alpha(*marks[0]), 1);
    seconds(0.6f);
    EXPECT_GT(alpha(*marks[0]), 0.3f);
    EXPECT_LT(alpha(*marks[0]), 0.7f);
    seconds(0.6f);
    EXPECT_FALSE(marks[0]->active_self());
    EXPECT_EQ(fx->marks_shown(), 0u);
    for (int i = 0; i < 3; ++i)
        fx->mark({0, 1, 0}, {1, 0, 0});
    EXPECT_FLOAT_EQ(alpha(*marks[0]), 1);
}

// A tracer runs from a metre past the muzzle to the hit as one thin box, for a moment only; a shot
// shorter than two metres shows its far half.
TEST_F(ShotEffectsTest, ATracerSpansItsShotForAMoment) {
    g.step();
    struct Case {
        float hit_at;  // metres along +z from the muzzle at z = 0
        float centre, length;
    };
    for (Case c : {Case{10, 5.5f, 9}, Case{1.5f, 1.125f, 0.75f}}) {
        SCOPED_TRACE(testing::Message() << "hit at " << c.hit_at);
        fx->tracer({0, 1, 0}, {0, 1, c.hit_at});
        const Transform& t = tracers[0]->transform();
        EXPECT_TRUE(tracers[0]->active_self());
        EXPECT_NEAR(glm::length(t.position() - Vec3(0, 1, c.centre)), 0, 1e-4);
        EXPECT_NEAR(t.local_scale().z, c.length, 1e-4);
        EXPECT_NEAR(glm::dot(t.forward(), Vec3(0, 0, 1)), 1, 1e-4);
        seconds(0.12f);
        EXPECT_FALSE(tracers[0]->active_self());
        fx->tracer({0, 1, 0}, {0, 1, 1});  // the second slot: the first one comes round again
    }
}

// What cannot be drawn is not: a shot of no length, a wall without a facing.
TEST_F(ShotEffectsTest, ShotsOfNoLengthAndWallsWithoutAFacingLeaveNothing) {
    g.step();
    fx->tracer({1, 1, 1}, {1, 1, 1});
    fx->mark({1, 1, 1}, {0, 0, 0});
    fx->mark({1, 1, 1}, {NAN, 0, 0});
    EXPECT_EQ(fx->tracers_shown(), 0u);
    EXPECT_EQ(fx->marks_shown(), 0u);
}

// Enemies draw with the shot effects that are shown: a hidden copy is passed over for a shown
// one, and one that is destroyed is no longer handed out.
TEST_F(ShotEffectsTest, EnemiesAreHandedTheShotEffectsThatAreShown) {
    g.step();
    EXPECT_EQ(ShotEffects::shown(g.rt), fx);

    GameObject& other_root = g.rt.create_object("MoreEffects");
    ShotEffects& other = other_root.add_component<ShotEffects>();
    g.step();
    EXPECT_EQ(ShotEffects::shown(g.rt), fx) << "the first to wake comes first";

    fx->game_object().set_active(false);
    EXPECT_EQ(ShotEffects::shown(g.rt), &other);

    g.rt.destroy(other_root);
    g.step();
    EXPECT_EQ(ShotEffects::shown(g.rt), nullptr) << "the first is hidden, the other gone";

    fx->game_object().set_active(true);
    EXPECT_EQ(ShotEffects::shown(g.rt), fx);
}

}  // namespace
}  // namespace sortie
