/*
 * Checks the physics module at two levels: the geom shape functions called directly, and the
 * module driven through a small running game. World builds that game, its helpers place objects in
 * it, and steps() advances it by fixed frames. Trigger hooks fired during a step are written by
 * TriggerLog or PairLog into records kept outside the game objects, which the tests read
 * afterwards. The broad phase tests work out the expected answer by running the geom functions
 * over each collider and compare it with what the module reports. Static colliders moved by a test
 * need a step or sync_transforms() before they are queried.
 */
#include "platform/modules/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/test_support.h"
#include "platform/modules/physics_geometry.h"

namespace sortie {
namespace {

// The length of each simulated step, and the base of the worked numbers below: a speed of 6 covers
// 6 / 60 = 0.1 in one frame. Changing it shifts the expected frame numbers, travel distances and
// velocities throughout.
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Serves two purposes: an unlimited reach for ray casts, and the starting value when a test
// searches for the smallest distance. In the second use a result that is still infinite means
// nothing was hit, which the comparisons read with std::isinf.
constexpr float kInf = std::numeric_limits<float>::infinity();

// What one object's behaviours heard, kept outside the object so it can be read after the
// object is gone.
struct Heard {
    struct Event {
        std::uint64_t frame;
        std::string what;
    };
    // Kept in the order the hooks arrived, update marks included, so a test can check both which
    // frame a hook came in and whether it came before that frame's update().
    std::vector<Event> events;

    // The hooks only, without the update marks.
    std::vector<std::string> hooks() const {
        // Builds a new list on each call, so a result taken before further steps does not grow
        // with the log. Tests that look at a list more than once keep a copy first, because two
        // calls give two separate vectors and their iterators must not be mixed.
        std::vector<std::string> out;
        for (const Event& e : events)
            if (e.what != "update") out.push_back(e.what);
        return out;
    }
    // The hooks without the stays.
    std::vector<std::string> edges() const {
        // rfind with position 0 can only match at the very start, which makes it a prefix test:
        // "stay Ball" gives 0 and is dropped, while "enter Ball" gives npos and is kept. Use this
        // where the number of stays depends on how many steps ran.
        std::vector<std::string> out;
        for (const std::string& h : hooks())
            if (h.rfind("stay", 0) != 0) out.push_back(h);
        return out;
    }
};

// Notes every trigger hook, with the frame it came in, plus a mark per update().
class TriggerLog : public Behaviour {
public:
    // Not owned, and followed without a null check by note(). It has to be set straight after the
    // component is added, before any step, and the record must outlive the game, since unloading a
    // scene can still send exits.
    Heard* heard = nullptr;

    void on_trigger_enter(Collider& c) override { note("enter " + c.game_object().name()); }
    void on_trigger_stay(Collider& c) override { note("stay " + c.game_object().name()); }
    void on_trigger_exit(Collider& c) override { note("exit " + c.game_object().name()); }
    void update() override { note("update"); }

private:
    void note(std::string what) {
        // The frame number is read at the moment of the hook, so an event told outside a step
        // carries whatever frame the runtime last reached.
        heard->events.push_back({runtime().time().frame, std::move(what)});
    }
};

// A small checkpoint-like fixture: what a game's trigger handler may do in the middle of the pass.
class Checkpoint : public Behaviour {
public:
    enum Mode { Destroy, DestroyNow, DisableOther, Fail };
    Mode mode = Destroy;
    // Read only in DisableOther mode and not checked for null there, so that mode needs it set
    // before the first step.
    Collider* other = nullptr;
    void on_trigger_enter(Collider&) override {
        switch (mode) {
            case Destroy:
                runtime().destroy(game_object());
                break;
            case DestroyNow:
                runtime().destroy_immediate(game_object());
                break;
            case DisableOther:
                other->set_enabled(false);
                break;
            case Fail:
                // Thrown out of the hook on purpose. The test that uses it expects the trigger
                // pass to carry on with the remaining hooks and the message to turn up in the
                // runtime's log.
                throw std::runtime_error("checkpoint broke");
        }
    }
};

// A tiny game with the physics module, and builders for its pieces.
struct World {
    // The order matters: component types are registered first, then the runtime is built with a
    // pointer to that registry, then the physics module is added, and last comes one step. Because
    // of that step the frame counter has already moved when a test begins, so tests read the
    // current frame and count from there.
    World() {
        register_physics_types(types);
        types.add<TriggerLog>("TriggerLog");
        types.add<Checkpoint>("Checkpoint");
        RuntimeOptions o;
        o.types = &types;
        rt = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt);
        physics = &rt->add_module<Physics>();
        rt->step(kFrame);  // frame time for the capsule's velocity
    }

    GameObject& object(const std::string& name, Vec3 position) {
        GameObject& g = rt->create_object(name);
        g.transform().set_position(position);
        return g;
    }
    // The size is the full edge length, unlike make_box, which takes half of it. A box of size 1
    // centred at x = 4 therefore has its near face at 3.5. The trigger flag is set after the
    // component joins the world, so this helper also relies on the setters updating a live
    // collider.
    BoxCollider& box(const std::string& name, Vec3 position, Vec3 size, bool trigger = false) {
        auto& c = object(name, position).add_component<BoxCollider>();
        c.set_size(size);
        c.set_trigger(trigger);
        return c;
    }
    SphereCollider& sphere(const std::string& name, Vec3 position, float radius,
                           bool trigger = false) {
        auto& c = object(name, position).add_component<SphereCollider>();
        c.set_radius(radius);
        c.set_trigger(trigger);
        return c;
    }
    // A free-floating sphere body (no gravity).
    RigidBody& body(const std::string& name, Vec3 position, Vec3 velocity, float radius = 0.5f) {
        // The collider goes on before the body, and gravity is switched off before any step can
        // run. A body made here moves only by its velocity and the forces a test adds, which is
        // what lets tests predict its place frame by frame.
        GameObject& g = sphere(name, position, radius).game_object();
        auto& b = g.add_component<RigidBody>();
        b.set_use_gravity(false);
        b.set_velocity(velocity);
        return b;
    }
    // Flat ground whose top is y = 0.
    BoxCollider& ground(float thickness = 1) {
        // The centre is lowered by half the thickness so the top stays at 0 for any value:
        // thickness 0.1 gives a centre at -0.05 and a top at 0. It reaches 50 to each side of the
        // origin, so anything beyond that has no ground under it.
        return box("Ground", {0, -thickness / 2, 0}, {100, thickness, 100});
    }
    // A 2-high, 0.5-radius player capsule standing with its feet at `feet`.
    CharacterController& player(Vec3 feet) {
        GameObject& g = object("Player", feet);
        g.set_tag("Player");
        auto& cc = g.add_component<CharacterController>();
        // Raising the centre by 1, half the height, puts the capsule's lowest point at the
        // object's own position. Tests can then read the height of the feet directly from the
        // transform's y. A test that changes the height must move the centre too, or the feet
        // leave the origin.
        cc.set_center({0, 1, 0});
        return cc;
    }
    Heard& log_on(Component& c) {
        // The record lives in a std::list, whose elements stay where they are as more are added.
        // Both the returned reference and the pointer given to the component depend on that: a
        // vector would move earlier records when it grew and leave them dangling.
        Heard& h = heard.emplace_back();
        c.game_object().add_component<TriggerLog>().heard = &h;
        return h;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            rt->step(kFrame);
    }
    std::string hit_name(Vec3 origin, Vec3 dir, float max = kInf, LayerMask mask = kAllLayers,
                         QueryTriggers q = QueryTriggers::Include) {
        // Turns a miss into the text "none", so a test compares one string and a failure shows
        // which object was hit instead. It would not tell a miss from an object that is itself
        // called "none".
        auto h = physics->raycast(origin, dir, max, mask, q);
        return h ? h->game_object().name() : "none";
    }

