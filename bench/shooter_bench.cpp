// A mission's busiest moment: the player among 20 enemies that are after it, in a level of 300
// static colliders. Every enemy has the player in sight, closes in, turns, shoots and looks again;
// the player strafes, and its gun aims for auto-fire every frame and fires at what it finds.
// Enemies move either with a character capsule (their hit zones then ride on it) or by their
// transform along the ground.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "bench/alloc_counter.h"
#include "kits/shooter/shooter_kit.h"
#include "platform/core/test_support.h"
#include "platform/modules/input.h"
#include "platform/modules/physics.h"

namespace sortie {
namespace {

class BenchMission : public Behaviour, public MissionLink {
public:
    void awake() override { set_live_mission(runtime(), this); }
    void EnemyDead() override { ++deaths; }
    void HeadShot() override {}
    Sequence Missionfailed() override { return {}; }
    bool is_auto_fire() const override { return true; }
    int deaths = 0;
};

// Soaks up the enemies' shots as the movement controller would.
class Soak : public Behaviour {
public:
    static void bind(Binder<Soak>& b) { b.method("Damage", &Soak::Damage); }
    void Damage(float amount) { taken += amount; }
    float taken = 0;
};

using test::field;

struct Battle {
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    Scene* scene = nullptr;
    GameObject* player = nullptr;
    std::vector<Enemy*> enemies;
    Weapon* weapon = nullptr;

    Battle(float sight_interval, bool capsules) {
        register_physics_types(types);
        register_shooter_kit_types(types);
        types.add<BenchMission>("BenchMission");
        types.add<Soak>("Soak");
        RuntimeOptions o;
        o.types = &types;
        rt = std::make_unique<Runtime>(std::move(o));
        rt->log().to_stderr(false);
        rt->add_module<Input>();
        rt->add_module<Physics>();
        GameObject& m = rt->create_object("Mission");
        scene = m.scene();
        m.add_component<BenchMission>();

        // The level: a floor and 299 pillars on an 8-unit grid around the player.
        add_box("Floor", {0, -0.5f, 0}, {200, 1, 200});
        for (int i = 0; i < 299; ++i) {
            const float x = static_cast<float>(i % 23 - 11) * 8 + 4;
            const float z = static_cast<float>(i / 23 - 6) * 8 + 4;
            add_box("Pillar", {x, 1.5f, z}, {1, 3, 1});
        }

        player = &rt->create_child("Player", nullptr, scene);
        player->set_tag("Player");
        player->transform().set_position({0, 1, 0});
        player->add_component<CharacterController>();
        player->add_component<Soak>();
        GameObject& camera = rt->create_child("Camera", player, scene);
        camera.transform().set_local_position({0, 0.6f, 0});
        GameObject& gun = rt->create_child("Gun", &camera, scene);
        weapon = &gun.add_component<Weapon>();
        field<Ref<GameObject>>(*weapon, "camera") = &camera;
        field<std::int32_t>(*weapon, "magazineSize") = 1000000;  // it never runs dry
        rt->wake_tree(*player);

        for (int i = 0; i < 20; ++i) {
            const float angle = static_cast<float>(i) * 0.31415926f + 0.1f;  // clear of the pillars
            const float radius = 12 + static_cast<float>(i % 5) * 2;
            add_enemy({radius * std::sin(angle), 0, radius * std::cos(angle)},
                      angle * kDegreesPerRadian + 180, sight_interval,
                      capsules);  // facing the player
        }
        for (int i = 0; i < 600; ++i)  // everyone engaged and every buffer grown
            frame();
    }

    void add_box(const char* name, Vec3 centre, Vec3 size) {
        GameObject& o = rt->create_child(name, nullptr, scene);
        o.transform().set_position(centre);
        o.add_component<BoxCollider>().set_size(size);
        rt->wake_tree(o);
    }

    void add_enemy(Vec3 feet, float yaw, float sight_interval, bool with_capsule) {
        GameObject& root = rt->create_child("Enemy", nullptr, scene);
        root.transform().set_position(feet);
        root.transform().set_rotation(euler_to_quat({0, yaw, 0}));
        if (with_capsule) {
            auto& cc = root.add_component<CharacterController>();
            cc.set_center({0, 1, 0});
            cc.set_radius(0.4f);
        }
        auto& e = root.add_component<Enemy>();
        field<float>(e, "health") = 1e30f;  // the player's gun fires, but the crowd stays
        field<float>(e, "sightInterval") = sight_interval;
        field<float>(e, "forgetTime") = 1e6f;
        GameObject& head = rt->create_child("Head", &root, scene);
        head.transform().set_local_position({0, 1.6f, 0});
        head.add_component<SphereCollider>().set_radius(0.25f);
        head.add_component<HitZone>();
        GameObject& body = rt->create_child("Body", &root, scene);
        body.transform().set_local_position({0, 0.8f, 0});
        auto& capsule = body.add_component<CapsuleCollider>();
        capsule.set_radius(0.35f);
        capsule.set_height(1.3f);
        body.add_component<HitZone>();
        rt->wake_tree(root);
        enemies.push_back(&e);
    }

    // The player strafes round a small circle, so the crowd keeps turning and closing in.
    void frame() {
        const double t = rt->time().time;
        player->transform().set_position({3 * static_cast<float>(std::sin(t * 0.5)), 1,
                                          3 * static_cast<float>(std::cos(t * 0.5))});
        player->transform().set_rotation(euler_to_quat({0, static_cast<float>(t * 40), 0}));
        rt->step(1 / 60.0f);
    }
};

void run(benchmark::State& state, float sight_interval) {
    Battle b(sight_interval, state.range(0) != 0);
    int alert = 0;
    for (Enemy* e : b.enemies)
        alert += e->state() == EnemyState::Alert;
    const int shots_before = b.weapon->shots_fired();
    const long long before = bench::g_allocations.load();
    for (auto _ : state)
        b.frame();
    const long long allocations = bench::g_allocations.load() - before;
    state.counters["allocs/frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["alert"] = alert;
    state.counters["colliders"] = static_cast<double>(b.rt->module<Physics>()->collider_count());
    state.counters["player_shots/frame"] =
        static_cast<double>(b.weapon->shots_fired() - shots_before) /
        static_cast<double>(state.iterations());
}

// Enemies look five times a second, spread over the frames.
void BM_ShooterFrame(benchmark::State& state) {
    run(state, 0.2f);
}
// Argument 1: enemies move with their capsules; 0: by transform, along the ground.
BENCHMARK(BM_ShooterFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Worst case: every enemy casts its line-of-sight ray in every frame.
void BM_ShooterFrame_EveryEnemyLooksEveryFrame(benchmark::State& state) {
    run(state, 0);
}
BENCHMARK(BM_ShooterFrame_EveryEnemyLooksEveryFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// What one enemy's look costs the physics module in that world: a ray from its eye to the player.
void BM_ShooterSightRay(benchmark::State& state) {
    Battle b(0.2f, state.range(0) != 0);
    Physics& physics = *b.rt->module<Physics>();
    const Vec3 target = b.player->transform().position();
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Vec3 eye = b.enemies[i++ % b.enemies.size()]->transform().position() + kUp * 1.6f;
        const auto hit = physics.raycast(eye, target - eye, glm::length(target - eye), kAllLayers,
                                         QueryTriggers::Ignore);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_rate"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShooterSightRay)->Arg(1)->Arg(0);

}  // namespace
}  // namespace sortie
