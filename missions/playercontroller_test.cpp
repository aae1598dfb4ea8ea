// The player body in a small arena loaded from scene data: a ground box, the player with its
// capsule, the weapon kit's scripts, two sound channels, two animators, a health text and a pain
// flash; ladders, ceilings and ledges are added per test.

#include "missions/playercontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "missions/camandweapanims.h"
#include "missions/edgeclimbtriggeractivate.h"
#include "missions/ladder1.h"
#include "missions/multidimensionalint.h"
#include "missions/multidimensionalweapons.h"
#include "missions/player_types.h"
#include "platform/core/scene_library.h"
#include "platform/core/test_support.h"
#include "platform/modules/services.h"

namespace sortie {
namespace {

namespace fs = std::filesystem;
// Each step() advances the runtime by this much, so the expected distances and times in the tests
// are multiples of it. Gravity of 20, for one, takes 20 / 60 = 1/3 off the upward speed per frame.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kPlayerLayer = 8;
// Stands for a layer that the headroom ray is told to skip; the crouching test clears this layer's
// bit in the player's mask.
constexpr int kOtherLayer = 9;

// Scene data of the shooter kit's that the player's records describe.
struct WaveTable : Behaviour {
    std::vector<MultiDimensionalInt> waves;
    std::vector<MultiDimensionalWeapons> models;
    // The strings must match the keys that the "Waves" object uses in arena_scene(). The class
    // name used there comes from the types.add call in SetUp().
    static void bind(Binder<WaveTable>& b) {
        b.field("waves", &WaveTable::waves);
        b.field("models", &WaveTable::models);
    }
};

// sounding() reports clips by these names. The jump clip's length matters to the sound tests: a
// hop lasts about 0.2 s, so a clip of 0.5 is still sounding when the player lands.
const char* kAssets = R"({"assets": [
  {"name": "walk", "kind": "clip", "length": 1}, {"name": "run", "kind": "clip", "length": 1},
  {"name": "crouch", "kind": "clip", "length": 1}, {"name": "climb", "kind": "clip", "length": 1},
  {"name": "jump", "kind": "clip", "length": 0.5}, {"name": "land", "kind": "clip", "length": 0.3},
  {"name": "hurt0", "kind": "clip", "length": 0.4}, {"name": "hurt1", "kind": "clip", "length": 0.4},
  {"name": "hurt2", "kind": "clip", "length": 0.4}]})";

// Spliced into the scene twice, for the weapon root and for the head, so both animators offer the
// same three parameters and a test can check that they are driven alike.
const char* kAnimator = R"({"class": "Animator", "parameters": [
  {"name": "jump", "type": "Bool"}, {"name": "grounded", "type": "Bool"},
  {"name": "speed", "type": "Float"}]})";

// The ground box is 1 high and centred at -0.5, so its top lies at height 0. The capsule is 2 high
// and centred at 1, which puts the player's origin at its feet: place(Vec3(0, 0, 0)) stands it on
// the ground. References are written as object paths, with ":Class" added where a component is
// wanted.
std::string arena_scene() {
    return std::string(R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0],
   "components": [{"class": "BoxCollider", "size": [200, 1, 200]}]},
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Health", "components": [{"class": "Text"}]},
    {"name": "Flash", "components": [{"class": "Image"}]}]},
  {"name": "Waves", "components": [{"class": "WaveTable",
    "waves": [{"NpcCounts": [3, 2], "NpcLoads": [1], "NpcDelay": [0.5, 2],
               "NpcTypes": ["Ground", null]}],
    "models": [{"weaponObject": "Canvas", "weaponObject2": null, "weaponObjectBack": "Ground",
                "muzzleFlashRenderer": "Canvas/Flash", "muzzleSmokePos": "Canvas/Health",
                "shellEjectPos": "Ground"}]}]},
  {"name": "Player", "tag": "Player", "layer": 8, "components": [
    {"class": "CharacterController", "height": 2, "center": [0, 1, 0]},
    {"class": "WeaponSelector", "weapons": ["Player/Camera/WeaponRoot/Gun"]},
    {"class": "LookScript", "camera": "Player/Camera"},
    {"class": "playercontroller", "mycamera": "Player/Camera",
     "healthtext": "Canvas/Health:Text", "painflashtexture": "Canvas/Flash:Image",
     "hurtsounds": ["hurt0", "hurt1", "hurt2"], "recoilCamera": "Player/Camera",
     "Deadplayer": "DeadBody", "weaponroot": "Player/Camera/WeaponRoot", "head": "Player/Head",
     "myAudioSource": "Player/Feet:AudioSource", "myAudioSource2": "Player/Voice:AudioSource",
     "walkloop": "walk", "runloop": "run", "crouchloop": "crouch", "climbloop": "climb",
     "jumpclip": "jump", "landclip": "land"}],
   "children": [
    {"name": "Camera", "position": [0, 1.75, 0], "components": [{"class": "CameraRotation"}],
     "children": [{"name": "WeaponRoot", "components": [)") +
           kAnimator + R"(], "children": [{"name": "Gun"}]}]},
    {"name": "Head", "components": [)" +
           kAnimator + R"(]},
    {"name": "Feet", "components": [{"class": "AudioSource", "playOnAwake": false}]},
    {"name": "Voice", "components": [{"class": "AudioSource", "playOnAwake": false}]}]}
]})";
}

// Writes the whole project to disk in its constructor, so the files exist as soon as the fixture's
// first member does. The TempDir base is built before `dir` reads its path.
struct ArenaFiles : test::TempDir {
    const fs::path dir = path();
    ArenaFiles() {
        write("assets.json", kAssets);
        write("build.json", R"({"scenes": ["Arena"]})");
        write("Arena.json", arena_scene());
        // "DeadBody" is the name that the player's Deadplayer setting refers to. The twelve
        // numbers all differ, so a component loaded into the wrong field or axis would show.
        write("prefabs/DeadBody.json", R"({"name": "DeadBody", "components": [
          {"class": "CamAndWeapAnims", "camPosAnim": [1, 2, 3], "camAngleAnim": [4, 5, 6],
           "weapPosAnim": [7, 8, 9], "weapAngleAnim": [10, 11, 12]}]})");
    }
};

