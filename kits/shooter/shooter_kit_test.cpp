// The kit as scene data wires it: every field and operation under the name a scene writes, a
// soldier prefab, and one round of play.

#include "kits/shooter/shooter_kit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kits/shooter/shooter_test_fixture.h"
#include "platform/core/scene_library.h"

namespace sortie {
namespace {

using namespace shooter_testing;
// Runs the fixture on scene files in a temporary folder. SetUp replaces the base version, so it
// has to write the files and open the library before it calls start_game itself.
class ShooterScene : public ShooterWorld {
protected:
    test::TempDir dir;
    SceneLibrary library;

    void write(const std::string& name, const std::string& text) { dir.write(name, text); }
    void SetUp() override {
        std::filesystem::create_directories(dir / "prefabs");
        write("build.json", R"({"scenes": ["Range"]})");
        write("assets.json", R"({"assets": []})");
        // The head's centre is 1.6 up, level with the player's camera in the scene below, and 100
        // health is less than one rifle shot to the head takes.
        write("prefabs/Soldier.json", R"({"name": "Soldier", "components": [
            {"class": "Enemy", "health": 100, "waypoints": [], "waypointTolerance": 0.3,
             "patrolSpeed": 1.5, "chaseSpeed": 3, "turnSpeed": 240, "sightRange": 30,
             "fieldOfView": 120, "sightInterval": 0.2, "eyeHeight": 1.6, "aimHeight": 0,
             "preferredDistance": 8, "fireInterval": 1, "shotDamage": 10, "hitChance": 1,
             "aimCone": 15, "forgetTime": 5, "removeDelay": 3, "sightMask": -1, "state": "Idle"}],
          "children": [
            {"name": "Head", "position": [0, 1.6, 0], "components": [
                {"class": "SphereCollider", "radius": 0.25}, {"class": "HitZone", "kind": "Head"}]},
            {"name": "Body", "position": [0, 0.8, 0], "components": [
                {"class": "CapsuleCollider", "radius": 0.35, "height": 1.3},
                {"class": "HitZone", "kind": "Body", "multiplier": 1}]}]})");
        // The player at y 1 and the camera 0.6 above it put the eye at 1.6, looking along +z at
        // the soldier's head 10 away; the crate at x 3 stands off that line. The "set" entry
        // lowers the prefab's shotDamage from 10 to 5.
        write("Range.json", R"({"objects": [
          {"name": "Mission", "components": [{"class": "FakeMission"}]},
          {"name": "Ground", "position": [0, -0.5, 0],
           "components": [{"class": "BoxCollider", "size": [50, 1, 50]}]},
          {"name": "Crosshair", "components": [{"class": "Image"}]},
          {"name": "Player", "tag": "Player", "position": [0, 1, 0], "components": [
              {"class": "CharacterController"}, {"class": "PlayerBody"}, {"class": "DamageTaker"},
              {"class": "WeaponSet",
               "weapons": ["Player/Camera/Pistol:Weapon", "Player/Camera/Rifle:Weapon"]}],
           "children": [{"name": "Camera", "position": [0, 0.6, 0],
             "components": [{"class": "RecoilProbe"}],
             "children": [
               {"name": "Pistol", "components": [{"class": "Weapon", "camera": "Player/Camera",
                 "crosshair": "Crosshair:Image"}]},
               {"name": "Rifle", "components": [{"class": "Weapon", "camera": "Player/Camera",
                 "crosshair": "Crosshair:Image", "damage": 50, "fireInterval": 0.1,
                 "range": 150, "magazineSize": 20, "reloadTime": 2, "ammo": 20, "recoil": 0.5,
                 "hitMask": -1}]}]}]},
          {"prefab": "Soldier", "name": "Soldier", "position": [0, 0, 10], "rotation": [0, 180, 0],
           "set": {":Enemy.shotDamage": 5}},
          {"name": "Crate", "position": [3, 0.5, 6],
           "components": [{"class": "BoxCollider"}, {"class": "Destroyable", "health": 30}]}
        ]})");
        std::vector<SceneProblem> problems;
        library.open(dir.path(), problems);
        for (const auto& p : problems)
            ADD_FAILURE() << p.to_string();
        start_game(&library);
    }
    // Members of this class are destroyed before those of the base, so without this reset the
    // runtime would outlive library.
    void TearDown() override { rt.reset(); }  // before the library it reads goes
};

TEST_F(ShooterScene, ASceneWiresTheKitAndARoundPlaysOut) {
    for (const SceneProblem& p : library.check(*types_))
        ADD_FAILURE() << p.to_string();
    // Both values must be stored before the load, since WeaponSet reads them as it starts: gun 1
    // counts as held only if its flag is an int of the owned value, and otherwise gun 0 is drawn.
    rt->store().set_int("SelectedGun", 1);
    rt->store().set_int("Gun1Purchased", 1);
    ASSERT_TRUE(rt->load_scene("Range"));
    step();
    GameObject* player = rt->find("Player");
    ASSERT_TRUE(player);
    auto* set = player->get_component<WeaponSet>();
    EXPECT_EQ(set->current(), 1);
    // The player has no WeaponSelector, so Draw switches the guns' objects itself, and find passes
    // over the one switched off.
    EXPECT_FALSE(rt->find("Player/Camera/Pistol"));  // hidden
    Weapon* rifle = rt->find("Player/Camera/Rifle")->get_component<Weapon>();
    Enemy* soldier = rt->find("Soldier")->get_component<Enemy>();
    // The prefab gives the head no tag: the kit sets this one, which Weapon's auto-fire aim looks
    // for.
    EXPECT_EQ(rt->find("Soldier/Head")->tag(), "Flesh");

    // The soldier spots the player and shoots; the player answers with one rifle shot to the
    // head (50 x 4).
    seconds(1.5f);
    EXPECT_EQ(soldier->state(), EnemyState::Alert);
    auto* victim = player->get_component<DamageTaker>();
    EXPECT_GE(victim->hits, 1);
    // Two hits, for example, must come to 10, at the scene's 5 a shot.
    EXPECT_FLOAT_EQ(victim->taken, 5.0f * static_cast<float>(victim->hits));
    // The button is down for one step of 1/60 second, shorter than the rifle's 0.1 fireInterval,
    // so a single round leaves: 20 becomes 19 and the camera gets one kick of 0.5.
    input->press_button("Fire1");
    step();
    input->release_button("Fire1");
    EXPECT_TRUE(soldier->dead());
    // Comparing the whole list also fixes the order of the two calls and that the mission heard
    // nothing else.
    EXPECT_EQ(take_heard(), (std::vector<std::string>{"EnemyDead", "HeadShot"}));
    EXPECT_EQ(rifle->ammo(), 19);
    EXPECT_FLOAT_EQ(rt->find("Player/Camera")->get_component<RecoilProbe>()->total, 0.5f);

    // "Die" reaches the body and empties the health pool.
    const int hits = victim->hits;
    rt->send_message(*player, "Die");
    EXPECT_EQ(victim->hits, hits + 1);
    // The total still includes the soldier's earlier hits, so it can exceed the lethal amount.
    EXPECT_GE(victim->taken, kLethalDamage);
}

}  // namespace
}  // namespace sortie
