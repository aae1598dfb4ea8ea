// Physics at the scale of one city block: 500 buildings on a grid, the ground, 50 trigger
// volumes at the crossings and 20 bodies driving down the streets through them. What an aim ray
// costs, what the per-frame trigger pass costs, and whether a steady frame touches the heap.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/alloc_counter.h"
#include "platform/modules/physics.h"

namespace {

using namespace sortie;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kColumns = 25;
constexpr int kRows = 20;
constexpr float kSpacing = 10;  // a 6 m building and a 4 m street

// Counts the hooks it hears, so that the pass really dispatches.
class Sensor : public Behaviour {
public:
    long long heard = 0;
    void on_trigger_enter(Collider&) override { ++heard; }
    void on_trigger_stay(Collider&) override { ++heard; }
    void on_trigger_exit(Collider&) override { ++heard; }
};

// Drives the bodies along their streets and aims a few rays, as a frame of play would.
class Traffic : public Behaviour {
public:
    std::vector<RigidBody*> cars;
    std::vector<Vec3> rays;
    Physics* physics = nullptr;
    std::size_t next_ray = 0;
    float clock = 0;
    int hits = 0;

    void drive(float t) {
        for (std::size_t i = 0; i < cars.size(); ++i) {
            // Even cars run along x, odd ones along z, each down the street between two rows.
            const float lane = (static_cast<float>(i / 2 % 10) + 0.5f) * kSpacing * 2;
            const float along = std::fmod(t * 8 + static_cast<float>(i) * 13, kColumns * kSpacing);
            const Vec3 p = i % 2 ? Vec3(lane, 1, along) : Vec3(along, 1, lane);
            cars[i]->transform().set_position(p);
        }
    }
    void update() override {
        clock += kFrame;
        drive(clock);
        for (int k = 0; k < 8; ++k) {
            const Vec3 o = rays[next_ray % rays.size()];
            const Vec3 d = rays[(next_ray + 1) % rays.size()];
            next_ray += 2;
            if (physics->raycast(o, d, 100)) ++hits;
        }
    }
};

struct CityBlock {
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    Physics* physics = nullptr;
    Traffic* traffic = nullptr;
    std::vector<Sensor*> sensors;
    std::vector<Vec3> rays;  // origin, direction, origin, direction ...

