// How the runtime's costs grow with the work: a battle with more and more enemies, a level with
// more and more static colliders that never move, dispatch over many behaviours, and destroying
// or tearing down a runtime that holds many. Each is named by its size, so that a filter such as
// --benchmark_filter='BM_BattleFrame/400' runs one case.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "kits/shooter/shooter_kit.h"
#include "platform/core/test_support.h"
#include "platform/modules/input.h"
#include "platform/modules/physics.h"

namespace sortie {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

void report_allocations(benchmark::State& state, long long before) {
    state.counters["allocs/frame"] = static_cast<double>(bench::g_allocations.load() - before) /
                                     static_cast<double>(state.iterations());
}

// ---- a battle: the player and N enemies after it, among 300 static colliders ----------------

class BenchMission : public Behaviour, public MissionLink {
public:
    void awake() override { set_live_mission(runtime(), this); }
    void EnemyDead() override {}
    void HeadShot() override {}
    Sequence Missionfailed() override { return {}; }
    bool is_auto_fire() const override { return true; }
};

// Soaks up the enemies' shots as the movement controller would.
class Soak : public Behaviour {
public:
    static void bind(Binder<Soak>& b) { b.method("Damage", &Soak::Damage); }
    void Damage(float amount) { taken += amount; }
    float taken = 0;
};

constexpr float kPillarSpacing = 8;
constexpr int kEnemyLayer = 9;
constexpr int kPillarLayer = 10;
constexpr float kSpread = 4;

// Pillars stand on an 8-unit grid offset by 4; an enemy placed closer than this to one would
// start inside it.
bool near_pillar(float x, float z) {
    auto off = [](float v) {
        const float m = std::fmod(std::fabs(v - 4), kPillarSpacing);
        return std::min(m, kPillarSpacing - m);
    };
    return off(x) < 1.2f && off(z) < 1.2f;
}

struct Battle {
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    Scene* scene = nullptr;
    GameObject* player = nullptr;
    std::vector<Enemy*> enemies;

    explicit Battle(int enemy_count) {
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

        // The level: a floor and 299 pillars around the player, 300 colliders in all.
        add_box("Floor", {0, -0.5f, 0}, {200, 1, 200});
        for (int i = 0; i < 299; ++i) {
            const float x = static_cast<float>(i % 23 - 11) * kPillarSpacing + 4;
            const float z = static_cast<float>(i / 23 - 6) * kPillarSpacing + 4;
            add_box("Pillar", {x, 1.5f, z}, {1, 3, 1}).set_layer(kPillarLayer);
        }

        player = &rt->create_child("Player", nullptr, scene);
        player->set_tag("Player");
        player->transform().set_position({0, 1, 0});
        player->add_component<CharacterController>();
        player->add_component<Soak>();
        GameObject& camera = rt->create_child("Camera", player, scene);
        camera.transform().set_local_position({0, 0.6f, 0});
        GameObject& gun = rt->create_child("Gun", &camera, scene);
        auto& weapon = gun.add_component<Weapon>();
        test::field<Ref<GameObject>>(weapon, "camera") = &camera;
        test::field<std::int32_t>(weapon, "magazineSize") = 1000000;  // it never runs dry
        rt->wake_tree(*player);

        // Rings 4 units apart from 12 units out, enemies 4 units apart on each, filled in turn.
        int placed = 0;
        for (int ring = 0; placed < enemy_count; ++ring) {
            const float radius = 12 + kSpread * static_cast<float>(ring);
            const int slots = static_cast<int>(6.2831853f * radius / kSpread);
            for (int k = 0; k < slots && placed < enemy_count; ++k) {
                const float angle = 6.2831853f * static_cast<float>(k) / static_cast<float>(slots) +
                                    0.37f * static_cast<float>(ring);
                const float x = radius * std::sin(angle);
                const float z = radius * std::cos(angle);
                if (near_pillar(x, z)) continue;
                add_enemy({x, 0, z}, angle * kDegreesPerRadian + 180, radius);  // facing the player
                ++placed;
            }
        }
        for (int i = 0; i < 600; ++i)  // everyone engaged and every buffer grown
            frame();
    }

    GameObject& add_box(const char* name, Vec3 centre, Vec3 size) {
        GameObject& o = rt->create_child(name, nullptr, scene);
        o.transform().set_position(centre);
        o.add_component<BoxCollider>().set_size(size);
        rt->wake_tree(o);
        return o;
    }

