#pragma once
// A tiny shooter world for the kit's tests: a physics world, a player with a camera and a gun,
// enemies with head and body zones, boxes, and a mission that notes what the kit tells it.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kits/shooter/shooter_kit.h"
#include "platform/core/class_wide.h"
#include "platform/core/test_support.h"
#include "platform/modules/input.h"
#include "platform/modules/physics.h"
#include "platform/modules/ui.h"

namespace sortie {

inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

namespace shooter_testing {

// What the mission heard, in order; kept outside any object so it survives them.
inline ClassWide<std::vector<std::string>> g_heard;

inline void heard(Runtime& rt, std::string what) {
    g_heard.of(rt).push_back(std::move(what));
}

// Stands in for the game's mission manager.
class FakeMission : public Behaviour, public MissionLink {
public:
    bool auto_fire = false;
    void awake() override { set_live_mission(runtime(), this); }
    void EnemyDead() override { heard(runtime(), "EnemyDead"); }
    void HeadShot() override { heard(runtime(), "HeadShot"); }
    bool is_auto_fire() const override { return auto_fire; }
    // Like the game's: a banner in real time, then the panel with the clock stopped.
    Sequence Missionfailed() override { return fail(runtime()); }

private:
    static Sequence fail(Runtime& rt) {
        heard(rt, "fail begins");
        co_await real_seconds(2);
        rt.set_time_scale(0);
        heard(rt, "fail panel");
        co_await real_seconds(1);
        heard(rt, "fail ends");
    }
};

using test::DamageTaker;

// Takes "dorecoil" as the weapon kit's camera script would.
class RecoilProbe : public Behaviour {
public:
    static void bind(Binder<RecoilProbe>& b) { b.method("dorecoil", &RecoilProbe::dorecoil); }
    void dorecoil(float amount) {
        total += amount;
        ++kicks;
    }
    float total = 0;
    int kicks = 0;
};

using test::field;

struct Player {
    GameObject* body = nullptr;
    GameObject* camera = nullptr;
    GameObject* gun = nullptr;
    Weapon* weapon = nullptr;
    RecoilProbe* recoil = nullptr;
};

struct EnemyParts {
    GameObject* root = nullptr;
    Enemy* enemy = nullptr;
    GameObject* head = nullptr;
    GameObject* body = nullptr;
};

class ShooterWorld : public ::testing::Test {
protected:
    std::unique_ptr<TypeRegistry> types_;
    std::unique_ptr<Runtime> rt;
    Physics* physics = nullptr;
    Input* input = nullptr;
    Scene* scene = nullptr;
    FakeMission* mission = nullptr;

    void SetUp() override { start_game(); }

    // A fresh game (and a fresh registry, which the runtime holds on to).
    void start_game(const SceneLibrary* scenes = nullptr) {
        rt.reset();
        types_ = std::make_unique<TypeRegistry>();
        TypeRegistry& types = *types_;
        register_physics_types(types);
        register_ui_types(types);
        register_shooter_kit_types(types);
        types.add<FakeMission>("FakeMission");
        types.add<DamageTaker>("DamageTaker");
        types.add<RecoilProbe>("RecoilProbe");
        add_types(types);
        rt = std::make_unique<Runtime>(test::TestGame::options(types, scenes));
        test::quiet_log(*rt);
        input = &rt->add_module<Input>();
        physics = &rt->add_module<Physics>();
        GameObject& m = rt->create_object("Mission");
        scene = m.scene();
        mission = &m.add_component<FakeMission>();
        g_heard.of(*rt).clear();
    }

    // Fixtures of one test file.
    virtual void add_types(TypeRegistry&) {}

    // A root that is not woken yet: set fields first, then wake(it).
    GameObject& build(std::string name, Vec3 position, GameObject* parent = nullptr) {
        return test::unwoken_object(*rt, scene, std::move(name), position, parent);
    }
    void wake(GameObject& root) { rt->wake_tree(root); }

    GameObject& box(std::string name, Vec3 centre, Vec3 size, std::string tag = "Untagged") {
        GameObject& o = build(std::move(name), centre);
        o.set_tag(std::move(tag));
        o.add_component<BoxCollider>().set_size(size);
        wake(o);
        return o;
    }

    // Player standing at `feet` (capsule 2 high), eyes 1.6 up, looking along +z; one gun.
    Player player(Vec3 feet = {0, 0, 0}) {
        Player p;
        p.body = &build("Player", feet + Vec3{0, 1, 0});
        p.body->set_tag("Player");
        p.body->add_component<CharacterController>();
        p.camera = &build("Camera", {0, 0.6f, 0}, p.body);
        p.recoil = &p.camera->add_component<RecoilProbe>();
        p.gun = &build("Gun", {0.2f, -0.2f, 0.4f}, p.camera);
        p.weapon = &p.gun->add_component<Weapon>();
        field<Ref<GameObject>>(*p.weapon, "camera") = p.camera;
        return p;  // not woken: the caller sets fields, then wake(*p.body)
    }

    // Enemy with its feet at `feet`, facing `yaw` degrees: body zone 0.15 to 1.45 up, head zone a
    // sphere of 0.25 at 1.6 (eye height).
    EnemyParts enemy(Vec3 feet, float yaw = 180) {
        EnemyParts e;
        e.root = &build("Enemy", feet);
        e.root->transform().set_rotation(euler_to_quat({0, yaw, 0}));
        e.enemy = &e.root->add_component<Enemy>();
        e.head = &build("Head", {0, 1.6f, 0}, e.root);
        e.head->add_component<SphereCollider>().set_radius(0.25f);
        auto& hz = e.head->add_component<HitZone>();
        field<HitZoneKind>(hz, "kind") = HitZoneKind::Head;
        e.body = &build("Body", {0, 0.8f, 0}, e.root);
        auto& capsule = e.body->add_component<CapsuleCollider>();
        capsule.set_radius(0.35f);
        capsule.set_height(1.3f);
        e.body->add_component<HitZone>();
        return e;  // not woken
    }

    void step(int frames = 1, float dt = 1.0f / 60) { test::step(*rt, frames, dt); }
    void seconds(float s, float dt = 1.0f / 60) { test::run_seconds(*rt, s, dt); }

    std::vector<std::string> take_heard() {
        std::vector<std::string> out = std::move(g_heard.of(*rt));
        g_heard.of(*rt).clear();
        return out;
    }
    bool logged(std::string_view text) const { return test::count_logged(*rt, text) > 0; }
};

}  // namespace shooter_testing
}  // namespace sortie