// The runtime is declared after the files, library and type registry, so it is destroyed before
// them; it is given pointers to the last two. The raw pointers below are looked up once in SetUp()
// and never refreshed, so a test that kills the player must not use them afterwards.
struct PlayerTest : ::testing::Test {
    ArenaFiles files;
    SceneLibrary lib;
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    Input* input = nullptr;
    Audio* audio = nullptr;
    playercontroller* pc = nullptr;
    CharacterController* body = nullptr;
    AudioSource* feet = nullptr;
    AudioSource* voice = nullptr;
    GameObject* player = nullptr;

    // Types and modules come before load_scene, because the scene names component classes and its
    // scripts use the modules. One frame then runs before anything is looked up, and settle()
    // comes last so that each test begins with the player standing on the ground.
    void SetUp() override {
        register_physics_types(types);
        register_services_types(types);
        register_ui_types(types);
        register_weapon_kit_types(types);
        register_missions_player_types(types);
        types.add<WaveTable>("WaveTable");
        std::vector<SceneProblem> problems;
        lib.open(files.dir, problems);
        for (const SceneProblem& p : problems)
            ADD_FAILURE() << p.to_string();
        RuntimeOptions o;
        o.types = &types;
        o.scenes = &lib;
        rt = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt);
        add_service_modules(*rt);
        rt->add_module<Physics>();
        rt->add_module<UiModule>();
        input = rt->module<Input>();
        audio = rt->module<Audio>();
        rt->load_scene("Arena");
        step();
        // A line logged while the arena loads or runs its first frame fails the test, so scene
        // data added to arena_scene() has to load without a warning.
        for (const auto& l : rt->log().lines())
            ADD_FAILURE() << l.text;
        player = rt->find("Player");
        ASSERT_NE(player, nullptr);
        pc = player->get_component<playercontroller>();
        body = player->get_component<CharacterController>();
        feet = rt->find("Player/Feet")->get_component<AudioSource>();
        voice = rt->find("Player/Voice")->get_component<AudioSource>();
        // A fatal failure in SetUp() makes the test framework skip the test body, so the tests use
        // these pointers without checking them again.
        ASSERT_TRUE(pc && body && feet && voice);
        settle();
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            rt->step(kFrame);
    }
    // Rounds instead of truncating, since the float division can land just under a whole number
    // and would then lose a frame. 0.5 gives 30 frames, 1.5 gives 90.
    void seconds(float s) { step(static_cast<int>(std::lround(s / kFrame))); }
    // Until the player has stood on the ground for a few frames.
    void settle() {
        // Waits for both the capsule's own ground flag and the controller's record of it, because
        // the two need not change in the same frame. The limit of 600 frames, 10 s, keeps a player
        // that never lands from hanging the test.
        for (int i = 0; i < 600 && !(body->is_grounded() && pc->prevGrounded); ++i)
            step();
        step(3);
        // The assertion returns from settle() only; a caller in the middle of a test carries on
        // after the failure is recorded.
        ASSERT_TRUE(body->is_grounded());
    }
    Vec3 where() const { return player->transform().position(); }
    // Moves the transform directly and leaves the controller's own state alone: moveDirection, for
    // instance, keeps whatever fall speed it had.
    void place(Vec3 p) { player->transform().set_position(p); }
    // A clock time past every jump interval, so that a jump is allowed now.
    void allow_jump() { pc->nextjump = 0; }

    // The clips a channel sounds now, its own clip first, then its one-shots.
    std::vector<std::string> sounding(const AudioSource* s) const {
        std::vector<std::string> out;
        // The voices of all sources come in one list, so they are picked out by source. A paused
        // channel's voices are not in it, which is why the landing test counts held one-shots with
        // one_shots_playing() instead.
        for (const Voice& v : audio->audible())
            if (v.source == s) out.push_back(v.clip->name);
        return out;
    }
    // The lookup is not checked, so the path must name an existing object that has an Animator.
    Animator& animator(const char* path) { return *rt->find(path)->get_component<Animator>(); }

    // `centre` is the middle of the box, so a ceiling's underside is at centre.y - size.y / 2:
    // centred at 2.6 and 1 high, it leaves 2.1 units of room above the ground.
    GameObject& box(const std::string& name, Vec3 centre, Vec3 size, int layer = 0,
                    bool trigger = false) {
        GameObject& o = rt->create_object(name);
        o.set_layer(layer);
        o.transform().set_position(centre);
        auto& c = o.add_component<BoxCollider>();
        c.set_size(size);
        c.set_trigger(trigger);
        return o;
    }
    // A ladder volume around the line from `bottom` to `top`, facing `yaw`.
    Ladder1& ladder(Vec3 bottom, Vec3 top, float yaw = 0) {
        // The volume is 12 high whatever the ladder's length and is centred on its midpoint: a
        // ladder from 0 to 8 gets a volume from -2 to 10. It is a trigger, so the player can stand
        // inside it.
        GameObject& o = box("Ladder", (bottom + top) * 0.5f, Vec3(3, 12, 3), 0, true);
        o.transform().set_rotation(euler_to_quat({0, yaw, 0}));
        auto& l = o.add_component<Ladder1>();
        GameObject& b = rt->create_object("Bottom");
        b.transform().set_position(bottom);
        GameObject& t = rt->create_object("Top");
        t.transform().set_position(top);
        // Both ends are set before the next step(), in which the ladder starts. Callers step once
        // before they move the player into the volume.
        l.ladderBottom = &b;
        l.ladderTop = &t;
        return l;
    }
    bool logged(const std::string& part) const {
        for (const auto& l : rt->log().lines())
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(PlayerTest, BindsEveryFieldUnderItsNameWithItsDefault) {
    // A new component is used because the arena's player has already run for many frames and
    // carries values from the scene. The table is compared before the next step, while the fields
    // still hold their initial values.
    GameObject& o = rt->create_object("Fresh");
    auto& fresh = o.add_component<playercontroller>();
    const ClassInfo* cls = types.find("playercontroller");
    ASSERT_NE(cls, nullptr);
    const std::pair<const char*, const char*> defaults[] = {
        {"respondstoInput", "true"},
        {"jumpHeight", "2"},
        {"jumpinterval", "1.5"},
        {"regen", "100"},
        {"gravity", "20"},
        {"normalspeed", "4"},
        {"runspeed", "8"},
        {"crouchspeed", "1"},
        {"normalHeight", "2"},
        {"crouchHeight", "1"},
        {"camerahighposition", "1.75"},
        {"cameralowposition", "0.9"},
        {"dampTime", "2"},
        {"climbspeed", "2"},
        {"falldamage", "0"},
        {"falltreshold", "2"},
        {"hitpoints", "1000"},
        {"maxhitpoints", "1000"},
        {"crouching", "false"},
        {"running", "false"},
        {"canrun", "true"},
        {"canrun2", "true"},
        {"canclimb", "true"},
        {"nextjump", "1.2"},
        {"airTime", "0"},
        {"prevGrounded", "false"},
        {"nextcheck", "0"},
        {"climbladder", "false"},
    };
    for (const auto& [name, shown] : defaults) {
        const FieldInfo* f = cls->field(name);
        ASSERT_NE(f, nullptr) << name;
        // playercontroller has two bases, so its address and that of its Object part need not be
        // the same; the cast hands over the Object part explicitly. The value is compared as text,
        // so 1.75 must also print as "1.75".
        EXPECT_EQ(f->type->show(f->address(static_cast<Object*>(&fresh))), shown) << name;
    }
    for (const char* name :
         {"mycamera",      "healthtext",    "hurtsounds",         "painflashtexture",
          "recoilCamera",  "Deadplayer",    "weaponroot",         "head",
          "mask",          "myAudioSource", "myAudioSource2",     "walkloop",
          "runloop",       "crouchloop",    "climbloop",          "jumpclip",
          "landclip",      "speed",         "cameranextposition", "forward",
          "right",         "moveDirection", "targetDirection",    "targetVelocity",
          "addVector",     "localvelocity", "ladderposition",     "ladderforward",
          "climbdirection"})
        EXPECT_NE(cls->field(name), nullptr) << name;
    // The health tests send "Damage" as a message with a float argument, so the method has to be
    // bound under this name with a float parameter.
    ASSERT_NE(cls->method("Damage"), nullptr);
    EXPECT_EQ(cls->method("Damage")->param, Arg::Kind::Float);

    // Started: the speed and the camera's target come from the settings.
    fresh.normalspeed = 5;
    // Differs from the default of 1.75, so the check below can tell that the camera's target was
    // taken from the setting when the component started, and not from a constant.
    fresh.camerahighposition = 1.5f;
    step();
    EXPECT_FLOAT_EQ(fresh.cameranextposition, 1.5f);
}

TEST_F(PlayerTest, RecordsAndTheAnimationOffsetsLoadFromSceneData) {
    auto* table = rt->find("Waves")->get_component<WaveTable>();
    ASSERT_EQ(table->waves.size(), 1u);
    const MultiDimensionalInt& w = table->waves[0];
    EXPECT_EQ(w.NpcCounts, (std::vector<std::int32_t>{3, 2}));
    EXPECT_EQ(w.NpcLoads, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(w.NpcDelay, (std::vector<float>{0.5f, 2}));
    ASSERT_EQ(w.NpcTypes.size(), 2u);
    EXPECT_EQ(w.NpcTypes[0].get(), rt->find("Ground"));
    // A null in the list loads as an empty reference and keeps its place, which is why the size
    // above is 2.
    EXPECT_FALSE(w.NpcTypes[1]);
    ASSERT_EQ(table->models.size(), 1u);
    const MultiDimensionalWeapons& m = table->models[0];
    EXPECT_EQ(m.weaponObject.get(), rt->find("Canvas"));
    EXPECT_FALSE(m.weaponObject2);
    EXPECT_EQ(m.weaponObjectBack.get(), rt->find("Ground"));
    EXPECT_EQ(m.muzzleFlashRenderer.get(), rt->find("Canvas/Flash"));
    EXPECT_EQ(m.muzzleSmokePos.get(), rt->find("Canvas/Health"));
    EXPECT_EQ(m.shellEjectPos.get(), rt->find("Ground"));

    GameObject* dead = rt->instantiate("DeadBody", Vec3(0), quat_identity());
    ASSERT_NE(dead, nullptr);
    auto* anims = dead->get_component<CamAndWeapAnims>();
    ASSERT_NE(anims, nullptr);
    EXPECT_EQ(anims->camPosAnim, Vec3(1, 2, 3));
    EXPECT_EQ(anims->camAngleAnim, Vec3(4, 5, 6));
    EXPECT_EQ(anims->weapPosAnim, Vec3(7, 8, 9));
    EXPECT_EQ(anims->weapAngleAnim, Vec3(10, 11, 12));
}

// ---- walking and running ----------------------------------------------------------------------

TEST_F(PlayerTest, WalksAlongTheCamerasHeadingAtTheWalkingSpeed) {
    // `direction` is in world space. At yaw 90 the camera looks along +x, so pushing forward moves
    // the player along +x and pushing right moves it along -z.
    struct Case {
        float yaw, h, v;
        Vec3 direction;
    };
    const Case cases[] = {
        {0, 0, 1, {0, 0, 1}},
        {0, 1, 0, {1, 0, 0}},
        {0, 0, -1, {0, 0, -1}},
        {90, 0, 1, {1, 0, 0}},
        {90, 1, 0, {0, 0, -1}},
        {0, 1, 1, {0.70710678f, 0, 0.70710678f}},  // diagonals are no faster
    };
    auto* look = player->get_component<LookScript>();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "yaw " << c.yaw << " h " << c.h << " v " << c.v);
        look->set_view(c.yaw, 0);
        // Each case starts from the origin with the axes at zero and waits until the player
        // stands, so that no movement left from the case before enters the measurement.
        place(Vec3(0, 0, 0));
        input->set_axis("Horizontal", 0);
        input->set_axis("Vertical", 0);
        settle();
        const Vec3 from = where();
        input->set_axis("Horizontal", c.h);
        input->set_axis("Vertical", c.v);
        seconds(1);
        const Vec3 moved = where() - from;
        // One second at speed 4 covers 4 units, or 4 * 0.707 = 2.83 along each axis on a diagonal.
        // The tolerance of 0.05 is less than one frame's step, 4 / 60 = 0.067, so the player must
        // move at full speed from the first frame.
        EXPECT_NEAR(moved.x, 4 * c.direction.x, 0.05f);
        EXPECT_NEAR(moved.z, 4 * c.direction.z, 0.05f);
        EXPECT_NEAR(moved.y, 0, 0.01f);
        EXPECT_FLOAT_EQ(pc->speed, 4);
        EXPECT_FALSE(pc->running);
    }
}