    void add_enemy(Vec3 feet, float yaw, float radius) {
        GameObject& root = rt->create_child("Enemy", nullptr, scene);
        root.transform().set_position(feet);
        root.transform().set_rotation(euler_to_quat({0, yaw, 0}));
        auto& cc = root.add_component<CharacterController>();
        cc.set_center({0, 1, 0});
        cc.set_radius(0.4f);
        auto& e = root.add_component<Enemy>();
        test::field<float>(e, "health") = 1e30f;  // the player's gun fires, but the crowd stays
        test::field<float>(e, "forgetTime") = 1e6f;
        test::field<float>(e, "sightRange") = 100;  // the outer rings of 400 lie 44 units out
        // Each holds its ground (the player never strafes beyond this): the crowd stays as dense
        // as it started, so a bigger battle is more of the same, not a tighter crush, and the
        // frame shows what the crowd costs the runtime rather than how capsules slide.
        test::field<float>(e, "preferredDistance") = radius + 4;
        // Neither other enemies nor the pillars block its view, so that every one of them stays
        // engaged; the pillars still stand in the way of moves and of the player's shots.
        test::field<std::int32_t>(e, "sightMask") =
            ~std::int32_t{(1 << kEnemyLayer) | (1 << kPillarLayer)};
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
        for (GameObject* o : {&root, &head, &body})
            o->set_layer(kEnemyLayer);
        rt->wake_tree(root);
        enemies.push_back(&e);
    }

    // The player strafes round a small circle, so the crowd keeps turning and closing in.
    void frame() {
        const double t = rt->time().time;
        player->transform().set_position({3 * static_cast<float>(std::sin(t * 0.5)), 1,
                                          3 * static_cast<float>(std::cos(t * 0.5))});
        player->transform().set_rotation(euler_to_quat({0, static_cast<float>(t * 40), 0}));
        rt->step(kFrame);
    }
};

// A frame of the player among N engaged enemies (on character capsules, their hit zones riding
// on them; they look, turn after the player and shoot, and hold their ground), in a level of 300
// static colliders.
void BM_BattleFrame(benchmark::State& state) {
    Battle b(static_cast<int>(state.range(0)));
    int alert = 0;
    for (Enemy* e : b.enemies)
        alert += e->state() == EnemyState::Alert;
    const long long before = bench::g_allocations.load();
    for (auto _ : state)
        b.frame();
    report_allocations(state, before);
    int grounded = 0;
    for (Enemy* e : b.enemies)
        grounded += e->get_component<CharacterController>()->is_grounded();
    state.counters["grounded"] = grounded;
    state.counters["alert"] = alert;
    state.counters["colliders"] = static_cast<double>(b.rt->module<Physics>()->collider_count());
}
BENCHMARK(BM_BattleFrame)->Arg(20)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

// ---- a level of N static colliders, nothing moving -------------------------------------------

struct Tick : Behaviour {
    int n = 0;
    void update() override { ++n; }
};

struct Plain {
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    Plain() {
        register_physics_types(types);
        types.add<Tick>("Tick");
        RuntimeOptions o;
        o.types = &types;
        rt = std::make_unique<Runtime>(std::move(o));
        rt->log().to_stderr(false);
    }
};

// What a frame costs when the level is big but still: the difference between /19200 and /300 is
// what each idle collider costs.
void BM_StaticColliders(benchmark::State& state) {
    Plain g;
    g.rt->add_module<Physics>();
    const int n = static_cast<int>(state.range(0));
    const int columns = 160;
    for (int i = 0; i < n; ++i) {
        GameObject& o = g.rt->create_object("Box");
        o.transform().set_position(
            {static_cast<float>(i % columns) * 3, 1, static_cast<float>(i / columns) * 3});
        o.add_component<BoxCollider>().set_size({2, 2, 2});
    }
    for (int i = 0; i < 10; ++i)
        g.rt->step(kFrame);
    const long long before = bench::g_allocations.load();
    for (auto _ : state)
        g.rt->step(kFrame);
    report_allocations(state, before);
}
BENCHMARK(BM_StaticColliders)->Arg(300)->Arg(19200)->Unit(benchmark::kMicrosecond);

// ---- behaviours: dispatch, destroying them, tearing the runtime down --------------------------

void add_ticks(Runtime& rt, int n) {
    for (int i = 0; i < n; ++i)
        rt.create_object("t").add_component<Tick>();
}

// One frame's update() over N behaviours, each on an object of its own; per_behaviour is the
// frame's time over N.
void BM_Dispatch(benchmark::State& state) {
    Plain g;
    const int n = static_cast<int>(state.range(0));
    add_ticks(*g.rt, n);
    for (int i = 0; i < 10; ++i)
        g.rt->step(kFrame);  // past the starts and list growth
    const long long before = bench::g_allocations.load();
    for (auto _ : state)
        g.rt->step(kFrame);
    report_allocations(state, before);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_behaviour"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Dispatch)->Arg(10000)->Arg(100000);

// Every one of N objects with a behaviour destroyed in one frame, and that frame run.
void BM_DestroyBehaviours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<Plain>();
        add_ticks(*g->rt, n);
        g->rt->step(kFrame);
        std::vector<GameObject*> all;
        g->rt->for_each_object([&](GameObject& o) { all.push_back(&o); });
        state.ResumeTiming();
        for (GameObject* o : all)
            g->rt->destroy(*o);
        g->rt->step(kFrame);
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DestroyBehaviours)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Deleting a runtime that holds N behaviours: every destroy hook runs as its scene unloads.
void BM_Teardown(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<Plain>();
        add_ticks(*g->rt, n);
        g->rt->step(kFrame);
        state.ResumeTiming();
        g->rt.reset();
    }
}
BENCHMARK(BM_Teardown)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sortie