    // The order of these members is part of the design. They are destroyed from last to first, so
    // the runtime goes before the type registry it points to and before the records that exits
    // sent during its shutdown are written into. Moving the runtime above either of them would
    // leave it using dead objects as it ends.
    std::list<Heard> heard;
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    // Borrowed from the runtime, which owns the module; valid for as long as rt is.
    Physics* physics = nullptr;
};

// Each TEST_F gets a fresh game and reaches its builders by plain name, as World is a base class.
// Tests that loop over cases in separate games use TEST with a local World instead, so nothing
// left by one case can affect the next.
class PhysicsTest : public ::testing::Test, public World {};

// Compares each axis on its own, so the tolerance bounds the error per component and not the
// length of the difference. A mismatch is recorded and the test goes on.
void expect_near(Vec3 got, Vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// ---- narrow phase -----------------------------------------------------------------------------

TEST(PhysicsGeometry, RayEntersShapesWhereTheyAre) {
    using namespace geom;
    const Shape unit_box = make_box({0, 0, 0}, quat_identity(), {0.5f, 0.5f, 0.5f});
    // A 4-long bar turned upright: rotation, not the unrotated extents, decides the hit.
    const Shape upright_bar = make_box({0, 0, 0}, euler_to_quat({0, 0, 90}), {2, 0.5f, 0.5f});
    // make_round describes a core segment with a radius around it. Equal ends give a sphere; the
    // capsule's core runs from y = -0.5 to 0.5 with radius 0.5, so the whole shape reaches from -1
    // to 1.
    const Shape ball = make_round({0, 0, 0}, {0, 0, 0}, 1);
    const Shape capsule = make_round({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f);
    struct Case {
        const char* name;
        const Shape* shape;
        Vec3 origin;
        Vec3 dir;
        float max;
        float distance;  // < 0: no hit
        Vec3 normal;
    };
    // The cap case shows where the numbers come from. At y = 0.9 the ray passes 0.4 above the
    // cap's centre at 0.5, so it meets the surface at x = -sqrt(0.25 - 0.16) = -0.3, a distance of
    // 4.7 from -5. The normal is (-0.3, 0.4) / 0.5 = (-0.6, 0.8). A ray that starts inside a shape
    // or on its surface heading in gives no hit, which the headroom test further down relies on.
    const Case cases[] = {
        {"box face", &unit_box, {-5, 0, 0}, {1, 0, 0}, kInf, 4.5f, {-1, 0, 0}},
        {"box from above", &unit_box, {0.2f, 3, 0.1f}, {0, -1, 0}, kInf, 2.5f, {0, 1, 0}},
        {"box beside", &unit_box, {-5, 0.6f, 0}, {1, 0, 0}, kInf, -1, {}},
        {"box beyond reach", &unit_box, {-5, 0, 0}, {1, 0, 0}, 4.4f, -1, {}},
        {"box behind", &unit_box, {5, 0, 0}, {1, 0, 0}, kInf, -1, {}},
        {"box from inside", &unit_box, {0, 0, 0}, {1, 0, 0}, kInf, -1, {}},
        {"box from its surface inwards", &unit_box, {-0.5f, 0, 0}, {1, 0, 0}, kInf, -1, {}},
        {"turned bar above its flat extent",
         &upright_bar,
         {-5, 1.5f, 0},
         {1, 0, 0},
         kInf,
         4.5f,
         {-1, 0, 0}},
        {"turned bar beyond its thin side", &upright_bar, {-5, 0, 0.6f}, {1, 0, 0}, kInf, -1, {}},
        {"sphere", &ball, {0, 0, -4}, {0, 0, 1}, kInf, 3, {0, 0, -1}},
        {"sphere grazed", &ball, {0, 1.01f, -4}, {0, 0, 1}, kInf, -1, {}},
        {"sphere from inside", &ball, {0, 0.5f, 0}, {0, 0, 1}, kInf, -1, {}},
        {"capsule side", &capsule, {-5, 0, 0}, {1, 0, 0}, kInf, 4.5f, {-1, 0, 0}},
        {"capsule cap", &capsule, {-5, 0.9f, 0}, {1, 0, 0}, kInf, 4.7f, {-0.6f, 0.8f, 0}},
        {"capsule above", &capsule, {-5, 1.01f, 0}, {1, 0, 0}, kInf, -1, {}},
        {"capsule end on", &capsule, {0, -5, 0}, {0, 1, 0}, kInf, 4, {0, -1, 0}},
        {"capsule from its bottom point up", &capsule, {0, -1, 0}, {0, 1, 0}, kInf, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = ray_cast(*c.shape, c.origin, glm::normalize(c.dir), c.max);
        // A negative distance in the table stands for a miss. It has to be handled before the
        // result is dereferenced, and the normal of such a row is not looked at.
        if (c.distance < 0) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
        expect_near(hit->normal, c.normal);
    }
}

TEST(PhysicsGeometry, PenetrationPushesTheFirstShapeOutTheShortWay) {
    using namespace geom;
    // Half extents again: the top lies at y = 0 and the side edges at x = 10 and x = -10, which
    // the rows below are measured from.
    const Shape floor = make_box({0, -0.5f, 0}, quat_identity(), {10, 0.5f, 10});
    struct Case {
        const char* name;
        Shape a;
        const Shape* b;
        bool touching;
        Vec3 normal;
        float depth;
    };
    const Shape ball_on_floor = make_round({1, 0.4f, 2}, {1, 0.4f, 2}, 0.5f);
    // The normal points the way the first shape must move, so swapping the floor and the ball
    // turns it from up to down. For the box edge, the capsule's lowest core point (10.24, 0.32) is
    // offset (0.24, 0.32) from the edge at (10, 0): a distance of 0.4, a normal of (0.6, 0.8) and
    // a depth of 0.5 - 0.4 = 0.1.
    const Case cases[] = {
        {"sphere sunk into a floor", ball_on_floor, &floor, true, {0, 1, 0}, 0.1f},
        {"sphere just above it",
         make_round({1, 0.6f, 2}, {1, 0.6f, 2}, 0.5f),
         &floor,
         false,
         {},
         0},
        // Up until its lowest point (now at -0.7) clears the top.
        {"capsule core through the floor",
         make_round({0, -0.2f, 0}, {0, 0.3f, 0}, 0.5f),
         &floor,
         true,
         {0, 1, 0},
         0.7f},
        {"capsule over a box edge",
         make_round({10.24f, 0.32f, 0}, {10.24f, 2, 0}, 0.5f),
         &floor,
         true,
         {0.6f, 0.8f, 0},
         0.1f},
        {"floor under a sphere", floor, &ball_on_floor, true, {0, -1, 0}, 0.1f},
        {"box resting on the floor",
         make_box({3, 0.45f, 0}, quat_identity(), {0.5f, 0.5f, 0.5f}),
         &floor,
         true,
         {0, 1, 0},
         0.05f},
        {"spheres apart", make_round({0, 0, 0}, {0, 0, 0}, 1), &ball_on_floor, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = penetration(c.a, *c.b);
        // Rows that expect no contact are recognised by a zero depth together with a zero normal,
        // so a row for a real contact must give at least one of them.
        if (c.depth == 0 && c.normal == Vec3(0)) {
            EXPECT_FALSE(got.has_value());
            EXPECT_FALSE(overlap(c.a, *c.b) && c.touching);
            continue;
        }
        ASSERT_TRUE(got.has_value());
        expect_near(got->normal, c.normal, 1e-3f);
        if (c.depth > 0) {
            EXPECT_NEAR(got->depth, c.depth, 1e-4f);
        }
        EXPECT_TRUE(overlap(c.a, *c.b));
    }
}

// The capsule-box test looks only at the box edges that can still be nearest; whichever edge or
// face is nearest, the contact must start exactly where a dense walk along the capsule's core
// finds the box within its radius.
TEST(PhysicsGeometry, CapsuleMeetsATurnedBoxAtItsNearestEdgeOrFace) {
    using namespace geom;
    // A fixed seed repeats the same rounds on each run with the same standard library, so the
    // round number in a failure's trace is enough to find the case again.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1, 1);
    auto random_vec = [&](float scale) { return Vec3(unit(rng), unit(rng), unit(rng)) * scale; };
    // An independent measure of the gap between a core segment and a box. The longest core is 3 *
    // sqrt(3), about 5.2, so samples lie at most 0.0013 apart and the best one is within about
    // 0.00065 of the true nearest point. That error stays under the 0.002 tolerance used for the
    // depth.
    auto sampled_distance = [](const Shape& box, Vec3 a, Vec3 b) {
        float best = kInf;
        constexpr int kSamples = 4000;
        for (int i = 0; i <= kSamples; ++i) {
            const Vec3 p = a + (b - a) * (float(i) / kSamples);
            best = std::min(best, glm::length(p - closest_on_box(box, p)));
        }
        return best;
    };
    int apart = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // The added 0.1 keeps each half extent clear of zero, so no box is flat. The sizes run
        // from 0.1 to 2.1.
        const Vec3 half = glm::abs(random_vec(2)) + Vec3(0.1f);
        const Shape box = make_box(random_vec(20), euler_to_quat(random_vec(180)), half);
        // Core ends around the box, some beside a face, some past an edge or a corner.
        const Vec3 a = box.center + random_vec(4);
        const Vec3 b = a + random_vec(3);
        const float d = sampled_distance(box, a, b);
        // The limit also keeps the smaller test radius positive: with d at least 0.05, d - 0.02 is
        // never below 0.03.
        if (d < 0.05f) continue;  // through or grazing the box: another path answers
        ++apart;
        const float tolerance = 2e-3f;
        // The contact is bracketed from both sides. A radius 0.02 short of the gap must find
        // nothing, and one 0.02 beyond it must report a depth of 0.02. Missing the nearest edge
        // would make the gap look too wide and fail the second half.
        EXPECT_FALSE(penetration(make_round(a, b, d - 0.02f), box).has_value());
        EXPECT_FALSE(overlap(make_round(a, b, d - 0.02f), box));
        const auto c = penetration(make_round(a, b, d + 0.02f), box);
        ASSERT_TRUE(c.has_value());
        EXPECT_NEAR(c->depth, 0.02f, tolerance);
        EXPECT_TRUE(overlap(make_round(a, b, d + 0.02f), box));
    }
    EXPECT_GT(apart, 150);  // the cases mostly test the edge search, not the crossing path
}

// ---- queries ----------------------------------------------------------------------------------

TEST_F(PhysicsTest, RaycastFindsTheNearestColliderWhateverTheOrderTheyWereMadeIn) {
    box("Far", {10, 0, 0}, {1, 1, 1});
    box("Near", {4, 0, 0}, {1, 1, 1});
    box("Middle", {7, 0, 0}, {1, 1, 1});
    // The direction has length 2 on purpose. The distance must still come back as 3.5 in world
    // units, the near face of a unit box centred at 4, and not as the 1.75 multiples of the
    // direction given.
    auto hit = physics->raycast({0, 0, 0}, {2, 0, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->game_object().name(), "Near");
    EXPECT_NEAR(hit->distance, 3.5f, 1e-5f);
    expect_near(hit->point, {3.5f, 0, 0});
    expect_near(hit->normal, {-1, 0, 0});

    std::vector<RaycastHit> all;
    // This overload fills the caller's vector and returns the count, with the hits ordered from
    // near to far whatever order the boxes were made in.
    ASSERT_EQ(physics->raycast_all({0, 0, 0}, {1, 0, 0}, all), 3u);
    EXPECT_EQ(all[0].game_object().name(), "Near");
    EXPECT_EQ(all[1].game_object().name(), "Middle");
    EXPECT_EQ(all[2].game_object().name(), "Far");
    // The near faces lie at 3.5, 6.5 and 9.5, so a reach of 7 takes in two boxes although the
    // second one's far side is beyond it. In the same way a reach of 3.4 stops just before the
    // first.
    EXPECT_EQ(physics->raycast_all({0, 0, 0}, {1, 0, 0}, 7.0f).size(), 2u);
    EXPECT_EQ(hit_name({0, 0, 0}, {1, 0, 0}, 3.4f), "none");
    EXPECT_EQ(hit_name({0, 0, 0}, {-1, 0, 0}), "none");
}

TEST_F(PhysicsTest, RaycastHonoursTheLayerMaskAndTheTriggerSwitch) {
    // The three boxes stand in line so that each filter uncovers the next one: ignoring triggers
    // removes Zone, and taking layer 8 out of the mask then removes Glass. An empty mask leaves
    // nothing to hit.
    box("Zone", {2, 0, 0}, {1, 1, 1}, /*trigger=*/true);
    box("Glass", {4, 0, 0}, {1, 1, 1}).game_object().set_layer(8);
    box("Wall", {7, 0, 0}, {1, 1, 1});
    const Vec3 o(0, 0, 0);
    const Vec3 x(1, 0, 0);
    EXPECT_EQ(hit_name(o, x), "Zone");
    EXPECT_EQ(hit_name(o, x, kInf, kAllLayers, QueryTriggers::Ignore), "Glass");
    EXPECT_EQ(hit_name(o, x, kInf, ~layer_bit(8), QueryTriggers::Ignore), "Wall");
    EXPECT_EQ(hit_name(o, x, kInf, layer_bit(8)), "Glass");
    EXPECT_EQ(hit_name(o, x, kInf, 0), "none");
    EXPECT_EQ(physics->raycast_all(o, x, kInf, kAllLayers, QueryTriggers::Ignore).size(), 2u);
}

TEST_F(PhysicsTest, RaycastRefusesDegenerateInputs) {
    box("Wall", {4, 0, 0}, {1, 1, 1});
    struct Case {
        const char* name;
        Vec3 origin;
        Vec3 dir;
        float max;
    };
    // Each row spoils one input and leaves the others valid, with a wall in the ray's path so that
    // a hit would be possible. The tiny direction is finite and not zero, but its squared length
    // of 1e-40 is below the smallest normal float, so it cannot be normalised reliably.
    const Case cases[] = {
        {"zero direction", {0, 0, 0}, {0, 0, 0}, kInf},
        {"tiny direction", {0, 0, 0}, {1e-20f, 0, 0}, kInf},
        {"NaN direction", {0, 0, 0}, {kNaN, 0, 0}, kInf},
        {"infinite direction", {0, 0, 0}, {kInf, 0, 0}, kInf},
        {"NaN origin", {kNaN, 0, 0}, {1, 0, 0}, kInf},
        {"infinite origin", {-kInf, 0, 0}, {1, 0, 0}, kInf},
        {"zero distance", {0, 0, 0}, {1, 0, 0}, 0},
        {"negative distance", {0, 0, 0}, {1, 0, 0}, -5},
        {"NaN distance", {0, 0, 0}, {1, 0, 0}, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(physics->raycast(c.origin, c.dir, c.max).has_value());
        EXPECT_TRUE(physics->raycast_all(c.origin, c.dir, c.max).empty());
    }
    EXPECT_TRUE(physics->overlap_sphere({4, 0, 0}, -1).empty());
    EXPECT_TRUE(physics->overlap_sphere({4, 0, 0}, kNaN).empty());
    EXPECT_TRUE(physics->overlap_sphere({kNaN, 0, 0}, 1).empty());
    // A radius of zero is valid, unlike a negative one: it asks which colliders contain the point,
    // and (4, 0, 0) is the wall's centre.
    EXPECT_EQ(physics->overlap_sphere({4, 0, 0}, 0).size(), 1u);
}

// The headroom check of a crouching player: a ray up from the feet, inside its own capsule.
TEST_F(PhysicsTest, RayFromInsideACapsuleLooksPastIt) {
    GameObject& player = object("Player", {0, 0, 0});
    auto& cc = player.add_component<CharacterController>();
    cc.set_center({0, 1, 0});
    // The capsule spans y = 0 to 2, so this ray starts on its lowest point and the next one at its
    // middle, and neither may report the player. The reach of 2.2 passes the top of the capsule by
    // 0.2.
    EXPECT_EQ(hit_name({0, 0, 0}, {0, 1, 0}, 2.2f), "none");
    EXPECT_EQ(hit_name({0, 1, 0}, {0, 1, 0}, 2.2f), "none");
    box("Ceiling", {0, 2.5f, 0}, {4, 1, 4});
    auto hit = physics->raycast({0, 0, 0}, {0, 1, 0}, 2.2f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->game_object().name(), "Ceiling");
    // The ceiling is 1 thick around y = 2.5, so its underside is at 2.0. The last check below
    // shows that the capsule is skipped only because the ray started within it: from outside, at x
    // = 3, the same collider is hit.
    EXPECT_NEAR(hit->distance, 2.0f, 1e-5f);
    EXPECT_EQ(hit_name({0, 5, 0}, {0, -1, 0}), "Ceiling");
    EXPECT_EQ(hit_name({3, 1, 0}, {-1, 0, 0}), "Player");
}

TEST_F(PhysicsTest, ShapesFollowScaleRotationAndParents) {
    GameObject& parent = object("Parent", {10, 0, 0});
    parent.transform().set_local_scale({2, 2, 2});
    parent.transform().set_euler_angles({0, 90, 0});
    GameObject& child = rt->create_object("Child");
    child.transform().set_parent(&parent.transform(), false);
    child.transform().set_local_position({1, 0, 0});  // 2 units along the parent's right: -z
    auto& c = child.add_component<BoxCollider>();
    c.set_size({1, 1, 3});  // 6 long along world x once turned and scaled
    c.set_center({0, 0, 0});
    // Lets the module pick up the transforms before the query. The turned child sits at (10, 0,
    // -2) and its box measures 2 by 2 by 6 with the long side along x, so it spans x = 7 to 13 and
    // a ray along z = -2 meets it after 7.
    steps(1);
    auto hit = physics->raycast({0, 0, -2}, {1, 0, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, 7.0f, 1e-4f);
    const Bounds b = c.bounds();
    expect_near(b.min, {7, -1, -3});
    expect_near(b.max, {13, 1, -1});

    // Moving the parent moves the collider for the next step's queries.
    parent.transform().set_position({20, 0, 0});
    steps(1);
    hit = physics->raycast({0, 0, -2}, {1, 0, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, 17.0f, 1e-4f);
}

TEST_F(PhysicsTest, OverlapSphereFindsWhatTouchesIt) {
    box("Crate", {3, 0, 0}, {2, 2, 2});           // face at x = 2
    sphere("Ball", {0, 0, 2.9f}, 1);              // surface at z = 1.9
    box("Zone", {-2.5f, 0, 0}, {1, 1, 1}, true);  // face at x = -2
    box("Far", {0, 0, -5}, {1, 1, 1}).game_object().set_layer(3);
    auto& pole = object("Pole", {0, 0, -2.4f}).add_component<CapsuleCollider>();
    pole.set_direction(CapsuleDirection::X);  // surface at z = -1.9
    // The result is sorted by name, so the checks do not depend on the order in which
    // overlap_sphere lists its finds.
    auto names = [&](float r, LayerMask m, QueryTriggers q) {
        std::vector<std::string> out;
        for (Collider* c : physics->overlap_sphere({0, 0, 0}, r, m, q))
            out.push_back(c->game_object().name());
        std::sort(out.begin(), out.end());
        return out;
    };
    using V = std::vector<std::string>;
    // The nearest surfaces lie 1.9 from the origin, so 1.8 touches nothing, while 2.05 also takes
    // in the faces at 2. The Far box begins at z = -4.5 and appears only with a radius of 5.
    EXPECT_EQ(names(1.8f, kAllLayers, QueryTriggers::Include), V{});
    EXPECT_EQ(names(2.05f, kAllLayers, QueryTriggers::Include),
              (V{"Ball", "Crate", "Pole", "Zone"}));
    EXPECT_EQ(names(2.05f, kAllLayers, QueryTriggers::Ignore), (V{"Ball", "Crate", "Pole"}));
    EXPECT_EQ(names(5, kAllLayers, QueryTriggers::Ignore), (V{"Ball", "Crate", "Far", "Pole"}));
    EXPECT_EQ(names(5, layer_bit(3), QueryTriggers::Include), V{"Far"});
}

TEST_F(PhysicsTest, DisabledHiddenAndDestroyedCollidersLeaveTheWorld) {
    auto& a = box("A", {2, 0, 0}, {1, 1, 1});
    auto& b = box("B", {4, 0, 0}, {1, 1, 1});
    auto& c = box("C", {6, 0, 0}, {1, 1, 1});
    box("D", {8, 0, 0}, {1, 1, 1});
    const Vec3 o(0, 0, 0);
    const Vec3 x(1, 0, 0);
    // Switching a collider off or hiding its object must show in the very next query, without a
    // step between. Destroying an object is deferred, which is why only that part of the test runs
    // a step before it looks.
    a.set_enabled(false);
    EXPECT_EQ(hit_name(o, x), "B");
    b.game_object().set_active(false);
    EXPECT_EQ(hit_name(o, x), "C");
    rt->destroy(c.game_object());
    steps(1);
    EXPECT_EQ(hit_name(o, x), "D");
    EXPECT_EQ(physics->collider_count(), 1u);
    a.set_enabled(true);
    b.game_object().set_active(true);
    EXPECT_EQ(hit_name(o, x), "A");
    // A, B and D: the two that were switched back on count again at once, and the destroyed C does
    // not return.
    EXPECT_EQ(physics->collider_count(), 3u);
}

// The module may come after the scene: what is shown then joins it, bodies with their colliders.
TEST(PhysicsModule, CollidersShownBeforeTheModuleJoinIt) {
    Heard heard;  // outlives the game, whose unloading still tells the exits
    TypeRegistry types;
    register_physics_types(types);
    types.add<TriggerLog>("TriggerLog");
    RuntimeOptions o;
    o.types = &types;
    Runtime rt(std::move(o));
    GameObject& wall = rt.create_object("Wall");
    wall.transform().set_position({4, 0, 0});
    wall.add_component<BoxCollider>();
    GameObject& hidden = rt.create_object("Hidden");
    hidden.transform().set_position({2, 0, 0});
    hidden.add_component<BoxCollider>();
    hidden.set_active(false);
    GameObject& zone = rt.create_object("Zone");
    zone.add_component<BoxCollider>().set_trigger(true);
    zone.add_component<TriggerLog>().heard = &heard;
    GameObject& ball = rt.create_object("Ball");
    ball.add_component<SphereCollider>();
    ball.add_component<RigidBody>().set_use_gravity(false);
    // This step runs without a physics module, so no overlap is noticed yet although Ball sits
    // inside Zone. The step after the module is added must therefore report an enter and not a
    // stay.
    rt.step(kFrame);

    Physics& physics = rt.add_module<Physics>();
    // Wall, Zone and Ball; the object hidden before the module came is left out. It stands at x =
    // 2, in front of Wall, so the ray below would hit it first had it joined. The ray itself
    // starts inside Ball, which is skipped.
    EXPECT_EQ(physics.collider_count(), 3u);
    auto hit = physics.raycast({0, 0, 0}, {1, 0, 0}, kInf, kAllLayers, QueryTriggers::Ignore);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->game_object().name(), "Wall");
    EXPECT_NE(ball.get_component<Collider>()->attached_rigid_body(), nullptr);
    rt.step(kFrame);
    EXPECT_EQ(heard.hooks(), std::vector<std::string>{"enter Ball"});
}

// The broad phase must never change an answer: compare it with testing every collider, on a
// random town with rotated, scaled, parented, big and moved pieces.
TEST_F(PhysicsTest, BroadPhaseAgreesWithTestingEveryCollider) {
    std::mt19937 rng(7);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    std::vector<Collider*> all;
    GameObject& block = object("Block", {5, 0, -3});
    block.transform().set_euler_angles({0, 30, 0});
    // The scale differs per axis and the block is turned as well, so the pieces under it, every
    // seventh one, test bounds that a plain offset and size would get wrong.
    block.transform().set_local_scale({1.5f, 1, 0.5f});
    for (int i = 0; i < 400; ++i) {
        GameObject& g = rt->create_object("Piece");
        if (i % 7 == 0) g.transform().set_parent(&block.transform(), false);
        g.transform().set_local_position({uni(-100, 100), uni(-2, 10), uni(-100, 100)});
        g.transform().set_local_euler_angles({i % 3 == 0 ? uni(0, 360) : 0, uni(0, 360), 0});
        g.set_layer(i % 4);
        Collider* c = nullptr;
        // The last digit of the index picks the shape: 0 to 6 a box, 7 and 8 a sphere, 9 a
        // capsule. For the capsules i % 3 runs through 0, 1 and 2 as i goes 9, 19, 29, so all
        // three directions occur.
        const int kind = i % 10;
        if (kind < 7) {
            auto& bx = g.add_component<BoxCollider>();
            bx.set_size({uni(0.5f, 8), uni(0.5f, 12), uni(0.5f, 8)});
            c = &bx;
        } else if (kind < 9) {
            auto& s = g.add_component<SphereCollider>();
            s.set_radius(uni(0.2f, 3));
            c = &s;
        } else {
            auto& cap = g.add_component<CapsuleCollider>();
            cap.set_radius(uni(0.2f, 1.5f));
            cap.set_height(uni(0.5f, 6));
            cap.set_direction(static_cast<CapsuleDirection>(i % 3));
            c = &cap;
        }
        c->set_center({uni(-1, 1), uni(-1, 1), uni(-1, 1)});
        c->set_trigger(i % 5 == 0);
        all.push_back(c);
    }
    all.push_back(&box("Ground", {0, -3, 0}, {300, 1, 300}));
    all.push_back(&box("LongWall", {0, 2, 40}, {200, 5, 1}));

    // Sends random rays and probe spheres, works out the right answer by testing each collider's
    // world shape, then asks the module the same question. Layer and trigger filters are applied
    // by hand in the reference, so the module's filtering is checked along with its search.
    auto check = [&](int rays) {
        for (int r = 0; r < rays; ++r) {
            Vec3 o(uni(-120, 120), uni(-4, 15), uni(-120, 120));
            Vec3 d(uni(-1, 1), uni(-1, 1), uni(-1, 1));
            // Rays exactly along an axis hardly ever come out of random draws, yet their zero
            // components are a special case for a search that walks through cells. One ray in ten
            // goes straight up or down and another one in ten along x, in either direction.
            if (r % 10 == 0) d = {0, r % 20 == 0 ? -1.0f : 1.0f, 0};
            if (r % 10 == 1) d = {r % 4 == 1 ? 1.0f : -1.0f, 0, 0};
            if (glm::length(d) < 1e-3f) d = {0, 0, 1};
            d = glm::normalize(d);
            const float maxes[] = {kInf, 5, 50, 300};
            const float max = maxes[r % 4];
            const LayerMask mask = (r % 3 == 0) ? kAllLayers : (layer_bit(r % 4) | layer_bit(1));
            const auto q = (r % 2) ? QueryTriggers::Include : QueryTriggers::Ignore;
            float want = kInf;
            std::vector<Collider*> want_overlap;
            const float probe_r = uni(0, 6);
            const geom::Shape probe = geom::make_round(o, o, probe_r);
            for (Collider* c : all) {
                if (!(layer_bit(c->layer()) & mask)) continue;
                if (c->is_trigger() && q == QueryTriggers::Ignore) continue;
                geom::Shape s;
                c->world_shape(s);
                if (auto h = geom::ray_cast(s, o, d, max)) want = std::min(want, h->distance);
                if (geom::overlap(probe, s)) want_overlap.push_back(c);
            }
            auto got = physics->raycast(o, d, max, mask, q);
            SCOPED_TRACE(r);  // the ray's number
            if (std::isinf(want)) {
                EXPECT_FALSE(got.has_value());
            } else {
                ASSERT_TRUE(got.has_value());
                // Only the distance is compared and not the collider, because two pieces may be
                // met at the same distance and either is then a right answer.
                EXPECT_NEAR(got->distance, want, 1e-4f);
            }
            auto got_overlap = physics->overlap_sphere(o, probe_r, mask, q);
            // Both lists are put in address order first, so the check is about which colliders
            // were found and how often: a collider reported twice would fail it as surely as a
            // missing one.
            std::sort(got_overlap.begin(), got_overlap.end());
            std::sort(want_overlap.begin(), want_overlap.end());
            EXPECT_EQ(got_overlap, want_overlap);
        }
    };
    steps(1);
    check(1500);
    // Move a third of the town by code (and the parent of some); the next step re-files them.
    for (std::size_t i = 0; i < all.size(); i += 3)
        all[i]->transform().set_position({uni(-100, 100), uni(-2, 10), uni(-100, 100)});
    block.transform().set_euler_angles({0, 75, 0});
    steps(1);
    check(1500);
}

// Queries clip to the area the colliders have covered so far; one put far beyond it is found
// there, whether it waits for the step (static) or follows its body at once (moving).
TEST(PhysicsBroadPhase, AColliderMovedBeyondTheCoveredAreaIsFoundThere) {
    struct Case {
        const char* name;
        bool kinematic_body;
    };
    for (const Case& c : {Case{"static, re-placed by sync_transforms", false},
                          Case{"riding a kinematic body", true}}) {
        SCOPED_TRACE(c.name);
        World w;
        w.ground();
        SphereCollider& s = w.sphere("Far", {0, 5, 0}, 0.5f);
        if (c.kinematic_body) s.game_object().add_component<RigidBody>().set_kinematic(true);
        w.steps(1);
        EXPECT_EQ(w.hit_name({0, 10, 0}, {0, -1, 0}), "Far");
        s.transform().set_position({400, 5, -300});
        // A static collider needs this call, or a step, before queries look for it in its new
        // place. The kinematic case leaves it out on purpose, as a collider with a body has to be
        // found straight after its transform changes.
        if (!c.kinematic_body) w.physics->sync_transforms();
        EXPECT_EQ(w.hit_name({400, 10, -300}, {0, -1, 0}), "Far");
        EXPECT_EQ(w.hit_name({390, 5, -300}, {1, 0, 0}), "Far");
        EXPECT_EQ(w.physics->overlap_sphere({400, 5, -300}, 0.1f).size(), 1u);
        // The old place has to be given up as well: the ray that found Far there before the move
        // must now go through to the ground. At (400, 5, -300) there is no ground at all, so the
        // hits above can only be Far.
        EXPECT_EQ(w.hit_name({0, 10, 0}, {0, -1, 0}), "Ground");
    }
}

// ---- the broad phase with movers, against testing every pair ---------------------------------

// Notes (hearing object, other collider, hook) for every trigger hook of the step it is in.
class PairLog : public Behaviour {
public:
    // One hook as heard by one object. The defaulted comparison orders by listener, then collider,
    // then hook, with the first two by address; this gives the test both the sorting and the
    // equality it needs. Printing follows both pointers, so they must still be alive when a
    // failure is shown.
    struct Heard {
        const GameObject* by;
        const Collider* other;
        char hook;  // 'n'ter, 's'tay, 'x'it
        auto operator<=>(const Heard&) const = default;
        friend void PrintTo(const Heard& h, std::ostream* os) {
            *os << h.by->name() << " " << h.hook << " " << h.other->game_object().name();
        }
    };
    // Shared by all the listeners of one game, so the order of entries mixes objects. The test
    // clears it before each step and sorts it before comparing.
    std::vector<Heard>* out = nullptr;
    void on_trigger_enter(Collider& c) override { out->push_back({&game_object(), &c, 'n'}); }
    void on_trigger_stay(Collider& c) override { out->push_back({&game_object(), &c, 's'}); }
    void on_trigger_exit(Collider& c) override { out->push_back({&game_object(), &c, 'x'}); }
};

// Random towns of static solids and triggers with kinematic bodies (some carrying a child
// trigger), character capsules and a falling body among them. Between steps the movers walk
// across cells, jump across the town, turn, change size and layer, and are switched off and on.
// After every step the pairs told and the queries answered must be exactly what testing every
// collider against every other finds.
TEST(PhysicsBroadPhase, MoversAgreeWithTestingEveryPair) {
    struct Piece {
        Collider* c;
        const GameObject* rig;  // the object of what it moves with, or nullptr when static
    };
    for (std::uint32_t seed : {3u, 11u, 29u}) {
        SCOPED_TRACE(seed);
        std::vector<PairLog::Heard> heard;  // outlives the game, whose end tells the exits
        World w;
        w.types.add<PairLog>("PairLog");
        std::mt19937 rng(seed);
        auto uni = [&](float a, float b) {
            return std::uniform_real_distribution<float>(a, b)(rng);
        };
        auto spot = [&] { return Vec3(uni(-60, 60), uni(0, 6), uni(-60, 60)); };
        std::vector<Piece> all;
        std::vector<Piece> movers;
        auto listen = [&](GameObject& o) { o.add_component<PairLog>().out = &heard; };
        // Triggers fall on every third piece and boxes on every odd one, so both shapes occur as
        // triggers and as solids. The layers cycle through 0 to 3, the same range the movers later
        // switch between and the queries mask.
        for (int i = 0; i < 150; ++i) {
            const bool trigger = i % 3 == 0;
            const std::string name = "S" + std::to_string(i);
            Collider& c =
                i % 2 ? static_cast<Collider&>(w.box(
                            name, spot(), {uni(0.5f, 9), uni(0.5f, 4), uni(0.5f, 9)}, trigger))
                      : w.sphere(name, spot(), uni(0.3f, 4), trigger);
            c.game_object().set_layer(i % 4);
            listen(c.game_object());
            all.push_back({&c, nullptr});
        }
        for (int i = 0; i < 40; ++i) {
            GameObject& o = w.object("M" + std::to_string(i), spot());
            listen(o);
            // A quarter of the movers are character capsules, without a body; they are their own
            // rig. The others are spheres on kinematic bodies, and those with an index divisible
            // by 3 also carry a trigger box on a child object.
            if (i % 4 == 3) {
                auto& cc = o.add_component<CharacterController>();
                cc.set_radius(uni(0.3f, 1));
                movers.push_back({&cc, &o});
                continue;
            }
            auto& s = o.add_component<SphereCollider>();
            s.set_radius(uni(0.3f, 2));
            s.set_trigger(i % 5 == 0);
            o.add_component<RigidBody>().set_kinematic(true);
            movers.push_back({&s, &o});
            if (i % 3 == 0) {
                GameObject& child = w.rt->create_child("C" + std::to_string(i), &o, o.scene());
                child.transform().set_local_position({uni(-2, 2), 0, uni(-2, 2)});
                auto& b = child.add_component<BoxCollider>();
                b.set_size({uni(0.5f, 3), 1, uni(0.5f, 3)});
                b.set_trigger(true);
                w.rt->wake_tree(child);
                listen(child);
                // The child's collider is listed with the parent as its rig. This is how the
                // reference knows that the sphere and the box move together and must not form a
                // pair, and that the parent also hears of what the child meets.
                movers.push_back({&b, &o});
            }
        }
        GameObject& faller = w.sphere("F", {0, 40, 0}, 1).game_object();
        faller.add_component<RigidBody>();
        listen(faller);
        movers.push_back({faller.get_component<SphereCollider>(), &faller});
        all.insert(all.end(), movers.begin(), movers.end());

        using Key = std::pair<const Collider*, const Collider*>;
        // Puts the two colliders in address order so a pair has one form whichever side it is
        // found from. Without that, looking up last frame's pair in the set could miss it.
        auto key = [](const Collider* a, const Collider* b) {
            return a < b ? Key{a, b} : Key{b, a};
        };
        auto shape = [](const Collider& c) {
            geom::Shape s;
            c.world_shape(s);
            return s;
        };
        // Every overlapping pair of a trigger and something moving on the other side, not
        // moving together.
        auto overlapping = [&] {
            // Computes the expected pairs from scratch by testing each pair once. It has to run
            // after the step, so that the shapes are those the movers ended the frame with.
            std::set<Key> out;
            for (std::size_t i = 0; i < all.size(); ++i)
                for (std::size_t j = i + 1; j < all.size(); ++j) {
                    const Piece& a = all[i];
                    const Piece& b = all[j];
                    if (!a.c->is_active_and_enabled() || !b.c->is_active_and_enabled()) continue;
                    // A character capsule counts as solid here whatever its trigger flag says, so
                    // it never takes the trigger's part in a pair.
                    const bool at = a.c->is_trigger() && !dynamic_cast<CharacterController*>(a.c);
                    const bool bt = b.c->is_trigger() && !dynamic_cast<CharacterController*>(b.c);
                    // One side must be a trigger and the other must move. A moving trigger over a
                    // static solid is therefore no pair, since the solid neither moves nor is a
                    // trigger, while a moving trigger over a static trigger is one.
                    if (!(at && b.rig) && !(bt && a.rig)) continue;
                    if (a.rig && a.rig == b.rig) continue;
                    if (geom::overlap(shape(*a.c), shape(*b.c))) out.insert(key(a.c, b.c));
                }
            return out;
        };
        // A collider's own object hears its pairs, and so does the object with the body it rides
        // on when that is a different one. A box on a child thus gives two entries for each thing
        // it meets.
        auto hearers = [&](const Piece& p) {
            std::vector<const GameObject*> out{&p.c->game_object()};
            if (p.rig && p.rig != &p.c->game_object() && !dynamic_cast<CharacterController*>(p.c))
                out.push_back(p.rig);
            return out;
        };
        auto piece = [&](const Collider* c) {
            // Followed without checking for the end, which holds because the colliders asked about
            // come from pairs built out of this same list.
            return *std::find_if(all.begin(), all.end(), [&](const Piece& p) { return p.c == c; });
        };

        std::set<Key> before;
        std::set<const Collider*> switched;  // off and on again since the last step
        for (int frame = 0; frame < 60; ++frame) {
            SCOPED_TRACE(frame);
            switched.clear();
            for (std::size_t i = 0; i < movers.size(); ++i) {
                Collider& c = *movers[i].c;
                // The transform belongs to the rig, so a draw for a child's box moves its parent
                // and the sphere with it. A body with a child can be moved twice in one frame. The
                // cast is needed because the rig is stored as const for comparing with listeners.
                Transform& t = const_cast<GameObject*>(movers[i].rig)->transform();
                // The falling body is left to the simulation; placing it by hand would interfere
                // with the motion it is there to test.
                if (&c.game_object() == &faller) continue;
                // Ten equal chances: 0 to 3 walk, 4 jumps, 5 turns, 6 resizes, 7 switches off or
                // on, 8 changes layer, and 9 does nothing, so that some movers stay where they are
                // for a frame.
                const int what = static_cast<int>(rng() % 10);
                if (what < 4) {  // a walk, often across a cell's edge
                    t.set_position(t.position() + Vec3(uni(-3, 3), 0, uni(-3, 3)));
                } else if (what == 4) {  // a jump across the town
                    t.set_position(spot());
                } else if (what == 5) {
                    t.set_euler_angles({0, uni(0, 360), 0});
                } else if (what == 6) {
                    if (auto* s = dynamic_cast<SphereCollider*>(&c)) s->set_radius(uni(0.2f, 5));
                    if (auto* b = dynamic_cast<BoxCollider*>(&c))
                        b->set_size({uni(0.5f, 8), 1, uni(0.5f, 8)});
                    if (auto* k = dynamic_cast<CharacterController*>(&c))
                        k->set_radius(uni(0.2f, 2));
                } else if (what == 7) {
                    c.set_enabled(!c.enabled());
                    if (c.enabled()) switched.insert(&c);
                } else if (what == 8) {
                    c.game_object().set_layer(static_cast<int>(rng() % 4));
                }
            }
            // Switching a collider off ends its pairs at once, so exits may already have been
            // written since the last step. They are dropped here, and the expected list below
            // leaves out pairs with a side that is no longer active.
            heard.clear();
            w.rt->step(kFrame);
            const std::set<Key> now = overlapping();
            std::vector<PairLog::Heard> want;
            for (const Key& k : now) {
                // A pair is told either as an enter or as a stay in a frame and not as both: it is
                // new when it was absent after the last step or when one side was switched back on
                // since.
                const bool fresh =
                    !before.count(k) || switched.count(k.first) || switched.count(k.second);
                const char hook = fresh ? 'n' : 's';
                for (const GameObject* o : hearers(piece(k.first)))
                    want.push_back({o, k.second, hook});
                for (const GameObject* o : hearers(piece(k.second)))
                    want.push_back({o, k.first, hook});
            }
            for (const Key& k : before) {
                if (now.count(k) || !k.first->is_active_and_enabled() ||
                    !k.second->is_active_and_enabled())
                    continue;
                if (switched.count(k.first) || switched.count(k.second)) continue;
                for (const GameObject* o : hearers(piece(k.first)))
                    want.push_back({o, k.second, 'x'});
                for (const GameObject* o : hearers(piece(k.second)))
                    want.push_back({o, k.first, 'x'});
            }
            std::sort(want.begin(), want.end());
            std::sort(heard.begin(), heard.end());
            // Stops the test at the first frame that differs, as the next frame's expected hooks
            // are built on this frame's pairs.
            ASSERT_EQ(heard, want);
            before = now;

            // Queries see every collider where it is now (nothing static moved since the step).
            for (int q = 0; q < 40; ++q) {
                const Vec3 o = spot();
                Vec3 d(uni(-1, 1), uni(-0.3f, 0.3f), uni(-1, 1));
                if (glm::length(d) < 1e-3f) d = {1, 0, 0};
                d = glm::normalize(d);
                // The choice covers the whole right side: odd queries look at all layers, even
                // ones at two bits. For even q, q % 4 is 0 or 2, so the mask is layers 0 and 2
                // together or layer 2 alone.
                const LayerMask mask = q % 2 ? kAllLayers : layer_bit(q % 4) | layer_bit(2);
                const auto trig = q % 3 ? QueryTriggers::Include : QueryTriggers::Ignore;
                const float radius = uni(0, 6);
                const geom::Shape probe = geom::make_round(o, o, radius);
                float want_hit = kInf;
                const Collider* want_first = nullptr;
                std::vector<Collider*> want_near;
                for (const Piece& p : all) {
                    if (!p.c->is_active_and_enabled() || !(layer_bit(p.c->layer()) & mask))
                        continue;
                    // The same rule as for pairs: a query that ignores triggers still has to find
                    // character capsules.
                    const bool t = p.c->is_trigger() && !dynamic_cast<CharacterController*>(p.c);
                    if (t && trig == QueryTriggers::Ignore) continue;
                    const geom::Shape s = shape(*p.c);
                    if (auto h = geom::ray_cast(s, o, d, 80); h && h->distance < want_hit) {
                        want_hit = h->distance;
                        want_first = p.c;
                    }
                    if (geom::overlap(probe, s)) want_near.push_back(p.c);
                }
                SCOPED_TRACE(q);
                const auto hit = w.physics->raycast(o, d, 80, mask, trig);
                if (std::isinf(want_hit)) {
                    EXPECT_FALSE(hit.has_value());
                } else {
                    ASSERT_TRUE(hit.has_value());
                    // The same collider, or one as near; a grazing hit on a far sphere may move by
                    // a millimetre with the rounding of the direction.
                    EXPECT_TRUE(hit->collider == want_first ||
                                std::fabs(hit->distance - want_hit) < 1e-4f)
                        << hit->game_object().name() << " " << want_first->game_object().name();
                    EXPECT_NEAR(hit->distance, want_hit, 1e-2f);
                }
                auto got_near = w.physics->overlap_sphere(o, radius, mask, trig);
                std::sort(got_near.begin(), got_near.end());
                std::sort(want_near.begin(), want_near.end());
                EXPECT_EQ(got_near, want_near);
            }
        }
    }
}

TEST_F(PhysicsTest, SceneFieldsGoThroughTheSettersSoTheWorldUpdates) {
    struct Case {
        const char* cls;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"BoxCollider", {"center", "isTrigger", "size", "enabled"}},
        {"SphereCollider", {"center", "isTrigger", "radius"}},
        {"CapsuleCollider", {"center", "isTrigger", "radius", "height", "direction"}},
        {"CharacterController", {"center", "height", "radius", "stepOffset", "slopeLimit"}},
        {"RigidBody", {"velocity", "useGravity", "kinematic", "mass", "drag"}},
    };
    for (const Case& c : cases) {
        const ClassInfo* info = types.find(c.cls);
        ASSERT_NE(info, nullptr) << c.cls;
        EXPECT_TRUE(info->create) << c.cls;
        for (const char* f : c.fields)
            EXPECT_NE(info->field(f), nullptr) << c.cls << "." << f;
    }

    auto& wall = box("Wall", {4, 0, 0}, {1, 1, 1});
    const ClassInfo& info = *wall.class_info();
    const Vec3 size(5, 1, 1);
    // Assigns through the class description, as loading a scene would, with pointers to the object
    // and to a value of the field's own type. No step follows, so the query sees the change only
    // if the field goes through the setter. A box 5 wide around x = 4 begins at 1.5, where the old
    // one began at 3.5.
    info.field("size")->assign(&wall, &size);
    EXPECT_NEAR(physics->raycast({0, 0, 0}, {1, 0, 0})->distance, 1.5f, 1e-5f);
    const bool trigger = true;
    info.field("isTrigger")->assign(&wall, &trigger);
    EXPECT_FALSE(physics->raycast({0, 0, 0}, {1, 0, 0}, kInf, kAllLayers, QueryTriggers::Ignore));
}

// ---- trigger hooks ----------------------------------------------------------------------------

TEST_F(PhysicsTest, BodyPassingThroughAVolumeEntersStaysAndExitsOnBothSides) {
    auto& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    // 0.1 a frame from x = -3.03: touches the volume (x >= -1.5) in frame 16 and clears it
    // (x > 1.5) in frame 46.
    auto& ball = body("Ball", {-3.03f, 0, 0}, {6, 0, 0});
    Heard& zone_log = log_on(zone);
    Heard& ball_log = log_on(ball);
    // Read before the first step of the test, so the n-th step made here is frame f0 + n.
    const std::uint64_t f0 = rt->time().frame;
    steps(60);

    // Both sides must tell the same story in the same frames. The odd 0.03 in the starting place
    // keeps each crossing away from a frame boundary: after 15 frames x is -1.53, still outside,
    // and after 16 it is -1.43. The way out runs from 1.47 in frame 45 to 1.57 in frame 46,
    // leaving 29 stays between.
    for (Heard* log : {&zone_log, &ball_log}) {
        const std::string other = log == &zone_log ? "Ball" : "Zone";
        SCOPED_TRACE(other);
        std::vector<std::uint64_t> enter;
        std::vector<std::uint64_t> stay;
        std::vector<std::uint64_t> exit;
        for (const auto& e : log->events) {
            if (e.what == "enter " + other) enter.push_back(e.frame);
            if (e.what == "stay " + other) stay.push_back(e.frame);
            if (e.what == "exit " + other) exit.push_back(e.frame);
        }
        EXPECT_EQ(enter, std::vector<std::uint64_t>{f0 + 16});
        ASSERT_EQ(stay.size(), 29u);
        EXPECT_EQ(stay.front(), f0 + 17);
        EXPECT_EQ(stay.back(), f0 + 45);
        EXPECT_EQ(exit, std::vector<std::uint64_t>{f0 + 46});
    }
    // The hooks of a frame come before its update().
    auto it = std::find_if(zone_log.events.begin(), zone_log.events.end(),
                           [&](const auto& e) { return e.frame == f0 + 16; });
    ASSERT_NE(it, zone_log.events.end());
    EXPECT_EQ(it->what, "enter Ball");
}

TEST_F(PhysicsTest, OnlyTriggersMeetingMovingCollidersReport) {
    auto& zone = box("Zone", {0, 0, 0}, {4, 4, 4}, true);
    auto& other_zone = box("OtherZone", {1, 0, 0}, {4, 4, 4}, true);
    auto& crate = box("Crate", {0, 1, 0}, {1, 1, 1});
    auto& wall = box("Wall", {5, 0, 0}, {2, 2, 2});
    auto& ball = body("Ball", {5, 0, 0}, {0, 0, 0});  // a solid body inside a solid wall
    Heard& zone_log = log_on(zone);
    Heard& other_log = log_on(other_zone);
    Heard& crate_log = log_on(crate);
    Heard& wall_log = log_on(wall);
    log_on(ball);
    // Covers the combinations that must stay silent: two static triggers overlapping, a static
    // solid inside a trigger, and a moving solid inside a static solid. The ball is clear of both
    // zones, since OtherZone ends at x = 3 and the ball begins at 4.5.
    steps(3);
    EXPECT_TRUE(zone_log.hooks().empty());
    EXPECT_TRUE(other_log.hooks().empty());
    EXPECT_TRUE(crate_log.hooks().empty());
    EXPECT_TRUE(wall_log.hooks().empty());

    // A capsule walking in counts as moving, and walks through (triggers do not block).
    GameObject& player = object("Player", {-6, -2, 0});
    auto& cc = player.add_component<CharacterController>();
    cc.set_center({0, 1, 0});
    Heard& player_log = log_on(cc);
    for (int i = 0; i < 10; ++i) {
        cc.move({0.5f, 0, 0});
        steps(1);
    }
    // Ten moves of 0.5 from -6 end at -1, well inside both zones, so neither blocked it. The solid
    // crate is not in the way: the capsule's top is at y = 0 and the crate begins at 0.5.
    EXPECT_NEAR(player.transform().position().x, -1, 1e-4f);
    EXPECT_EQ(zone_log.hooks().front(), "enter Player");
    EXPECT_EQ(other_log.hooks().front(), "enter Player");
    const auto ph = player_log.hooks();
    EXPECT_NE(std::find(ph.begin(), ph.end(), "enter Zone"), ph.end());
    EXPECT_NE(std::find(ph.begin(), ph.end(), "enter OtherZone"), ph.end());
}

TEST_F(PhysicsTest, PairEndsAtOnceWhenEitherSideLeavesTheWorld) {
    struct Case {
        const char* name;
        std::function<void(World&, Collider& zone, RigidBody& ball)> act;
        // Without this step the end must already be in the logs when the action returns, because
        // those cases are checked with no frame run in between.
        bool needs_step;  // the end shows at the end of the frame (deferred) or next step
        bool zone_hears;
        bool ball_hears;
    };
    // An object that is hidden or destroyed does not hear the end of its own pairs, while the
    // other side does. Losing only a collider or a body leaves the object alive and listening, so
    // both sides are told. In the last case the collider is still there, but with neither side
    // moving the pair no longer counts.
    const Case cases[] = {
        {"zone collider disabled", [](World&, Collider& z, RigidBody&) { z.set_enabled(false); },
         false, true, true},
        {"zone object hidden",
         [](World&, Collider& z, RigidBody&) { z.game_object().set_active(false); }, false, false,
         true},
        {"ball object hidden",
         [](World&, Collider&, RigidBody& b) { b.game_object().set_active(false); }, false, true,
         false},
        {"ball object destroyed",
         [](World& t, Collider&, RigidBody& b) { t.rt->destroy(b.game_object()); }, true, true,
         false},
        {"ball destroyed at once",
         [](World& t, Collider&, RigidBody& b) { t.rt->destroy_immediate(b.game_object()); }, false,
         true, false},
        {"ball's collider component destroyed",
         [](World& t, Collider&, RigidBody& b) {
             t.rt->destroy(*b.game_object().get_component<Collider>());
         },
         true, true, true},
        {"ball's body removed: it stops moving, so stops counting",
         [](World&, Collider&, RigidBody& b) { b.set_enabled(false); }, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World t;
        auto& zone = t.box("Zone", {0, 0, 0}, {2, 2, 2}, true);
        auto& ball = t.body("Ball", {0, 0, 0}, {0, 0, 0});
        Heard& zone_log = t.log_on(zone);
        Heard& ball_log = t.log_on(ball);
        t.steps(2);
        ASSERT_EQ(zone_log.hooks(), (std::vector<std::string>{"enter Ball", "stay Ball"}));
        c.act(t, zone, ball);
        if (c.needs_step) t.steps(1);
        using V = std::vector<std::string>;
        // Compared without the stays, since the cases that need another step may hear one more
        // before the exit arrives.
        EXPECT_EQ(zone_log.edges(),
                  c.zone_hears ? (V{"enter Ball", "exit Ball"}) : V{"enter Ball"});
        EXPECT_EQ(ball_log.edges(),
                  c.ball_hears ? (V{"enter Zone", "exit Zone"}) : V{"enter Zone"});
        // Nothing more afterwards: no second exit, no new enter.
        const std::size_t zone_heard = zone_log.hooks().size();
        const std::size_t ball_heard = ball_log.hooks().size();
        t.steps(3);
        EXPECT_EQ(zone_log.hooks().size(), zone_heard);
        EXPECT_EQ(ball_log.hooks().size(), ball_heard);
    }
}

// A checkpoint that removes itself as the player arrives, one that switches the next one off, one
// that fails: the pass goes on and nobody hears of a pair it was not told began.
TEST(PhysicsTriggers, HooksMayRemoveCollidersWhileThePassRuns) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        Checkpoint::Mode mode;
        V ball_hears;   // over two steps
        V first_hears;  // First's own log, which comes after the checkpoint on its object
    };
    // Ball overlaps First and Second from the first step on, so each list begins with enters and
    // the second step brings the stays. In the failing case the error must cost only the
    // checkpoint's own hook: First's log, on the same object, still hears the ball.
    const Case cases[] = {
        // Removed at the end of the frame: the ball hears it go then.
        {"destroyed",
         Checkpoint::Destroy,
         {"enter First", "enter Second", "exit First", "stay Second"},
         {}},
        // Gone before the ball was told of it: the ball never hears of First at all.
        {"destroyed at once", Checkpoint::DestroyNow, {"enter Second", "stay Second"}, {}},
        // Second's pair was still to be told: it simply never began.
        {"disables the next",
         Checkpoint::DisableOther,
         {"enter First", "stay First"},
         {"enter Ball", "stay Ball"}},
        {"fails",
         Checkpoint::Fail,
         {"enter First", "enter Second", "stay First", "stay Second"},
         {"enter Ball", "stay Ball"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World t;
        auto& first = t.box("First", {0, 0, 0}, {2, 2, 2}, true);
        auto& second = t.box("Second", {0.5f, 0, 0}, {2, 2, 2}, true);
        auto& ball = t.body("Ball", {0, 0, 0}, {0, 0, 0});
        // Added before the log, so on First the checkpoint acts before the log is told. That order
        // is what the empty lists for the destroyed cases depend on.
        auto& cp = first.game_object().add_component<Checkpoint>();
        cp.mode = c.mode;
        cp.other = &second;
        Heard& first_log = t.log_on(first);
        Heard& ball_log = t.log_on(ball);
        t.steps(2);
        EXPECT_EQ(ball_log.hooks(), c.ball_hears);
        EXPECT_EQ(first_log.hooks(), c.first_hears);
        EXPECT_EQ(t.rt->log().contains("checkpoint broke"), c.mode == Checkpoint::Fail);
    }
}

TEST_F(PhysicsTest, ABodysObjectHearsOfItsChildCollidersButNotOfItself) {
    GameObject& cart = object("Cart", {-3, 0, 0});
    auto& b = cart.add_component<RigidBody>();
    b.set_use_gravity(false);
    b.set_velocity({6, 0, 0});
    // The cart has a body but no collider of its own, so what its log hears can only come through
    // the colliders on its children.
    Heard& cart_log = log_on(b);
    GameObject& bumper = rt->create_object("Bumper");
    bumper.transform().set_parent(&cart.transform(), false);
    bumper.add_component<SphereCollider>();
    // A sensor riding on the same body overlaps the bumper all along: never a pair.
    GameObject& sensor = rt->create_object("Sensor");
    sensor.transform().set_parent(&cart.transform(), false);
    sensor.add_component<BoxCollider>().set_trigger(true);
    auto& zone = box("Zone", {0, 0, 0}, {1, 1, 1}, true);
    Heard& zone_log = log_on(zone);
    steps(60);
    // The cart goes from x = -3 to 3 in 60 frames at 0.1 each, right through the zone and out
    // again. That is why the last hook is an exit, and a pair left open would show here.
    const auto ch = cart_log.hooks();
    ASSERT_FALSE(ch.empty());
    EXPECT_EQ(ch.front(), "enter Zone");
    EXPECT_EQ(ch.back(), "exit Zone");
    EXPECT_EQ(std::count(ch.begin(), ch.end(), "enter Zone"), 2);  // bumper and sensor
    for (const std::string& h : ch)
        EXPECT_EQ(h.find("Sensor"), std::string::npos) << h;
    const auto zh = zone_log.hooks();
    EXPECT_EQ(zh.front(), "enter Bumper");
    EXPECT_EQ(bumper.get_component<Collider>()->attached_rigid_body(), &b);
    EXPECT_EQ(zone.attached_rigid_body(), nullptr);
}

// ---- character capsule ------------------------------------------------------------------------

TEST_F(PhysicsTest, CapsuleFallsLandsAndStaysGrounded) {
    ground();
    auto& cc = player({0, 3, 0});
    Transform& t = cc.transform();
    float vy = 0;
    int frames = 0;
    // The limit of 200 frames only keeps a capsule that never lands from looping for ever; the
    // checks after the loop then report it.
    while (!cc.is_grounded() && frames < 200) {
        vy -= 9.81f * kFrame;
        cc.move({0, vy * kFrame, 0});
        ++frames;
    }
    EXPECT_TRUE(cc.is_grounded());
    EXPECT_LT(frames, 60);  // about 47 frames for 3 m
    EXPECT_NEAR(t.position().y, 0, 1e-3f);
    EXPECT_TRUE(cc.collision_flags() & kCollidedBelow);
    // Still pressing down, as a player controller keeps its fall speed on the ground.
    for (int i = 0; i < 30; ++i)
        cc.move({0, vy * kFrame, 0});
    EXPECT_TRUE(cc.is_grounded());
    EXPECT_NEAR(t.position().y, 0, 1e-3f);
    // The velocity comes from the distance really travelled and not from the move asked for: the
    // fall speed kept from the drop still presses the capsule down, yet it stands still.
    EXPECT_NEAR(cc.velocity().y, 0, 0.05f);
    // A move of nothing must still look for the ground, or a player standing idle would lose its
    // footing.
    cc.move({0, 0, 0});
    EXPECT_TRUE(cc.is_grounded());
    cc.move({0, 0.2f, 0});  // a jump
    EXPECT_FALSE(cc.is_grounded());
}

TEST_F(PhysicsTest, CapsuleSlidesAlongAWallAndReportsItsTravel) {
    ground();
    box("Wall", {2, 1, 0}, {1, 4, 40});  // face at x = 1.5
    auto& cc = player({0, 0, 0});
    std::uint32_t flags = 0;
    for (int i = 0; i < 60; ++i)
        flags = cc.move({0.1f, -0.05f, 0.1f});
    const Vec3 p = cc.transform().position();
    // The wall's face at 1.5 less the radius of 0.5. Only the part of each move that runs into the
    // wall is lost, so z still gains 0.1 in each of the 60 moves and reaches 6.
    EXPECT_NEAR(p.x, 1.0f, 2e-3f);
    EXPECT_NEAR(p.z, 6.0f, 1e-2f);
    EXPECT_NEAR(p.y, 0, 1e-3f);
    EXPECT_TRUE(cc.is_grounded());
    EXPECT_TRUE(flags & kCollidedSides);
    // Velocity is what the capsule actually travelled: along the wall only.
    EXPECT_NEAR(cc.velocity().x, 0, 0.05f);
    EXPECT_NEAR(cc.velocity().z, 6, 0.05f);
    cc.move({-0.1f, 0, 0});
    // One move away from the wall is enough to change it: 0.1 in a sixtieth of a second is 6, so
    // the velocity describes the last move alone and is no average over earlier ones.
    EXPECT_NEAR(cc.velocity().x, -6, 1e-3f);
}

// A move starts from where the capsule is now, however it got there since its last move: put
// there by code, carried by a parent, grown by a parent's scale or given a new centre. Each case
// leaves it 0.1 short of a wall whose face is at x = 1.5; one step of 0.5 must stop at the wall,
// where a capsule still thought to be where it was would go on into it.
TEST(PhysicsCharacter, AMoveStartsFromWhereverTheCapsuleWasPutSinceTheLastOne) {
    struct Case {
        const char* name;
        float carrier_x;  // where the capsule's parent starts, the capsule on it
        std::function<void(CharacterController&, GameObject& carrier)> put;
        float stop_x;  // where the capsule's object ends
    };
    // In each case the capsule's leading side ends up at x = 1.4. Placed by hand or carried, it is
    // 0.9 + 0.5. Scaled by 2 at 0.4 its radius becomes 1, so its object can go on only to 0.5.
    // With a centre shifted by 1, the object at -0.1 has its capsule at 0.9 and stops at 0.
    const Case cases[] = {
        {"put there by code", -5,
         [](CharacterController& cc, GameObject&) {
             cc.transform().set_position({0.9f, 0, 0});
         },
         1.0f},
        {"carried by its parent", -5,
         [](CharacterController&, GameObject& carrier) {
             carrier.transform().set_position({0.9f, 0, 0});
         },
         1.0f},
        {"grown by its parent's scale", 0.4f,
         [](CharacterController&, GameObject& carrier) {
             carrier.transform().set_local_scale({2, 2, 2});
         },
         0.5f},
        {"given a new centre", -0.1f,
         [](CharacterController& cc, GameObject&) {
             cc.set_center({1, 1, 0});
         },
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.ground();
        w.box("Wall", {2, 1, 0}, {1, 4, 40});
        // Carrier and capsule start at the same spot, so placing the carrier at 0.9 puts the
        // capsule there too.
        GameObject& carrier = w.object("Carrier", {c.carrier_x, 0, 0});
        auto& cc = w.player({c.carrier_x, 0, 0});
        cc.transform().set_parent(&carrier.transform());
        cc.move({0, -0.05f, 0});  // settles, and the module knows where it stands
        c.put(cc, carrier);
        cc.move({0.5f, -0.05f, 0});
        EXPECT_NEAR(cc.transform().position().x, c.stop_x, 2e-3f);
    }
}

// A collider riding the capsule on its own object is placed by the next look, not by the move,
// so the move keeps it listed; queries find both where the move left them.
TEST(PhysicsCharacter, ACollidersOnTheCapsulesObjectFollowEachMove) {
    World w;
    w.ground();
    auto& cc = w.player({0, 0, 0});
    auto& hat = cc.game_object().add_component<BoxCollider>();
    // The hat spans y = 2.5 to 3.5, above the capsule's top at 2. A ray from above therefore meets
    // the hat first and one from the side at y = 1 meets only the capsule, which lets the test
    // tell the two apart.
    hat.set_center({0, 3, 0});
    w.steps(1);
    for (float x : {2.0f, 4.0f}) {
        SCOPED_TRACE(x);
        cc.move({2, -0.01f, 0});
        EXPECT_NEAR(cc.transform().position().x, x, 1e-4f);
        // Asked before any step, so both colliders have to be found where the move just left them.
        // The step at the end of the loop then lets the second round start from a world that has
        // been brought up to date.
        const auto top = w.physics->raycast({x, 10, 0}, {0, -1, 0});
        ASSERT_TRUE(top.has_value());
        EXPECT_EQ(top->collider, &hat);
        const auto side = w.physics->raycast({x, 1, -5}, {0, 0, 1});
        ASSERT_TRUE(side.has_value());
        EXPECT_EQ(side->collider, &cc);
        EXPECT_EQ(w.hit_name({x - 2, 10, 0}, {0, -1, 0}), "Ground");
        w.steps(1);
    }
}

TEST(PhysicsCharacter, NoDisplacementCarriesTheCapsuleThroughAWall) {
    for (float distance : {0.6f, 3.0f, 40.0f, 5000.0f}) {
        SCOPED_TRACE(distance);
        World t;
        t.ground();
        t.box("Wall", {3, 1, 0}, {0.1f, 4, 10});  // face at x = 2.95
        auto& cc = t.player({0, 0, 0});
        // The wall is only 0.1 thick and the whole distance is asked for in one call, so checking
        // just the end position would miss it. The capsule must stop at 2.95 - 0.5 = 2.45 for any
        // longer push; of these distances only 0.6 falls short of that.
        const std::uint32_t flags = cc.move({distance, 0, 0});
        const float x = cc.transform().position().x;
        if (distance < 2.45f) {
            EXPECT_NEAR(x, distance, 1e-4f);
        } else {
            EXPECT_NEAR(x, 2.45f, 1e-3f);
            EXPECT_TRUE(flags & kCollidedSides);
        }
        // A long diagonal push keeps to the near side too.
        cc.move({distance, 0, distance * 0.01f});
        // For 5000 the sideways part is 50, far more than the 5 the wall reaches to that side, and
        // x still may not pass the point where the wall stopped it.
        EXPECT_LE(cc.transform().position().x, 2.451f);
    }
}

TEST(PhysicsCharacter, CapsuleStepsUpLowLedgesOnly) {
    struct Case {
        float height;
        bool climbs;
    };
    // The heights close in on the default step limit from both sides: 0.29 must still be climbed
    // and 0.6 must not. Thirty moves of 0.1 reach x = 3 on a ledge that is climbed, so the lift
    // costs no forward way, and end at 2 - 0.5 = 1.5 against one that is not.
    for (const Case c :
         {Case{0.2f, true}, Case{0.29f, true}, Case{0.6f, false}, Case{1.5f, false}}) {
        SCOPED_TRACE(c.height);
        World t;
        t.ground();
        t.box("Ledge", {4, c.height / 2, 0}, {4, c.height, 4});  // near face at x = 2
        auto& cc = t.player({0, 0, 0});
        for (int i = 0; i < 30; ++i)
            cc.move({0.1f, -0.1f, 0});
        const Vec3 p = cc.transform().position();
        if (c.climbs) {
            EXPECT_NEAR(p.x, 3.0f, 1e-3f);
            EXPECT_NEAR(p.y, c.height, 1e-3f);
        } else {
            EXPECT_NEAR(p.x, 1.5f, 1e-3f);
            EXPECT_NEAR(p.y, 0, 1e-3f);
        }
        EXPECT_TRUE(cc.is_grounded());
    }
}

TEST(PhysicsCharacter, SlopesSteeperThanTheLimitAreWalls) {
    struct Case {
        float degrees;
        bool climbs;
    };
    // The default slope limit lies between 40 and 60 degrees. On the 20 degree ramp the surface at
    // x = 8 is at 0.5 / cos 20 + 2 * tan 20, about 0.53 + 0.73 = 1.26, so a climbing capsule is
    // well above the height of 1 checked below.
    for (const Case c : {Case{20, true}, Case{40, true}, Case{60, false}, Case{75, false}}) {
        SCOPED_TRACE(c.degrees);
        World t;
        t.ground();
        auto& ramp = t.box("Ramp", {6, 0, 0}, {8, 1, 8});
        ramp.transform().set_euler_angles({0, 0, c.degrees});  // rising towards +x
        auto& cc = t.player({0, 0, 0});
        for (int i = 0; i < 80; ++i)
            cc.move({0.1f, -0.2f, 0});
        const Vec3 p = cc.transform().position();
        EXPECT_TRUE(cc.is_grounded());
        if (c.climbs) {
            EXPECT_GT(p.y, 1.0f);
            EXPECT_NEAR(p.x, 8.0f, 1e-3f);  // climbing costs no pace
        } else {
            EXPECT_NEAR(p.y, 0, 1e-3f);  // the step lift does not get it onto the toe either
            EXPECT_LT(p.x, 5.2f);
        }
    }
}

TEST_F(PhysicsTest, CapsuleFallsOffALedgeAndShrinksWhenCrouching) {
    box("Platform", {0, -0.5f, 0}, {10, 1, 10});  // edge at x = 5
    auto& cc = player({0, 0, 0});
    for (int i = 0; i < 50; ++i)
        cc.move({0.1f, -0.1f, 0});
    // After 50 moves the capsule's axis is right over the edge at x = 5 and it must still count as
    // standing. Twelve more take it to 6.2, clear of the edge by more than its radius, so nothing
    // is left to hold it.
    EXPECT_TRUE(cc.is_grounded());
    for (int i = 0; i < 12; ++i)
        cc.move({0.1f, -0.1f, 0});
    EXPECT_FALSE(cc.is_grounded());
    EXPECT_LT(cc.transform().position().y, -0.1f);

    // Crouched, a capsule of height 1 fits under a bar at 1.2 that stops it standing.
    World w;
    w.ground();
    w.box("Bar", {2, 1.7f, 0}, {1, 1, 4});  // underside at 1.2
    auto& low = w.player({0, 0, 0});
    // Height and centre have to change together to keep the feet in place: height 1 around 0.5
    // spans 0 to 1, which passes under 1.2. Changing only one of them would push the capsule into
    // the ground or lift it off.
    low.set_height(1);
    low.set_center({0, 0.5f, 0});
    for (int i = 0; i < 30; ++i)
        low.move({0.1f, -0.1f, 0});
    EXPECT_NEAR(low.transform().position().x, 3.0f, 1e-3f);
    low.set_height(2);
    low.set_center({0, 1, 0});
    for (int i = 0; i < 10; ++i)
        low.move({-0.1f, -0.1f, 0});
    // At x = 3 the capsule's side is level with the bar's end at 2.5. Ten moves back would take it
    // to 2.0 if nothing stopped it, as the crouched one could go.
    EXPECT_GT(low.transform().position().x, 2.9f);  // standing, it cannot go back under
}

// The intro fly-in freezes the player's body and lets it go again: the capsule is that body's
// collider, so the body lands on it rather than dropping through the ground.
TEST_F(PhysicsTest, ABodyOnTheCapsulesObjectFallsOnTheCapsule) {
    ground();
    auto& cc = player({0, 2, 0});
    auto& b = cc.game_object().add_component<RigidBody>();
    b.set_kinematic(true);
    steps(30);
    EXPECT_NEAR(cc.transform().position().y, 2, 1e-5f);
    b.set_kinematic(false);
    // Ninety frames are 1.5 seconds, while a fall of 2 takes about 0.64, so the body has landed
    // and had time to settle before the height is checked.
    steps(90);
    EXPECT_NEAR(cc.transform().position().y, 0, 1e-3f);
    EXPECT_EQ(cc.attached_rigid_body(), &b);
    // The capsule still walks, and neither trips over the other.
    cc.move({0.5f, -0.1f, 0});
    EXPECT_NEAR(cc.transform().position().x, 0.5f, 1e-4f);
    EXPECT_TRUE(cc.is_grounded());
}

// ---- rigid bodies -----------------------------------------------------------------------------

TEST(PhysicsBodies, FallingBodiesComeToRestOnTheGroundWithoutTunnelling) {
    struct Case {
        const char* name;
        float drop;
        float ground_thickness;
        bool box;
    };
    const Case cases[] = {
        {"sphere from 1 m", 1, 1, false},
        {"sphere from 20 m onto a thin floor", 20, 0.1f, false},
        {"sphere from 120 m", 120, 1, false},
        {"crate from 20 m", 20, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World t;
        t.ground(c.ground_thickness);
        // The centre starts half a unit above the drop height, so the lowest point falls exactly
        // that distance and the body rests with its centre at 0.5.
        GameObject& g = t.object("Body", {0, c.drop + 0.5f, 0});
        if (c.box) {
            g.add_component<BoxCollider>();
        } else {
            g.add_component<SphereCollider>();
        }
        auto& b = g.add_component<RigidBody>();
        // The time of the free fall plus one second to settle: from 20 the fall takes sqrt(40 /
        // 9.81) = 2.02 seconds, giving 181 frames. By then the sphere falls at nearly 20, or 0.33
        // in a frame, more than three times the thickness of the thin floor.
        const int frames = static_cast<int>(60 * (std::sqrt(2 * c.drop / 9.81f) + 1));
        t.steps(frames);
        EXPECT_NEAR(g.transform().position().y, 0.5f, 1e-3f);
        // Leaves room for the speed gravity adds in one frame, 9.81 / 60 = 0.16, while ruling out
        // a body that is still falling or bouncing.
        EXPECT_LT(glm::length(b.velocity()), 0.2f);
    }
}

TEST_F(PhysicsTest, BodyThrownAtAWallStopsAndSlidesAlongIt) {
    box("Wall", {3, 0, 0}, {1, 4, 40});  // face at x = 2.5
    auto& b = body("Ball", {0, 0, 0}, {6, 0, 3});
    steps(60);
    const Vec3 p = b.transform().position();
    EXPECT_NEAR(p.x, 2.0f, 1e-3f);
    EXPECT_NEAR(p.z, 3.0f, 1e-2f);
    // The contact takes away the speed into the wall and leaves the rest as it was: x falls to 0
    // while z keeps its 3, with no friction and no bounce.
    EXPECT_NEAR(b.velocity().x, 0, 1e-4f);
    EXPECT_NEAR(b.velocity().z, 3, 1e-4f);
}

TEST_F(PhysicsTest, KinematicBodiesIgnoreGravityAndForces) {
    GameObject& g = object("Lift", {0, 5, 0});
    g.add_component<BoxCollider>();
    auto& b = g.add_component<RigidBody>();
    b.set_velocity({1, 0, 0});
    // Becoming kinematic clears the velocity that was set just before, and pushes made while it
    // lasts are dropped and not saved up. The second half shows this: once released, the body
    // falls about 1.2 in half a second, where a kept impulse of 100 would have thrown it upwards.
    b.set_kinematic(true);
    EXPECT_EQ(b.velocity(), Vec3(0));
    b.add_force({0, 100, 0}, ForceMode::Impulse);
    b.add_force({0, 100, 0});
    b.add_explosion_force(500, {0, 4, 0}, 10, 1);
    steps(30);
    expect_near(g.transform().position(), {0, 5, 0});
    EXPECT_EQ(b.velocity(), Vec3(0));
    b.set_kinematic(false);
    steps(30);
    EXPECT_LT(g.transform().position().y, 4.0f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsTheirNamesSay) {
    struct Case {
        ForceMode mode;
        float dv;  // for a push of 4 on a body of mass 2
    };
    // Force and Impulse are divided by the mass, Acceleration and VelocityChange are not; the
    // first of each pair is also spread over the frame. A push of 4 on mass 2 thus gives 4 / 2 /
    // 60 as a Force and 4 / 2 = 2 as an Impulse.
    for (const Case c :
         {Case{ForceMode::Force, 2 * kFrame}, Case{ForceMode::Acceleration, 4 * kFrame},
          Case{ForceMode::Impulse, 2}, Case{ForceMode::VelocityChange, 4}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto& b = body("B", {10.0f * static_cast<float>(c.mode), 0, 0}, {0, 0, 0});
        b.set_mass(2);
        b.add_force({4, 0, 0}, c.mode);
        steps(1);
        EXPECT_NEAR(b.velocity().x, c.dv, 1e-5f);
        rt->destroy(b.game_object());
    }
    auto& heavy = body("Heavy", {-10, 0, 0}, {0, 0, 0});
    // A mass that is zero, negative or not finite is ignored and the earlier value stays, here the
    // default of 1. This keeps the division by mass sound. A force that is not a number is refused
    // in the same way.
    for (float bad : {0.0f, -1.0f, kNaN, kInf})
        heavy.set_mass(bad);
    EXPECT_EQ(heavy.mass(), 1.0f);
    heavy.add_force({kNaN, 0, 0}, ForceMode::VelocityChange);
    EXPECT_EQ(heavy.velocity(), Vec3(0));
    heavy.set_drag(2);
    heavy.set_velocity({6, 0, 0});
    steps(1);
    // Drag takes its share of the speed once a frame: 6 * (1 - 2 / 60) = 5.8.
    EXPECT_NEAR(heavy.velocity().x, 6 * (1 - 2 * kFrame), 1e-4f);
}

TEST_F(PhysicsTest, ExplosionPushesBodiesAwayAndUpFallingOffWithDistance) {
    auto& near = body("Near", {2, 0, 0}, {0, 0, 0});
    auto& far = body("Far", {4, 0, 0}, {0, 0, 0});
    auto& heavy = body("Heavy", {-2, 0, 0}, {0, 0, 0});
    heavy.set_mass(2);
    auto& out = body("Out", {6, 0, 0}, {0, 0, 0});
    auto& frozen = body("Frozen", {0, 0, 2}, {0, 0, 0});
    frozen.set_kinematic(true);
    for (RigidBody* b : {&near, &far, &heavy, &out, &frozen})
        b->add_explosion_force(200, {0, 0, 0}, 5, 3);
    // The pushes are plain forces, so they take effect in this step. Near, at distance 2 of 5,
    // gets 60 percent of 200, and 120 / 60 gives it a speed of 2. The strength uses the distance
    // to the real point, while the direction is taken from the point lowered by 3, hence the (2,
    // 3, 0).
    steps(1);
    // Full force at the point, none at the radius; the lift lowers the point by 3.
    expect_near(near.velocity(), 200 * (1 - 2 / 5.0f) * kFrame * glm::normalize(Vec3(2, 3, 0)));
    expect_near(far.velocity(), 200 * (1 - 4 / 5.0f) * kFrame * glm::normalize(Vec3(4, 3, 0)));
    expect_near(heavy.velocity(),
                200 * (1 - 2 / 5.0f) * kFrame / 2 * glm::normalize(Vec3(-2, 3, 0)));
    EXPECT_EQ(out.velocity(), Vec3(0));
    EXPECT_EQ(frozen.velocity(), Vec3(0));
    expect_near(frozen.transform().position(), {0, 0, 2});
    // The body's centre is its collider's, not its object's origin.
    auto& offset = body("Offset", {-20, 0, 0}, {0, 0, 0});
    offset.game_object().get_component<SphereCollider>()->set_center({0, 2, 0});
    // A radius of 0 means no falloff, so the full 100 arrives. The point is at the object's origin
    // and the collider's centre 2 above it, so the push goes straight up; measured from the origin
    // it would have no direction at all.
    offset.add_explosion_force(100, {-20, 0, 0}, 0, 0, ForceMode::VelocityChange);
    expect_near(offset.velocity(), {0, 100, 0});
}

}  // namespace
}  // namespace sortie