TEST_F(PlayerTest, RunsOnlyForwardWithFire2WhileStanding) {
    struct Case {
        const char* name;
        bool fire2;
        bool crouch;
        float h, v;
        bool running;
        float speed;
    };
    const Case cases[] = {
        {"forward with Fire2", true, false, 0, 1, true, 8},
        {"forward without Fire2", false, false, 0, 1, false, 4},
        {"backwards with Fire2", true, false, 0, -1, false, 4},
        {"sideways with Fire2", true, false, 1, 0, false, 4},
        {"crouching with Fire2", true, true, 0, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input->set_axis("Horizontal", 0);
        input->set_axis("Vertical", 0);
        // Lets go of the Fire2 of the case before, which would otherwise still be held.
        input->release_all();
        place(Vec3(0, 0, 0));
        settle();
        // Crouch toggles, so it is pressed only when the posture differs from the one wanted, and
        // for a single frame. The last case depends on the crouched posture winning over Fire2.
        if (pc->crouching != c.crouch) {
            input->press_button("Crouch");
            step();
            input->release_button("Crouch");
        }
        ASSERT_EQ(pc->crouching, c.crouch);
        if (c.fire2) input->press_button("Fire2");
        input->set_axis("Horizontal", c.h);
        input->set_axis("Vertical", c.v);
        // The first half second gets the player up to speed; only the second half is measured.
        // Running covers 8 * 0.5 = 4 units in it, crouching 1 * 0.5 = 0.5.
        seconds(0.5f);
        const Vec3 from = where();
        seconds(0.5f);
        EXPECT_EQ(pc->running, c.running);
        EXPECT_FLOAT_EQ(pc->speed, c.speed);
        EXPECT_NEAR(glm::length(where() - from), c.speed * 0.5f, 0.05f);
    }
}

TEST_F(PlayerTest, CrouchingAndStandingUpNeedHeadroom) {
    // The frame after the release lets the key be seen as up, so the next call counts as a new
    // press and toggles the posture again.
    auto crouch_key = [&] {
        input->press_button("Crouch");
        step();
        input->release_button("Crouch");
        step();
    };
    // 2.1 units of room on a layer the ray tests: no crouch.
    GameObject& low = box("Low", Vec3(0, 2.6f, 0), Vec3(4, 1, 4));
    crouch_key();
    EXPECT_FALSE(pc->crouching);
    // The same ceiling on a layer outside the mask does not count.
    pc->mask = ~static_cast<std::int32_t>(layer_bit(kOtherLayer));
    low.set_layer(kOtherLayer);
    rt->module<Physics>()->sync_transforms();
    crouch_key();
    EXPECT_TRUE(pc->crouching);
    crouch_key();
    EXPECT_FALSE(pc->crouching);
    rt->destroy(low);
    step();
    // 2.3 units of room: crouches; the capsule shrinks and the camera sinks. The player's own
    // colliders (a head hit box here) are no ceiling.
    pc->mask = -1;
    // The camera sits at a height of 1.75 straight above the feet, so this sphere lies in the
    // column below the ceiling, where a ray that counted the player's own colliders would hit it.
    rt->find("Player/Camera")->add_component<SphereCollider>().set_radius(0.2f);
    box("High", Vec3(0, 2.8f, 0), Vec3(4, 1, 4));
    crouch_key();
    EXPECT_TRUE(pc->crouching);
    EXPECT_FLOAT_EQ(body->height(), 1);
    // The centre drops to half the new height, so the capsule spans 0 to 1 and its feet stay on
    // the ground. Standing up puts it back to a height of 2 centred at 1.
    EXPECT_EQ(body->center(), Vec3(0, 0.5f, 0));
    EXPECT_FALSE(pc->canrun || pc->canrun2 || pc->canclimb);
    // The camera moves towards its new height over several frames, hence the wait before it is
    // compared.
    seconds(2);
    EXPECT_NEAR(rt->find("Player/Camera")->transform().local_position().y, 0.9f, 0.01f);
    // A ceiling lowered over the crouching player keeps it down.
    GameObject& lid = box("Lid", Vec3(0, 1.9f, 0), Vec3(4, 1, 4));
    crouch_key();
    EXPECT_TRUE(pc->crouching);
    rt->destroy(lid);
    step();
    crouch_key();
    EXPECT_FALSE(pc->crouching);
    EXPECT_FLOAT_EQ(body->height(), 2);
    EXPECT_EQ(body->center(), Vec3(0, 1, 0));
    seconds(2);
    EXPECT_NEAR(rt->find("Player/Camera")->transform().local_position().y, 1.75f, 0.01f);
}

// ---- jumping, falling and landing -------------------------------------------------------------

TEST_F(PlayerTest, HoldingJumpJumpsOnceAndAgainOnlyAnIntervalAfterTheLastAirborneFrame) {
    Animator& weapon = animator("Player/Camera/WeaponRoot");
    Animator& head = animator("Player/Head");
    allow_jump();
    input->press_button("Jump");
    std::vector<double> takeoffs;
    std::vector<double> last_air_before;  // the last airborne frame before each take-off
    double last_air = -1;
    float peak = 0;
    // Jump stays held for the whole 6 s. One cycle is about 0.2 s in the air and 1.5 s of waiting,
    // which leaves room for more than the two take-offs needed below.
    for (int i = 0; i < 6 * 60; ++i) {
        // Both states are read before the frame runs. `air` tells whether the frame starts
        // airborne, and a take-off is the frame in which "jump" goes from false to true, so the
        // parameter has to drop again between two jumps.
        const bool air = !body->is_grounded();
        const bool was_jumping = weapon.get_bool("jump");
        step();
        if (air) last_air = rt->time().time;
        if (!was_jumping && weapon.get_bool("jump")) {
            EXPECT_TRUE(head.get_bool("jump"));
            takeoffs.push_back(rt->time().time);
            last_air_before.push_back(last_air);
            EXPECT_FLOAT_EQ(pc->moveDirection.y, 2);
        }
        peak = std::max(peak, where().y);
    }
    ASSERT_GE(takeoffs.size(), 2u);
    // A take-off speed of 2 against a gravity of 20, a sixtieth of a second at a time.
    EXPECT_NEAR(peak, (2 + 5 / 3.0f + 4 / 3.0f + 1 + 2 / 3.0f + 1 / 3.0f) * kFrame, 1e-4f);
    // Starts at 1 because the first jump was let through by allow_jump(). For the others the wait
    // runs from the last airborne frame, not from the take-off, and ends on the first frame past
    // 1.5 s; the extra 1e-4 allows for rounding in the clock.
    for (std::size_t k = 1; k < takeoffs.size(); ++k) {
        const double wait = takeoffs[k] - last_air_before[k];
        EXPECT_GT(wait, 1.5);
        EXPECT_LE(wait, 1.5 + kFrame + 1e-4);
    }
    // Let go: no more jumps, and the parameter drops on the next grounded frame.
    input->release_button("Jump");
    // Three seconds is well past the jump interval, so a player that still acted on the button
    // would have had time to jump again.
    seconds(3);
    EXPECT_FALSE(weapon.get_bool("jump"));
    EXPECT_TRUE(weapon.get_bool("grounded"));
    EXPECT_TRUE(body->is_grounded());
}

TEST_F(PlayerTest, TakeOffPlaysTheJumpClipOnBothChannelsAndLandingPlaysTheLandClip) {
    // Walking: the footsteps loop on the main channel.
    input->set_axis("Vertical", 1);
    seconds(0.5f);
    EXPECT_EQ(sounding(feet), (std::vector<std::string>{"walk"}));
    allow_jump();
    input->press_button("Jump");
    step();
    input->release_button("Jump");
    EXPECT_FALSE(body->is_grounded());
    EXPECT_EQ(sounding(feet), (std::vector<std::string>{"walk", "jump"}));
    EXPECT_EQ(sounding(voice), (std::vector<std::string>{"jump"}));
    // The main channel still sounds when it lands: no land clip.
    for (int i = 0; i < 120 && !body->is_grounded(); ++i)
        step();
    ASSERT_TRUE(body->is_grounded());
    // Landing sets the time before which no further landing sound may play, 0.8 s ahead. It does
    // so even here, where no clip is played.
    EXPECT_EQ(pc->nextcheck, static_cast<float>(rt->time().time + 0.8));
    EXPECT_EQ(sounding(voice), (std::vector<std::string>{"jump"}));

    // Standing still the main channel pauses, and the landing is heard.
    input->set_axis("Vertical", 0);
    // One second outlasts both the 0.8 s block set by the first landing and the jump clip on the
    // second channel, so neither affects the second jump.
    seconds(1);
    EXPECT_TRUE(sounding(feet).empty());
    voice->stop();
    // Counted beforehand because the paused channel may still hold one-shots from earlier; only
    // the increase belongs to this jump.
    const std::size_t shots = feet->one_shots_playing();
    allow_jump();
    input->press_button("Jump");
    step();
    input->release_button("Jump");
    // Held, not heard: standing still pauses the main channel in the same frame.
    EXPECT_EQ(feet->one_shots_playing(), shots + 1);
    EXPECT_EQ(sounding(voice), (std::vector<std::string>{"jump"}));
    for (int i = 0; i < 120 && !body->is_grounded(); ++i)
        step();
    EXPECT_EQ(sounding(voice), (std::vector<std::string>{"jump", "land"}));
}

TEST_F(PlayerTest, WalkingOffALedgeSoundsLikeATakeOffAndCountsAirTimeFromThere) {
    // The box's top is at height 2 and its edge at z = 1, so walking forward takes the player off
    // it within the 120 frames allowed.
    box("Ledge", Vec3(0, 1.5f, 0), Vec3(2, 1, 2));
    place(Vec3(0, 2, 0));
    settle();
    input->set_axis("Vertical", 1);
    int frames = 0;
    for (; frames < 120 && body->is_grounded(); ++frames)
        step();
    ASSERT_FALSE(body->is_grounded());
    EXPECT_EQ(sounding(voice), (std::vector<std::string>{"jump"}));
    step(10);
    // The frame in which the player leaves the ground adds nothing to the air time; the ten frames
    // after it add one frame each, about 0.167 s.
    EXPECT_NEAR(pc->airTime, 10 * kFrame, 1e-4f);
}

TEST_F(PlayerTest, LandingAfterTheThresholdHurtsByTwiceTheAirTimesFallDamage) {
    struct Case {
        const char* name;
        float falldamage;
        float falltreshold;
        float damage;  // after about 3 s of air time
    };
    const Case cases[] = {
        {"no fall damage by default", 0, 2, 0},
        {"10 a second for 3 s", 10, 2, 60},
        {"shorter than the threshold", 10, 5, 0},
    };
    auto* recoil = rt->find("Player/Camera")->get_component<CameraRotation>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc->falldamage = c.falldamage;
        pc->falltreshold = c.falltreshold;
        // Regeneration would give back some of the lost hit points before they are compared.
        pc->regen = 0;
        pc->hitpoints = 1000;
        // A landing keeps the speed of the fall; start each drop from rest.
        pc->moveDirection.y = 0;
        // A fall from rest over 90 units under a gravity of 20 takes 3 s, as 20 * 3 * 3 / 2 = 90.
        place(Vec3(0, 90, 0));
        float air = 0;
        // Ground contact alone cannot end the loop, since the capsule may still report the ground
        // it stood on before it was moved up. Some air time must have been seen first.
        for (int i = 0; i < 600 && (air == 0 || !body->is_grounded()); ++i) {
            step();
            air = std::max(air, pc->airTime);
        }
        ASSERT_TRUE(body->is_grounded());
        EXPECT_NEAR(air, 3, 0.1f);
        // Three seconds at 10 a second, doubled, is 60. The air time may be off by 0.1 s, which is
        // worth 2 hit points, hence the tolerance; the check below uses the measured air time and
        // is much tighter.
        EXPECT_NEAR(1000 - pc->hitpoints, c.damage, 2);
        if (c.damage > 0) {
            EXPECT_NEAR(1000 - pc->hitpoints, air * c.falldamage * 2, 1e-3f);
            EXPECT_GT(recoil->kick(), 0);
        }
        seconds(1);
    }
}

