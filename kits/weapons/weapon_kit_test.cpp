// The weapon kit's three pieces on a tiny player: selector, look script and recoil.

#include <gtest/gtest.h>

#include "kits/weapons/player_motion.h"
#include "kits/weapons/weapon_kit.h"
#include "platform/core/test_support.h"
#include "platform/modules/input.h"

namespace sortie {
namespace {

// Movement whose answers the tests set by hand. Being a Behaviour too, it can sit on the player
// and be found by the cast in find_player_motion.
struct Motion : Behaviour, PlayerMotion {
    bool running = false, climbing = false, responds = true, grounded = true;
    float speed = 0, health = 1;
    bool motion_running() const override { return running; }
    bool motion_climbing() const override { return climbing; }
    void set_motion_responds_to_input(bool on) override { responds = on; }
    bool motion_grounded() const override { return grounded; }
    float motion_speed() const override { return speed; }
    float motion_health() const override { return health; }
};

struct WeaponKit : ::testing::Test {
    test::TestGame g;
    Input* input = nullptr;
    GameObject* player = nullptr;
    GameObject* camera = nullptr;
    Motion* motion = nullptr;
    void SetUp() override {
        register_weapon_kit_types(g.types);
        g.types.add<Motion>("Motion");
        input = &g.rt.add_module<Input>();
        player = &g.rt.create_object("Player");
        camera = &g.rt.create_child("Camera", player, player->scene());
        g.rt.wake_tree(*camera);
        // On the player itself, where the selector's search begins.
        motion = &player->add_component<Motion>();
    }
};

TEST_F(WeaponKit, SelectorShowsOneWeaponAndHidesOnRequest) {
    std::vector<GameObject*> guns;
    for (const char* n : {"Pistol", "Rifle", "Sniper"})
        guns.push_back(&g.rt.create_object(n));
    auto& sel = player->add_component<WeaponSelector>();
    // weapons_ is private, so the test fills it through the address of its bound field.
    const FieldInfo* f = g.types.find<WeaponSelector>()->field("weapons");
    auto* list = static_cast<std::vector<Ref<GameObject>>*>(f->address(static_cast<Object*>(&sel)));
    for (GameObject* gun : guns)
        list->push_back(gun);
    // Runs start(), which turns off all but weapon 0.
    g.step();
    EXPECT_TRUE(guns[0]->active_self());
    EXPECT_FALSE(guns[1]->active_self());
    sel.SelectWeapon(2);
    EXPECT_TRUE(guns[2]->active_self());
    EXPECT_FALSE(guns[0]->active_self());
    sel.SelectWeapon(7);  // ignored
    EXPECT_EQ(sel.current(), 2);
    sel.set_hide_weapons(true);
    EXPECT_FALSE(guns[2]->active_self());
    // Hiding left current_ at 2, so the sniper comes back without a new selection.
    sel.set_hide_weapons(false);
    EXPECT_TRUE(guns[2]->active_self());
}

// No panel is set here, so this also covers opening and closing without one. The refused attempt
// on the ladder must leave input on, not just the inventory shut.
TEST_F(WeaponKit, InventoryFreezesMovementButNotOnALadder) {
    auto& sel = player->add_component<WeaponSelector>();
    motion->climbing = true;
    sel.OpenInventory();
    EXPECT_FALSE(sel.inventory_open());
    EXPECT_TRUE(motion->responds);
    motion->climbing = false;
    sel.OpenInventory();
    EXPECT_TRUE(sel.inventory_open());
    EXPECT_FALSE(motion->responds);
    sel.CloseInventory();
    EXPECT_TRUE(motion->responds);
}

TEST_F(WeaponKit, LookTurnsWithTheAxesAndFacesTheLadderWhileClimbing) {
    auto& look = player->add_component<LookScript>();
    const FieldInfo* f = g.types.find<LookScript>()->field("camera");
    *static_cast<Ref<GameObject>*>(f->address(static_cast<Object*>(&look))) = camera;
    // Lets start() read the yaw and pitch before any axis moves.
    g.step();
    input->set_axis("Mouse X", 10);  // 2 degrees a unit
    input->set_axis("Mouse Y", -5);
    g.step();
    // Yaw is 10 * 2 = 20; pitch is 0 - (-5 * 2) = 10, and positive pitch looks down.
    EXPECT_NEAR(look.yaw(), 20, 1e-3);
    EXPECT_NEAR(look.pitch(), 10, 1e-3);
    EXPECT_NEAR(player->transform().forward().x, std::sin(20 * 3.14159265f / 180), 1e-4);
    EXPECT_LT(camera->transform().forward().y, 0);  // pitched down
    // On a ladder the axes no longer steer; the body turns to the ladder (facing -x here).
    look.set_climbing(true);
    look.set_ladder_facing({-1, 0, 0});
    // Facing -x is a yaw of -90, so the body has 110 degrees to go from 20. Each step closes only
    // a share of what is left, hence many steps and a loose tolerance.
    g.step(240);
    EXPECT_NEAR(player->transform().forward().x, -1, 1e-2);
}

TEST_F(WeaponKit, RecoilKicksTheViewAndSettles) {
    auto& rec = camera->add_component<CameraRotation>();
    // The rest pose is taken in start(), so it has to run before the first kick.
    g.step();
    g.rt.send_message(*camera, "dorecoil", Arg::of(10.0f));
    // 10 units at 0.5 degrees each. The kick changes at once, but the camera turns only in the
    // next late_update.
    EXPECT_FLOAT_EQ(rec.kick(), 5);
    g.step();
    EXPECT_GT(camera->transform().forward().y, 0);  // kicked up
    g.step(60);
    // Exact equality holds because recovery is cut off at zero rather than approaching it.
    EXPECT_EQ(rec.kick(), 0);
    EXPECT_NEAR(camera->transform().forward().y, 0, 1e-5);
    // 1000 units would be 500 degrees; max_kick_ holds it at 12.
    rec.dorecoil(1000);  // a huge hit is capped
    EXPECT_FLOAT_EQ(rec.kick(), 12);
}

}  // namespace
}  // namespace sortie

namespace sortie {
namespace {

// The target lies at (10, -10, 10) from the camera, so yaw is 45 and pitch about 35.3, well within
// the limits. Measuring from the player's origin instead of the eye would miss by the camera's
// height.
TEST_F(WeaponKit, LookAtAimsTheCameraAtATarget) {
    auto& look = player->add_component<LookScript>();
    const FieldInfo* f = g.types.find<LookScript>()->field("camera");
    *static_cast<Ref<GameObject>*>(f->address(static_cast<Object*>(&look))) = camera;
    camera->transform().set_local_position({0, 1.5f, 0});
    GameObject& target = g.rt.create_object("Target");
    target.transform().set_position({10, 1.5f - 10, 10});
    g.step();
    look.LookAt(&target);
    const Vec3 want = glm::normalize(Vec3(10, -10, 10));
    const Vec3 got = camera->transform().forward();
    EXPECT_NEAR(glm::dot(want, got), 1, 1e-4);
    // update() rewrites both rotations from the stored angles, so the aim survives only because
    // LookAt stored them through set_view.
    g.step();  // no look input: the aim holds
    EXPECT_NEAR(glm::dot(want, camera->transform().forward()), 1, 1e-4);
}

}  // namespace
}  // namespace sortie
