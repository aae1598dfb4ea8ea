// Enemy AI: who it sees, how it closes in and shoots, forgetting, patrols and ledges.

#include "kits/shooter/enemy.h"

#include <gtest/gtest.h>

#include "kits/shooter/shooter_test_fixture.h"

namespace sortie {
namespace {

using namespace shooter_testing;

// Adds a floor, a player that counts its hits, and a sure-hitting enemy to the shared shooter
// world. A test that calls start_game() itself must lay the floor again, and must call target()
// again where it needs a player, because victim belongs to the world it was made in.
class ShooterEnemies : public ShooterWorld {
protected:
    DamageTaker* victim = nullptr;
    GameObject* ground = nullptr;

    void SetUp() override {
        ShooterWorld::SetUp();
        // Centred at y = -0.5 and 1 thick, so its top is at y = 0, where the enemies' feet are
        // put.
        ground = &box("Ground", {0, -0.5f, 0}, {100, 1, 100});
    }
    // A player at the origin whose controller notes the damage it takes.
    Player target() {
        Player p = player();
        victim = &p.body->add_component<DamageTaker>();
        wake(*p.body);
        return p;
    }
    // A sure shot every half second.
    EnemyParts marksman(Vec3 feet, float yaw = 180) {
        // Comes back not yet woken, so a test can change more fields or add a capsule before it
        // calls wake(). Yaw 180 turns an enemy placed on the +z side towards the player at the
        // origin.
        EnemyParts e = enemy(feet, yaw);
        field<float>(*e.enemy, "hitChance") = 1;
        field<float>(*e.enemy, "fireInterval") = 0.5f;
        field<float>(*e.enemy, "shotDamage") = 10;
        return e;
    }
    static void with_capsule(EnemyParts& e) {
        auto& cc = e.root->add_component<CharacterController>();
        cc.set_center({0, 1, 0});
        cc.set_radius(0.4f);
    }
    // Leaves height out, so points (3, 5, 4) and (0, 0, 0) are 5 apart.
    static float flat_distance(const GameObject& a, const GameObject& b) {
        Vec3 d = a.transform().position() - b.transform().position();
        return glm::length(Vec3{d.x, 0, d.z});
    }
};

TEST_F(ShooterEnemies, ShootsAPlayerInSightAndNoneItCannotSee) {
    struct Case {
        const char* name;
        float yaw;          // 180 faces the player
        float sight_range;  // the player is 10 away
        bool wall;
        bool shoots;
    };
    // Each row changes one thing from the first. The last two put the edge of the view between 55
    // and 65 degrees off its facing.
    const Case cases[] = {
        {"in the open", 180, 30, false, true},
        {"behind a wall", 180, 30, true, false},
        {"behind its back", 0, 30, false, false},
        {"out of range", 180, 8, false, false},
        {"at the edge of its view", 180 - 55, 30, false, true},
        {"just outside its view", 180 - 65, 30, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row, so that no wall or enemy of the row before can block a view or
        // add hits.
        start_game();
        box("Ground", {0, -0.5f, 0}, {100, 1, 100});
        target();
        // Halfway between the two, and reaching from y = 0 to y = 3.
        if (c.wall) box("Wall", {0, 1.5f, 5}, {20, 3, 0.5f});
        EnemyParts e = marksman({0, 0, 10}, c.yaw);
        field<float>(*e.enemy, "sightRange") = c.sight_range;
        field<float>(*e.enemy, "preferredDistance") = 20;  // stands its ground
        wake(*e.root);
        seconds(2);
        EXPECT_EQ(e.enemy->state() == EnemyState::Alert, c.shoots);
        if (c.shoots) {
            // Two seconds at a shot every half second make about 4 shots; asking for 3 leaves room
            // for the time it takes to notice the player.
            EXPECT_GE(victim->hits, 3);
            EXPECT_FLOAT_EQ(victim->taken, 10.0f * static_cast<float>(victim->hits));
            // With a hit chance of 1, no shot may miss.
            EXPECT_EQ(e.enemy->shots_fired(), victim->hits);
        } else {
            EXPECT_EQ(victim->hits, 0);
            EXPECT_EQ(e.enemy->shots_fired(), 0);
        }
    }
}

TEST_F(ShooterEnemies, HitChanceDecidesWhichShotsHurt) {
    target();
    EnemyParts e = marksman({0, 0, 10});
    field<float>(*e.enemy, "hitChance") = 0;
    // More than the 10 units between them, so it does not walk closer while the shots are counted.
    field<float>(*e.enemy, "preferredDistance") = 20;
    wake(*e.root);
    seconds(3);
    // Three seconds have room for about 6 shots.
    EXPECT_GE(e.enemy->shots_fired(), 5);
    EXPECT_EQ(victim->hits, 0);

    // Changed on the enemy while it runs. Thirty seconds add about 60 shots, some 30 of them hits;
    // the bounds ask only for more than 10 hits and more than 10 misses, so chance does not upset
    // the test. The misses of the first part count too.
    field<float>(*e.enemy, "hitChance") = 0.5f;
    seconds(30);
    EXPECT_GT(victim->hits, 10);
    EXPECT_LT(victim->hits, e.enemy->shots_fired() - 10);
}

TEST_F(ShooterEnemies, ClosesInToItsPreferredDistanceOnFootOrWithItsCapsule) {
    for (bool capsule : {false, true}) {
        SCOPED_TRACE(capsule ? "capsule" : "transform");
        start_game();
        box("Ground", {0, -0.5f, 0}, {100, 1, 100});
        Player p = target();
        // About 20.2 units from the player, so it has some 12 to walk in the 8 seconds.
        EnemyParts e = marksman({3, 0, 20});
        field<float>(*e.enemy, "preferredDistance") = 8;
        if (capsule) with_capsule(e);
        wake(*e.root);
        seconds(8);
        EXPECT_EQ(e.enemy->state(), EnemyState::Alert);
        EXPECT_NEAR(flat_distance(*e.root, *p.body), 8, 0.3f);
        EXPECT_NEAR(e.root->transform().position().y, 0, 0.05f);  // on the ground
        // It faces the player.
        const Vec3 to =
            glm::normalize(p.body->transform().position() - e.root->transform().position());
        // A dot product of 0.98 allows about 11 degrees between its facing and the player.
        EXPECT_GT(glm::dot(e.root->transform().forward(), Vec3{to.x, 0, to.z}), 0.98f);
        EXPECT_GT(victim->hits, 5);
    }
}

TEST_F(ShooterEnemies, ForgetsThePlayerAfterForgetTimeWithoutSight) {
    target();
    EnemyParts e = marksman({0, 0, 10});
    // Keeps it about 8 away, so the wall dropped at z = 4 lands between the two and not on the
    // enemy.
    field<float>(*e.enemy, "preferredDistance") = 8;
    field<float>(*e.enemy, "forgetTime") = 2;
    with_capsule(e);
    wake(*e.root);
    seconds(3);
    ASSERT_EQ(e.enemy->state(), EnemyState::Alert);
    // A wall drops between them; the enemy goes to where it last saw the player, meets the wall,
    // and gives up.
    box("Wall", {0, 1.5f, 4}, {40, 3, 0.5f});
    step(20);  // the next look finds the wall
    // Counted after those steps, so a shot fired before it noticed the wall does not fail the
    // check below.
    const int hits = victim->hits;
    // Still inside the forget time of 2; the further second below takes it past.
    seconds(1.5f);
    EXPECT_EQ(e.enemy->state(), EnemyState::Alert);
    seconds(1);
    EXPECT_EQ(e.enemy->state(), EnemyState::Idle);
    EXPECT_EQ(victim->hits, hits);
    EXPECT_GT(e.root->transform().position().z, 4);  // stopped by the wall
}

TEST_F(ShooterEnemies, PatrolsItsWaypointsAndDoesNotWalkOffTheGround) {
    // Ground from x = -10 to 10 only; the third waypoint hangs over the edge.
    start_game();
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    std::vector<Ref<GameObject>> route;
    for (Vec3 at : {Vec3{-5, 0, 5}, Vec3{5, 0, 5}, Vec3{15, 0, 5}}) {
        GameObject& w = build("Waypoint", at);
        wake(w);
        route.push_back(&w);
    }
    EnemyParts e = enemy({-5, 0, 0}, 0);
    field<std::vector<Ref<GameObject>>>(*e.enemy, "waypoints") = route;
    field<float>(*e.enemy, "patrolSpeed") = 2;
    wake(*e.root);
    EXPECT_EQ(e.enemy->state(), EnemyState::Patrol);
    // For the first two waypoints only, as the third has no ground under it.
    bool reached[2] = {false, false};
    float max_x = -100;
    // At speed 2 the first two waypoints take about 7.5 seconds (5 + 10 units), which leaves
    // plenty of steps for it to head for the third and meet the edge.
    for (int i = 0; i < 60 * 30; ++i) {
        step();
        const Vec3 at = e.root->transform().position();
        for (int w = 0; w < 2; ++w)
            if (flat_distance(*e.root, *route[static_cast<std::size_t>(w)]) < 0.35f)
                reached[w] = true;
        max_x = std::max(max_x, at.x);
        // Checked at every step, so even a short drop over the edge is caught.
        ASSERT_NEAR(at.y, 0, 1e-4f);
    }
    EXPECT_TRUE(reached[0]);
    EXPECT_TRUE(reached[1]);
    EXPECT_LT(max_x, 10.5f);
    EXPECT_EQ(e.enemy->state(), EnemyState::Patrol);  // no player in the world
}

}  // namespace
}  // namespace sortie