// ---- ladders ----------------------------------------------------------------------------------

TEST_F(PlayerTest, OnALadderTheVerticalAxisClimbsAndThePlayerIsPulledToTheLine) {
    // Turned by 180 degrees, the ladder's forward is -z, so its reverse, which the look script is
    // given, is +z.
    ladder(Vec3(0, 0, 3), Vec3(0, 8, 3), 180);
    auto* selector = player->get_component<WeaponSelector>();
    auto* look = player->get_component<LookScript>();
    GameObject* gun = rt->find("Player/Camera/WeaponRoot/Gun");
    step();  // the ladder starts
    // Half a unit to the side of the ladder's line, so the pull towards it can be measured along
    // x.
    place(Vec3(0.5f, 1, 3));
    input->set_axis("Vertical", 1);
    input->set_axis("Horizontal", 1);  // ignored on a ladder
    step(2);
    ASSERT_TRUE(pc->climbladder);
    EXPECT_TRUE(selector->hide_weapons());
    EXPECT_FALSE(gun->active_self());
    EXPECT_TRUE(look->climbing());
    EXPECT_NEAR(look->ladder_facing().z, 1, 1e-5f);  // the reverse of the ladder's forward
    const Vec3 a = where();
    step(6);
    const Vec3 b = where();
    // Six frames at a climbspeed of 2 make 0.2 units. The climb and the pull each cover that
    // distance in full; neither is shortened to share one speed.
    EXPECT_NEAR(b.y - a.y, 2 * 6 * kFrame, 1e-3f);  // climbspeed, whatever the pull
    EXPECT_NEAR(a.x - b.x, 2 * 6 * kFrame, 1e-3f);  // pulled at climbspeed too
    // The remaining sideways distance, less than 0.5, takes under 0.25 s at a speed of 2, so the
    // pull has ended by now.
    seconds(0.5f);
    // Pulled in until it is no more than 0.05 off the line (give or take the last frame's pull).
    EXPECT_LE(glm::length(Vec3(where().x, 0, where().z - 3)), 0.05f + 2 * kFrame);
    EXPECT_TRUE(sounding(feet) == std::vector<std::string>{"climb"});

    // Down again until the feet touch the ground: walking mode, the weapon comes back.
    input->set_axis("Horizontal", 0);
    input->set_axis("Vertical", -1);
    for (int i = 0; i < 300 && !body->is_grounded(); ++i)
        step();
    ASSERT_TRUE(body->is_grounded());
    // The ground contact comes out of the last frame's movement, so the controller gets one more
    // frame to act on it.
    step();
    EXPECT_TRUE(pc->climbladder);  // still inside the ladder's volume
    EXPECT_FALSE(selector->hide_weapons());
    EXPECT_TRUE(gun->active_self());
    EXPECT_FALSE(look->climbing());
}