    CityBlock() {
        register_physics_types(types);
        types.add<Sensor>("Sensor");
        types.add<Traffic>("Traffic");
        RuntimeOptions o;
        o.types = &types;
        rt = std::make_unique<Runtime>(std::move(o));
        rt->log().to_stderr(false);
        physics = &rt->add_module<Physics>();
        std::mt19937 rng(11);
        auto uni = [&](float a, float b) {
            return std::uniform_real_distribution<float>(a, b)(rng);
        };

        GameObject& ground = rt->create_object("Ground");
        ground.transform().set_position({kColumns * kSpacing / 2, -0.5f, kRows * kSpacing / 2});
        ground.add_component<BoxCollider>().set_size({kColumns * kSpacing, 1, kRows * kSpacing});
        for (int x = 0; x < kColumns; ++x) {
            for (int z = 0; z < kRows; ++z) {
                const float h = uni(4, 20);
                GameObject& b = rt->create_object("Building");
                b.transform().set_position({(x + 0.5f) * kSpacing, h / 2, (z + 0.5f) * kSpacing});
                b.transform().set_euler_angles({0, uni(-5, 5), 0});
                b.add_component<BoxCollider>().set_size({6, h, 6});
            }
        }
        for (int i = 0; i < 50; ++i) {
            GameObject& t = rt->create_object("Trigger");
            const int x = static_cast<int>(uni(1, kColumns));
            const int z = static_cast<int>(uni(1, kRows));
            t.transform().set_position({x * kSpacing, 1.5f, z * kSpacing});
            auto& box = t.add_component<BoxCollider>();
            box.set_size({4, 3, 4});
            box.set_trigger(true);
            sensors.push_back(&t.add_component<Sensor>());
        }

        GameObject& driver = rt->create_object("Traffic");
        traffic = &driver.add_component<Traffic>();
        traffic->physics = physics;
        for (int i = 0; i < 20; ++i) {
            GameObject& car = rt->create_object("Car");
            car.add_component<SphereCollider>().set_radius(1);
            auto& body = car.add_component<RigidBody>();
            body.set_kinematic(true);
            traffic->cars.push_back(&body);
        }
        // Aim rays from street level: mostly level, some up at roofs, some down at the street.
        for (int i = 0; i < 2048; ++i) {
            const bool along_x = i % 2;
            const float lane = (static_cast<float>(rng() % 10) + 0.5f) * kSpacing * 2;
            const float along = uni(0, kColumns * kSpacing);
            rays.push_back(along_x ? Vec3(along, 1.6f, lane) : Vec3(lane, 1.6f, along));
            const float yaw = uni(0, 6.2831853f);
            const float pitch = uni(-0.3f, 0.5f);
            rays.push_back({std::cos(yaw) * std::cos(pitch), std::sin(pitch),
                            std::sin(yaw) * std::cos(pitch)});
        }
        traffic->rays = rays;
        rt->step(kFrame);  // starts, registrations and the frame time the physics step reads
    }
};

void BM_RaycastCity(benchmark::State& state) {
    CityBlock city;
    const float max = state.range(0) ? 100.0f : Physics::kInfinity;
    std::size_t i = 0;
    long long hits = 0;
    for (auto _ : state) {
        auto hit = city.physics->raycast(city.rays[i], city.rays[i + 1], max);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
        i = (i + 2) % city.rays.size();
    }
    state.counters["hit_ratio"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetLabel(state.range(0) ? "max distance 100" : "unbounded");
}
BENCHMARK(BM_RaycastCity)->Arg(1)->Arg(0);

void BM_OverlapSphereCity(benchmark::State& state) {
    CityBlock city;
    std::vector<Collider*> found;
    std::size_t i = 0;
    for (auto _ : state) {
        city.physics->overlap_sphere(city.rays[i], 5, found);
        benchmark::DoNotOptimize(found.data());
        i = (i + 2) % city.rays.size();
    }
}
BENCHMARK(BM_OverlapSphereCity);

// The physics step alone: refresh 571 cached shapes, find the pairs of 20 moving bodies among 50
// triggers and 500 buildings, and dispatch the hooks. The cars are moved first, as update() would.
void BM_TriggerPass(benchmark::State& state) {
    CityBlock city;
    float t = 0;
    for (int warm = 0; warm < 600; ++warm) {
        city.traffic->drive(t += kFrame);
        city.physics->physics_step();
    }
    const long long before = sortie::bench::g_allocations.load();
    for (auto _ : state) {
        state.PauseTiming();
        city.traffic->drive(t += kFrame);
        state.ResumeTiming();
        city.physics->physics_step();
    }
    const long long allocations = sortie::bench::g_allocations.load() - before;
    long long heard = 0;
    for (Sensor* s : city.sensors)
        heard += s->heard;
    state.counters["allocs_per_step"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["hooks_per_step"] =
        static_cast<double>(heard) / static_cast<double>(state.iterations() + 600);
}
BENCHMARK(BM_TriggerPass);

// A whole steady frame of the block: cars driven and eight aim rays in update(), then the
// physics step of the next frame. Reports the heap allocations per frame.
void BM_CityFrame(benchmark::State& state) {
    CityBlock city;
    for (int warm = 0; warm < 600; ++warm)
        city.rt->step(kFrame);
    const long long before = sortie::bench::g_allocations.load();
    for (auto _ : state)
        city.rt->step(kFrame);
    const long long allocations = sortie::bench::g_allocations.load() - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CityFrame);

// Twenty falling crates and a walking capsule: the collision side of the step.
void BM_BodiesAndCapsule(benchmark::State& state) {
    CityBlock city;
    std::vector<RigidBody*> crates;
    for (int i = 0; i < 20; ++i) {
        GameObject& c = city.rt->create_object("Crate");
        c.transform().set_position({(i + 0.5f) * kSpacing * 1.2f, 3, kSpacing * 2});
        c.add_component<BoxCollider>();
        crates.push_back(&c.add_component<RigidBody>());
    }
    GameObject& p = city.rt->create_object("Player");
    p.transform().set_position({kSpacing * 2, 0, 50});
    auto& cc = p.add_component<CharacterController>();
    cc.set_center({0, 1, 0});
    for (int warm = 0; warm < 300; ++warm)
        city.physics->physics_step();
    const long long before = sortie::bench::g_allocations.load();
    int frame = 0;
    for (auto _ : state) {
        // Push the crates to and fro along their street, and walk the capsule up and down its.
        if (frame % 60 == 0)
            for (RigidBody* c : crates)
                c->set_velocity({(frame / 60) % 2 ? 5.0f : -5.0f, c->velocity().y, 0});
        city.physics->physics_step();
        cc.move({0, -0.2f, ((frame / 120) % 2 ? 0.1f : -0.1f)});
        ++frame;
    }
    const long long allocations = sortie::bench::g_allocations.load() - before;
    state.counters["allocs_per_step"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BodiesAndCapsule);

}  // namespace
