// The player's guns: what a shot does to enemies and other things, head shots, auto-fire, the
// magazine, and which gun the weapon set draws.

#include "kits/shooter/weapon.h"

#include <gtest/gtest.h>

#include <optional>

#include "kits/shooter/shooter_test_fixture.h"
#include "kits/weapons/player_motion.h"
#include "kits/weapons/weapon_kit.h"
#include "platform/modules/device.h"
#include "platform/modules/ui.h"

namespace sortie {
namespace {

using namespace shooter_testing;

struct Motion : Behaviour, PlayerMotion {
    bool running = false;
    bool motion_running() const override { return running; }
    bool motion_climbing() const override { return false; }
    void set_motion_responds_to_input(bool) override {}
    bool motion_grounded() const override { return true; }
    float motion_speed() const override { return 0; }
    float motion_health() const override { return 1; }
};

// Counts its own object's destruction.
inline ClassWide<int> g_destroyed;
struct DestroyCounter : Behaviour {
    void on_destroy() override { ++g_destroyed.of(runtime()); }
};

class ShooterWeapons : public ShooterWorld {
protected:
    void add_types(TypeRegistry& t) override {
        t.add<Motion>("Motion");
        t.add<DestroyCounter>("DestroyCounter");
        register_weapon_kit_types(t);
    }
    void pull_trigger(int frames = 1) {
        input->press_button("Fire1");
        step(frames);
        input->release_button("Fire1");
        step();
    }
};

TEST_F(ShooterWeapons, OnlyAKillThroughTheHeadFromCloseByIsAHeadShot) {
    struct Case {
        const char* name;
        float feet_y;  // 0: the ray meets the head zone; 0.5: the body zone
        float distance;
        float damage;
        bool capsule;  // the enemy moves with a character capsule around its zones
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"head from 10", 0, 10, 25, false, {"EnemyDead", "HeadShot"}},
        {"head from 20", 0, 20, 25, false, {"EnemyDead"}},
        {"body from 10", 0.5f, 10, 100, false, {"EnemyDead"}},
        {"head from 10 through its capsule", 0, 10, 25, true, {"EnemyDead", "HeadShot"}},
        {"head from 20 through its capsule", 0, 20, 25, true, {"EnemyDead"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_game();
        Player p = player();
        field<float>(*p.weapon, "damage") = c.damage;
        wake(*p.body);
        EnemyParts e = enemy({0, c.feet_y, c.distance});
        field<float>(*e.enemy, "health") = 100;  // head x4: one shot of 25
        if (c.capsule) e.root->add_component<CharacterController>().set_center({0, 1, 0});
        wake(*e.root);
        pull_trigger();
        EXPECT_EQ(p.weapon->shots_fired(), 1);
        EXPECT_TRUE(e.enemy->dead());
        EXPECT_EQ(take_heard(), c.heard);
    }
}

// The crosshair's mark tells a body hit, a head hit and a kill apart (a head hit from any range);
// a shot that meets an enemy already dead, or no enemy at all, shows none.
TEST_F(ShooterWeapons, EachShotThatFindsAnEnemyShowsItsMarkOnTheCrosshair) {
    struct Case {
        const char* name;
        float feet_y;  // 0: the ray meets the head zone; 0.5: the body zone
        float distance;
        float health;
        bool dead_already;
        const char* shown;  // the mark's object, or "" for none
    };
    const Case cases[] = {
        {"body", 0.5f, 10, 500, false, "Hit"},
        {"head", 0, 10, 500, false, "Head"},
        {"head from afar", 0, 40, 500, false, "Head"},
        {"kill through the body", 0.5f, 10, 20, false, "Kill"},
        {"kill through the head", 0, 10, 20, false, "Kill"},
        {"already dead", 0.5f, 10, 500, true, ""},
        {"no enemy in the way", 0.5f, -10, 500, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_game();
        GameObject& hud = build("HitMarker", {0, 0, 0});
        HitMarker& marker = hud.add_component<HitMarker>();
        for (const char* kind : {"Hit", "Head", "Kill"}) {
            GameObject& mark = build(kind, {0, 0, 0}, &hud);
            field<Ref<GameObject>>(marker, kind == std::string("Hit")    ? "hit"
                                           : kind == std::string("Head") ? "head"
                                                                         : "kill") = &mark;
        }
        wake(hud);
        Player p = player();
        field<float>(*p.weapon, "damage") = 25;
        field<float>(*p.weapon, "range") = 100;
        field<Ref<HitMarker>>(*p.weapon, "hitMarker") = &marker;
        wake(*p.body);
        EnemyParts e = enemy({0, c.feet_y, c.distance});
        field<float>(*e.enemy, "health") = c.health;
        wake(*e.root);
        if (c.dead_already) e.enemy->Damage(1e6f);
        step();
        pull_trigger();
        ASSERT_EQ(p.weapon->shots_fired(), 1);
        std::string shown;
        for (Transform* m : hud.transform().children())
            if (m->game_object().active_self()) shown += m->game_object().name();
        EXPECT_EQ(shown, c.shown);
        // Gone after its moment: a kill's is longer than a hit's.
        seconds(0.3f);
        const bool kill = std::string(c.shown) == "Kill";
        EXPECT_EQ(marker.showing(HitMark::Kill), kill);
        seconds(0.3f);
        for (Transform* m : hud.transform().children())
            EXPECT_FALSE(m->game_object().active_self()) << m->game_object().name();
    }
}

TEST_F(ShooterWeapons, TheKillingBlowDecidesAndADeadEnemyCountsOnce) {
    Player p = player();
    wake(*p.body);
    EnemyParts e = enemy({0, 0, 10});
    field<float>(*e.enemy, "health") = 150;
    wake(*e.root);
    EXPECT_EQ(e.head->tag(), "Flesh");
    EXPECT_EQ(e.body->tag(), "Flesh");

    pull_trigger();  // head: 100 of 150
    EXPECT_FLOAT_EQ(e.enemy->health(), 50);
    EXPECT_TRUE(take_heard().empty());
    EXPECT_EQ(e.enemy->state(), EnemyState::Alert);  // being hurt gives the shooter away

    rt->send_message(*e.root, "Damage", Arg::of(60.0f));  // an explosion finishes it
    EXPECT_EQ(take_heard(), std::vector<std::string>{"EnemyDead"});
    EXPECT_EQ(e.root->tag(), kDeadTag);
    EXPECT_EQ(e.head->tag(), kDeadTag);
    EXPECT_EQ(e.body->tag(), kDeadTag);

    rt->send_message(*e.root, "Damage", Arg::of(60.0f));
    step(10);  // past the fire interval
    pull_trigger();
    EXPECT_TRUE(take_heard().empty());

    Ref<GameObject> body(e.root);
    seconds(2.5f);
    EXPECT_TRUE(body);
    seconds(1);
    EXPECT_FALSE(body);  // removed 3 s after death
}

TEST_F(ShooterWeapons, ShotsReachWhateverTakesDamageAndADestroyableBreaksOnce) {
    Player p = player();
    field<float>(*p.weapon, "damage") = 30;
    field<float>(*p.weapon, "range") = 20;
    wake(*p.body);
    // A crate whose collider is a child of the object that takes the damage.
    GameObject& crate = build("Crate", {0, 1.6f, 6});
    auto& d = crate.add_component<Destroyable>();
    crate.add_component<DestroyCounter>();
    GameObject& shell = build("Shell", {0, 0, 0}, &crate);
    shell.add_component<BoxCollider>();
    wake(crate);

    pull_trigger();
    EXPECT_FLOAT_EQ(d.health(), 20);
    EXPECT_FALSE(crate.destroyed());
    // Two lethal hits in one frame: destroyed once.
    rt->send_message(crate, "Damage", Arg::of(30.0f));
    rt->send_message(crate, "Damage", Arg::of(30.0f));
    d.Damage(30);
    EXPECT_TRUE(d.broken());
    step();
    EXPECT_EQ(g_destroyed.of(*rt), 1);

    // Out of range, nothing is hit; a target in reach gets "Damage" through its ancestors.
    GameObject& far = build("Far", {0, 1.6f, 25});
    auto& far_victim = far.add_component<DamageTaker>();
    far.add_component<BoxCollider>();
    wake(far);
    step(10);
    pull_trigger();
    EXPECT_EQ(far_victim.hits, 0);
    field<float>(*p.weapon, "range") = 30;
    step(10);
    pull_trigger();
    EXPECT_EQ(far_victim.hits, 1);
    EXPECT_FLOAT_EQ(far_victim.taken, 30);
}

TEST_F(ShooterWeapons, AutoFireShootsOnlyAtFleshAndMetalAndColoursTheCrosshair) {
    const Color blue{0, 0, 1, 1};
    struct Case {
        const char* name;
        bool auto_fire;
        const char* target_tag;  // nullptr: nothing in the aim
        bool blocker_at_the_muzzle;
        bool fires;
        Color crosshair;
    };
    const Case cases[] = {
        {"flesh", true, "Flesh", false, true, Color::red()},
        {"metal", true, "metal", false, true, Color::red()},
        {"a wall", true, "Untagged", false, false, Color::white()},
        {"nothing", true, nullptr, false, false, blue},
        {"auto-fire off", false, "Flesh", false, false, blue},
        // The aim ray starts past the player's own reach (0.9 x its 0.6 to the camera).
        {"something at the muzzle", true, "Flesh", true, true, Color::red()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_game();
        mission->auto_fire = c.auto_fire;
        GameObject& hud = build("Crosshair", {0, 0, 0});
        auto& image = hud.add_component<Image>();
        image.set_color(blue);
        wake(hud);
        Player p = player();
        field<Ref<Image>>(*p.weapon, "crosshair") = &image;
        wake(*p.body);
        if (c.target_tag) box("Target", {0, 1.6f, 10}, {1, 1, 1}, c.target_tag);
        if (c.blocker_at_the_muzzle) box("Muzzle", {0, 1.6f, 0.3f}, {0.1f, 0.1f, 0.1f});
        step(3);
        EXPECT_EQ(p.weapon->shots_fired() > 0, c.fires);
        EXPECT_EQ(image.color(), c.crosshair);
    }
}

// A front end draws the crosshair the overlay holds: the gun in hand asks for one at its HUD
// image's place (pixels from the top) and in the image's colour, while that image is shown; a gun
// put away or a HUD that hides its crosshair asks for none.
TEST_F(ShooterWeapons, TheGunInHandAsksTheOverlayForACrosshairWhereTheHudPlacesIt) {
    auto& ui = rt->add_module<UiModule>(UiScreen{1280, 720, 0});
    // The device lends the runtime its overlay and empties it every frame.
    const Overlay& overlay = rt->add_module<Device>().overlay();
    GameObject& canvas = build("Canvas", {0, 0, 0});
    canvas.add_component<RectTransform>();
    canvas.add_component<Canvas>();
    GameObject& mark = build("Crosshair", {0, 0, 0}, &canvas);
    auto& rect = mark.add_component<RectTransform>();
    rect.set_anchored_position({150, 90});
    rect.set_size_delta({60, 60});
    auto& image = mark.add_component<Image>();
    image.set_color(Color::red());
    wake(canvas);
    Player p = player();
    field<Ref<Image>>(*p.weapon, "crosshair") = &image;
    wake(*p.body);
    step();
    const Overlay::Crosshair* c = overlay.crosshair();
    ASSERT_TRUE(c);
    const float s = ui.scale_factor();  // 720 / 1080
    EXPECT_NEAR(c->centre.x, 640 + 150 * s, 1e-3);
    EXPECT_NEAR(c->centre.y, 360 - 90 * s, 1e-3);
    EXPECT_NEAR(c->size, 60 * s, 1e-3);
    EXPECT_EQ(c->colour, Color::red());
    EXPECT_EQ(image.drawn_alpha(), 0);

    mark.set_active(false);
    step();
    EXPECT_FALSE(overlay.crosshair());
    mark.set_active(true);
    p.gun->set_active(false);
    step();
    EXPECT_FALSE(overlay.crosshair());
}

TEST_F(ShooterWeapons, MagazineEmptiesReloadsAndRefusesWhileRunningOrHidden) {
    Player p = player();
    field<std::int32_t>(*p.weapon, "magazineSize") = 3;
    field<float>(*p.weapon, "fireInterval") = 0.12f;
    field<float>(*p.weapon, "reloadTime") = 1;
    field<float>(*p.weapon, "recoil") = 2;
    auto& motion = p.body->add_component<Motion>();
    wake(*p.body);
    EXPECT_EQ(p.weapon->ammo(), 3);

    // Held down at 20 frames a second: shots are due every 0.12 s from the first (0.05 s), so
    // they fall in the frames at 0.05, 0.20 and 0.30 s; the reload then runs until 1.30 s, when
    // the next shot goes.
    const float dt = 0.05f;
    input->press_button("Fire1");
    std::vector<int> shot_frames;
    for (int frame = 1; frame <= 31; ++frame) {
        const int before = p.weapon->shots_fired();
        step(1, dt);
        if (p.weapon->shots_fired() > before) shot_frames.push_back(frame);
        if (frame == 10) {
            EXPECT_TRUE(p.weapon->reloading());
            EXPECT_EQ(p.weapon->ammo(), 0);
        }
    }
    input->release_button("Fire1");
    EXPECT_EQ(shot_frames, (std::vector<int>{1, 4, 6, 26, 29, 31}));
    EXPECT_EQ(p.recoil->kicks, 6);
    EXPECT_FLOAT_EQ(p.recoil->total, 12);

    // A reload by hand; a full magazine does not reload.
    step(30, dt);  // the empty magazine refills
    EXPECT_EQ(p.weapon->ammo(), 3);
    p.weapon->Reload();
    EXPECT_FALSE(p.weapon->reloading());
    pull_trigger();
    EXPECT_EQ(p.weapon->ammo(), 2);
    rt->send_message(*p.gun, "Reload");
    EXPECT_TRUE(p.weapon->reloading());
    step(70);
    EXPECT_EQ(p.weapon->ammo(), 3);

    const int shots = p.weapon->shots_fired();
    motion.running = true;
    pull_trigger(10);
    EXPECT_EQ(p.weapon->shots_fired(), shots);
    motion.running = false;
    p.gun->set_active(false);
    pull_trigger(10);
    EXPECT_EQ(p.weapon->shots_fired(), shots);
    p.gun->set_active(true);
    pull_trigger();
    EXPECT_EQ(p.weapon->shots_fired(), shots + 1);
}

TEST_F(ShooterWeapons, WeaponSetDrawsTheSelectedGunWhenOwnedElseGunZero) {
    // Gun 2's ownership flag as the save holds it: absent, or an int, or a string.
    struct Case {
        const char* name;
        std::optional<std::int32_t> flag;
        const char* text_flag;
        int selected;
        int drawn;
        bool falls_back;
    };
    const Case cases[] = {
        {"owned", 1, nullptr, 2, 2, false},
        {"never bought", std::nullopt, nullptr, 2, 0, true},
        {"flag at another value", 2, nullptr, 2, 0, true},
        {"flag written as text", std::nullopt, "1", 2, 0, true},
        {"no such gun", 1, nullptr, 7, 0, true},
        {"gun 0 without a flag", std::nullopt, nullptr, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_game();
        rt->store().set_int("SelectedGun", c.selected);
        if (c.flag) rt->store().set_int("Gun2Purchased", *c.flag);
        if (c.text_flag) rt->store().set_string("Gun2Purchased", c.text_flag);
        Player p = player();
        auto& set = p.body->add_component<WeaponSet>();
        auto& guns = field<std::vector<Ref<Weapon>>>(set, "weapons");
        guns.push_back(p.weapon);
        for (const char* name : {"Rifle", "Sniper"})
            guns.push_back(&build(name, {0, 0, 0}, p.camera).add_component<Weapon>());
        wake(*p.body);
        step();
        EXPECT_EQ(set.current(), c.drawn);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(guns[static_cast<std::size_t>(i)]->game_object().active_self(), i == c.drawn);
        EXPECT_EQ(logged("is not held; drawing gun 0"), c.falls_back);
    }

    // Another shop's flags, named in scene data.
    start_game();
    rt->store().set_int("SelectedGun", 1);
    rt->store().set_int("Owned1", 3);  // the default family would find no flag for gun 1
    Player q = player();
    auto& other = q.body->add_component<WeaponSet>();
    field<std::vector<Ref<Weapon>>>(other, "weapons") = {
        q.weapon, &build("Rifle", {0, 0, 0}, q.camera).add_component<Weapon>()};
    field<std::string>(other, "ownedKeyPrefix") = "Owned";
    field<std::string>(other, "ownedKeySuffix") = "";
    field<std::int32_t>(other, "ownedValue") = 3;
    wake(*q.body);
    step();
    EXPECT_EQ(other.current(), 1);

    // Drawing a gun not held is refused; with the weapon kit's selector the set draws through it.
    start_game();
    Player p = player();
    auto& set = p.body->add_component<WeaponSet>();
    auto& selector = p.body->add_component<WeaponSelector>();
    auto& guns = field<std::vector<Ref<Weapon>>>(set, "weapons");
    auto& shown = field<std::vector<Ref<GameObject>>>(selector, "weapons");
    guns.push_back(p.weapon);
    shown.push_back(p.gun);
    GameObject& rifle = build("Rifle", {0, 0, 0}, p.camera);
    guns.push_back(&rifle.add_component<Weapon>());
    shown.push_back(&rifle);
    rt->store().set_int("Gun1Purchased", 1);
    wake(*p.body);
    step();
    set.Draw(1);
    EXPECT_EQ(selector.current(), 1);
    EXPECT_TRUE(rifle.active_self());
    EXPECT_FALSE(p.gun->active_self());
    set.Draw(2);
    EXPECT_EQ(set.current(), 1);
    EXPECT_TRUE(logged("gun 2 is not held"));
    // The driver's "set current" draws the way Draw does.
    const std::int32_t pistol = 0;
    types_->find<WeaponSet>()->field("current")->assign(static_cast<Object*>(&set), &pistol);
    EXPECT_TRUE(p.gun->active_self());
    EXPECT_FALSE(rifle.active_self());
    set.Draw(1);
    selector.set_hide_weapons(true);  // on a ladder
    EXPECT_FALSE(rifle.active_self());
}

}  // namespace
}  // namespace sortie