TEST_F(PlayerTest, TheLadderLinePointFollowsTheLaddersSlopeAndAFlatLadderStandsUpright) {
    struct Case {
        const char* name;
        Vec3 bottom, top;
        Vec3 wanted;  // at the player's height of 1
        Vec3 climb;
    };
    // The leaning ladder moves 2 along z over a rise of 4, so at height 1 its line is at z = 3 +
    // 0.5 = 3.5. The last two have no rise to divide by: the point stays at the bottom end and the
    // climb goes straight up.
    const Case cases[] = {
        {"upright", {0, 0, 3}, {0, 8, 3}, {0, 1, 3}, {0, 1, 0}},
        {"leaning", {0, 0, 3}, {0, 4, 5}, {0, 1, 3.5f}, glm::normalize(Vec3(0, 4, 2))},
        {"ends at one height", {1, 0, 3}, {1, 0, 5}, {1, 1, 3}, {0, 1, 0}},
        {"ends at one point", {1, 0, 3}, {1, 0, 3}, {1, 1, 3}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ladder1& l = ladder(c.bottom, c.top);
        step();
        place(Vec3(c.wanted.x, 1, c.wanted.z));
        step();
        ASSERT_TRUE(pc->climbladder);
        const float y = where().y;
        // The point is worked out at the height the player had when the trigger ran.
        EXPECT_NEAR(pc->ladderposition.x, c.wanted.x, 1e-3f);
        // The player may have moved up or down since the point was worked out, so the expected z
        // follows the line to the present height: 0.5 per unit on the leaning ladder, nothing on
        // the others.
        EXPECT_NEAR(pc->ladderposition.z, c.wanted.z + (c.climb.z / c.climb.y) * (y - 1), 0.02f);
        EXPECT_NEAR(glm::length(pc->climbdirection - c.climb), 0, 1e-5f);
        EXPECT_TRUE(std::isfinite(l.wantedX) && std::isfinite(l.wantedZ));
        // A ladder that goes away lets go of its climber.
        rt->destroy(l.game_object());
        step();
        EXPECT_FALSE(pc->climbladder);
        place(Vec3(0, 0, 0));
        settle();
    }
}

TEST_F(PlayerTest, LaddersIgnoreOtherTagsAndPlayerCollidersWithoutAController) {
    ladder(Vec3(0, 0, 3), Vec3(0, 8, 3));
    // A "Player" capsule that is not the controller's.
    GameObject& prop = rt->create_object("Prop");
    // This object has the tag but no playercontroller, and below, the real player has the
    // controller but loses the tag. Neither half alone may start a climb.
    prop.set_tag("Player");
    prop.transform().set_position(Vec3(0, 1, 3));
    prop.add_component<CharacterController>();
    // The controller's own capsule, on an object without the tag.
    player->set_tag("Untagged");
    place(Vec3(0, 1, 3));
    step(3);
    // Nothing drives the prop, so it is moved by hand inside the volume. The ladder must cope with
    // a tagged capsule that has no controller, without logging anything.
    prop.get_component<CharacterController>()->move(Vec3(0, 0.01f, 0));
    step(3);
    EXPECT_FALSE(pc->climbladder);
    for (const auto& l : rt->log().lines())
        ADD_FAILURE() << l.text;
}

TEST_F(PlayerTest, EdgeClimbTriggerOpensItsTriggerOnEntryAndLeavesItOpen) {
    // The zone reaches from z = 3 to 5, and one second of walking at speed 4 brings the player to
    // about z = 4, inside it. The "Edge" box begins at z = 7, out of reach.
    GameObject& zone = box("EdgeZone", Vec3(0, 1, 4), Vec3(2, 2, 2), 0, true);
    auto& opener = zone.add_component<EdgeClimbTriggerActivate>();
    GameObject& edge = box("Edge", Vec3(0, 3, 8), Vec3(2, 1, 2), 0, true);
    auto* edge_trigger = edge.get_component<BoxCollider>();
    // Starts disabled, so finding it enabled later can only be the opener's work.
    edge_trigger->set_enabled(false);
    opener.triggerToActivate = edge_trigger;
    input->set_axis("Vertical", 1);
    seconds(1);
    EXPECT_TRUE(edge_trigger->enabled());
    input->set_axis("Vertical", -1);
    // Two seconds backwards take the player well out of the zone, to about z = -4.
    seconds(2);
    EXPECT_TRUE(edge_trigger->enabled());
}

// ---- health -----------------------------------------------------------------------------------

TEST_F(PlayerTest, HealthTextShowsATenthRoundedHalfToEven) {
    // Exact halves go to the even neighbour: 995 is 99.5 and shows 100, 985 is 98.5 and shows 98,
    // 15 shows 2 and so does 25. A player with 0.4 hit points is still alive but reads "0".
    const std::pair<float, const char*> cases[] = {
        {1000, "100"}, {995, "100"}, {985, "98"}, {984.9f, "98"},  {15, "2"},
        {25, "2"},     {5, "0"},     {0.4f, "0"}, {999.4f, "100"},
    };
    auto* text = rt->find("Canvas/Health")->get_component<Text>();
    pc->regen = 0;
    for (const auto& [hp, shown] : cases) {
        pc->hitpoints = hp;
        step();
        EXPECT_EQ(text->text(), shown) << hp;
    }
    // The line is the player's: written over, it is right again the next frame.
    text->set_text("written over");
    step();
    EXPECT_EQ(text->text(), "100");
}

TEST_F(PlayerTest, RegenerationStopsAfterPassingTheMaximumByOneFrame) {
    pc->hitpoints = 999.5f;
    step();
    // One frame adds 100 / 60 = 1.67, which takes 999.5 to about 1001.17. The value is not cut
    // back to 1000; it just gets no more once it is past the maximum.
    EXPECT_FLOAT_EQ(pc->hitpoints, 999.5f + 100 * kFrame);
    step(10);
    EXPECT_FLOAT_EQ(pc->hitpoints, 999.5f + 100 * kFrame);
    // Far below, it climbs at the regeneration rate.
    pc->hitpoints = 500;
    seconds(1);
    EXPECT_NEAR(pc->hitpoints, 600, 0.01f);
}

TEST_F(PlayerTest, DamageKicksTheCameraPlaysAHurtClipAndFadesInThePainFlash) {
    auto* recoil = rt->find("Player/Camera")->get_component<CameraRotation>();
    auto* flash = rt->find("Canvas/Flash")->get_component<Image>();
    EXPECT_FLOAT_EQ(flash->fade_alpha(), 0);
    pc->regen = 0;
    EXPECT_EQ(rt->send_message(*player, "Damage", Arg::of(30.0f)), 1);
    // 30 / 3 * 0.5 = 5. No frame has run since the message, so the kick, the hit points and the
    // sound all change inside the call itself.
    EXPECT_FLOAT_EQ(recoil->kick(), 30.0f / 3 * 0.5f);
    EXPECT_FLOAT_EQ(pc->hitpoints, 970);
    EXPECT_TRUE(voice->is_playing());
    EXPECT_EQ(voice->clip().name().substr(0, 4), "hurt");
    EXPECT_GE(voice->pitch(), 0.9f);
    EXPECT_LE(voice->pitch(), 1.0f);
    // The fade restarts every frame, so the flash closes in on 1 - 500 / 1000 gradually.
    pc->Damage(470);
    step();
    EXPECT_LT(flash->fade_alpha(), 0.1f);
    seconds(3);
    EXPECT_NEAR(flash->fade_alpha(), 0.5f, 0.005f);
    EXPECT_EQ(rt->find("Canvas/Health")->get_component<Text>()->text(), "50");
}

TEST_F(PlayerTest, HurtClipsNeverRepeatTheLastOneAndFewerThanTwoAreSafe) {
    auto clip = [&](const char* n) { return ClipRef{lib.assets().find(n)}; };
    pc->regen = 0;
    auto hurt = [&] {
        // Silences the clip from the call before, so the first name returned is the one this hit
        // started.
        voice->stop();
        pc->Damage(1);
        const auto s = sounding(voice);
        return s.empty() ? std::string() : s[0];
    };
    // None: nothing to play, the damage still counts.
    pc->hurtsounds.clear();
    EXPECT_EQ(hurt(), "");
    EXPECT_FLOAT_EQ(pc->hitpoints, 999);
    // One: it plays every time.
    pc->hurtsounds = {clip("hurt0")};
    EXPECT_EQ(hurt(), "hurt0");
    EXPECT_EQ(hurt(), "hurt0");
    // Two: they take turns.
    pc->hurtsounds = {clip("hurt0"), clip("hurt1")};
    // Slot 0 counts as played last even in a new list, so hurt1 comes first. It then moves to slot
    // 0 and hurt0 is the only one left to choose, and so on in turn.
    EXPECT_EQ(hurt(), "hurt1");
    EXPECT_EQ(hurt(), "hurt0");
    EXPECT_EQ(hurt(), "hurt1");
    // Three: never the same twice running, and every one of them comes up.
    pc->hurtsounds = {clip("hurt0"), clip("hurt1"), clip("hurt2")};
    // Matches slot 0 of the list just set, so the first pick must already differ from it.
    std::string last = "hurt0";
    std::vector<std::string> heard;
    for (int i = 0; i < 30; ++i) {
        const std::string now = hurt();
        EXPECT_NE(now, last);
        EXPECT_EQ(pc->hurtsounds[0].name(), now);  // slot 0 holds the clip played last
        heard.push_back(now);
        last = now;
    }
    for (const char* n : {"hurt0", "hurt1", "hurt2"})
        EXPECT_NE(std::find(heard.begin(), heard.end(), n), heard.end()) << n;
    // While the main channel sounds (walking) there is no hurt clip, but the damage counts.
    input->set_axis("Vertical", 1);
    seconds(0.5f);
    ASSERT_TRUE(feet->is_playing());
    // Read after the walk and with regeneration off, so the one point of this hit is the only
    // change.
    const float before = pc->hitpoints;
    EXPECT_EQ(hurt(), "");
    EXPECT_FLOAT_EQ(pc->hitpoints, before - 1);
}

TEST_F(PlayerTest, DeathLeavesTheDeadBodyWhereThePlayerStoodAndRemovesThePlayer) {
    auto* look = player->get_component<LookScript>();
    // Turns the player away from the default rotation, so the check on the body's rotation cannot
    // pass with an unrotated one.
    look->set_view(90, 0);
    step();
    const Vec3 at = where();
    const Quat facing = player->transform().rotation();
    auto* text = rt->find("Canvas/Health")->get_component<Text>();
    pc->regen = 0;
    rt->send_message(*player, "Damage", Arg::of(1000.0f));
    // Damage only lowers the hit points; the body appears when the next update finds them used up.
    // Exactly 0 is enough to die.
    EXPECT_EQ(rt->find("DeadBody"), nullptr);
    step();
    GameObject* dead = rt->find("DeadBody");
    ASSERT_NE(dead, nullptr);
    EXPECT_NEAR(glm::length(dead->transform().position() - at), 0, 0.01f);
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(glm::dot(dead->transform().rotation(), facing)), 1, 1e-4f);
    EXPECT_EQ(rt->find("Player"), nullptr);
    EXPECT_EQ(text->text(), "0");  // the rest of the frame still ran
    step(5);
    // Several frames later there is still one body: the death has been carried out once only.
    EXPECT_EQ(rt->find_all<CamAndWeapAnims>().size(), 1u);
}

// ---- the weapon kit's hold on the controller --------------------------------------------------

TEST_F(PlayerTest, WithoutInputResponseThePlayerStandsButStillJumpsAndFalls) {
    auto* selector = player->get_component<WeaponSelector>();
    PlayerMotion* motion = find_player_motion(*player);
    ASSERT_EQ(motion, pc);
    // The weapon kit reaches the controller through PlayerMotion, and opening the inventory
    // switches respondstoInput off that way. The axes set below must then have no effect, while
    // Jump still works.
    selector->OpenInventory();
    EXPECT_FALSE(pc->respondstoInput);
    const Vec3 from = where();
    input->set_axis("Vertical", 1);
    input->set_axis("Horizontal", 1);
    allow_jump();
    input->press_button("Jump");
    step();
    input->release_button("Jump");
    float peak = 0;
    for (int i = 0; i < 60; ++i) {
        step();
        peak = std::max(peak, where().y);
    }
    EXPECT_GT(peak, 0.05f);
    EXPECT_TRUE(body->is_grounded());
    EXPECT_NEAR(where().x, from.x, 1e-4f);
    EXPECT_NEAR(where().z, from.z, 1e-4f);
    // Off a ledge it falls, still standing still horizontally.
    place(Vec3(from.x, 5, from.z));
    seconds(1.5f);
    EXPECT_TRUE(body->is_grounded());
    EXPECT_NEAR(where().y, 0, 0.05f);
    EXPECT_NEAR(where().z, from.z, 1e-4f);
    selector->CloseInventory();
    seconds(0.5f);
    // Both axes are still held, so walking resumes diagonally as soon as the inventory closes:
    // 2.83 a second along z for half a second is about 1.4 units.
    EXPECT_GT(where().z, from.z + 1);
    EXPECT_FALSE(motion->motion_running());
    EXPECT_FALSE(motion->motion_climbing());
}

// ---- a player missing its optional pieces -----------------------------------------------------

TEST_F(PlayerTest, ABarePlayerStillWalksJumpsHurtsAndDies) {
    GameObject& bare = rt->create_object("Bare");
    // Placed 20 units to the side, clear of the arena's own player, which reads the same input and
    // walks along with it.
    bare.transform().set_position(Vec3(20, 0, 0));
    bare.add_component<CharacterController>().set_center(Vec3(0, 1, 0));
    auto& p = bare.add_component<playercontroller>();
    p.hurtsounds = {ClipRef{lib.assets().find("hurt0")}};
    // Drops what was logged before, so the count below covers only this bare player's frames.
    rt->log().clear_memory();
    input->set_axis("Vertical", 1);
    seconds(1);
    EXPECT_GT(bare.transform().position().z, 3);
    p.nextjump = 0;
    input->press_button("Jump");
    step();
    input->release_button("Jump");
    EXPECT_FALSE(bare.get_component<CharacterController>()->is_grounded());
    p.Damage(10);
    // No frame runs between the hit and this check, so regeneration, still at its default here,
    // has not added anything.
    EXPECT_FLOAT_EQ(p.hitpoints, 990);
    // More than the hit points left, so the total goes below zero; the player must die all the
    // same. Without a Deadplayer that leaves one log line and no body.
    p.Damage(2000);
    step(2);
    EXPECT_EQ(rt->find("Bare"), nullptr);
    ASSERT_EQ(rt->log().lines().size(), 1u);
    EXPECT_EQ(rt->log().lines()[0].text, "playercontroller: no Deadplayer to spawn on \"Bare\"");

    // Without a capsule there is nothing to move: one line says so, whatever the frames.
    GameObject& ghost = rt->create_object("Ghost");
    ghost.add_component<playercontroller>();
    rt->log().clear_memory();
    // Thirty frames pass and only one line may be logged, so the failed update must not report
    // itself again in each frame.
    seconds(0.5f);
    ASSERT_EQ(rt->log().lines().size(), 1u);
    EXPECT_NE(rt->log().lines()[0].text.find("playercontroller.Update"), std::string::npos)
        << rt->log().lines()[0].text;
}

}  // namespace
}  // namespace sortie
