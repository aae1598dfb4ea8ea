// A frame of a driving level: a street of buildings, forty parked cars and cones, the car with
// its wheels, lights and looks driving round the square between them, its chase camera and its
// on-screen controls -- in a runtime with every module the game adds. What the frame costs and
// whether a steady one touches the heap.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/alloc_counter.h"
#include "game/game.h"
#include "game/registry.h"
#include "kits/vehicle/car_camera.h"
#include "kits/vehicle/car_controller.h"
#include "kits/vehicle/car_controls.h"
#include "platform/core/store.h"
#include "platform/core/test_support.h"
#include "platform/modules/physics.h"
#include "platform/modules/ui.h"
#include "platform/modules/visuals.h"

namespace {

using namespace sortie;
using test::field;

constexpr float kFrame = 1.0f / 60.0f;

// A level's hit handler, wired to the car's onHit as scene data wires it.
struct HitCounter : Behaviour {
    static void bind(Binder<HitCounter>& b) { b.method("CarHit", &HitCounter::CarHit); }
    void CarHit(GameObject* what) {
        heard += what != nullptr;
        if (shuttle) shuttle->set_override({0, (heard % 2) ? -1.0f : 1.0f, false});
    }
    long long heard = 0;
    CarController* shuttle = nullptr;
};

struct DrivingLevel {
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;
    CarController* car = nullptr;

    Scene* scene = nullptr;
    std::vector<GameObject*> roots;

    // Built unwoken, like a scene file's objects; woken together once the level is whole.
    GameObject& object(const char* name, Vec3 at, GameObject* parent = nullptr) {
        GameObject& o = rt->create_child(name, parent, scene);
        if (!parent) roots.push_back(&o);
        if (parent)
            o.transform().set_local_position(at);
        else
            o.transform().set_position(at);
        return o;
    }
    GameObject& solid(const char* name, Vec3 centre, Vec3 size, Primitive look = Primitive::Box) {
        GameObject& o = object(name, centre);
        o.add_component<BoxCollider>().set_size(size);
        GameObject& l = object("Look", {0, 0, 0}, &o);
        l.transform().set_local_scale(size);
        l.add_component<Model>().set_primitive(look);
        return o;
    }

    DrivingLevel() {
        register_game_types(types);
        types.add<HitCounter>("HitCounter");
        rt = make_game_runtime(types, nullptr, make_memory_store(), 7, nullptr);
        rt->log().to_stderr(false);
        GameObject& level = rt->create_object("Level");
        scene = level.scene();
        solid("Ground", {0, -0.5f, 0}, {300, 1, 300});
        // The street: two rows of twenty buildings either side of the square.
        for (int i = 0; i < 20; ++i)
            for (float side : {-45.0f, 45.0f}) {
                solid("Building", {(i - 9.5f) * 9, 8, side}, {7, 16, 10});
                solid("Building", {side, 8, (i - 9.5f) * 9}, {10, 16, 7});
            }
        // Twenty parked cars along the kerbs and twenty cones, clear of the car's circle.
        for (int i = 0; i < 20; ++i) {
            const float along = (i % 10 - 4.5f) * 7;
            solid("Parked", {along, 0.8f, i < 10 ? -34.0f : 34.0f}, {1.8f, 1.6f, 4.2f});
            solid("Cone", {i < 10 ? -30.0f : 30.0f, 0.4f, along}, {0.5f, 0.8f, 0.5f},
                  Primitive::Capsule);
        }
        build_car();
        GameObject& cam = object("ChaseCamera", {0, 3, -6});
        cam.add_component<Camera>();
        field<Ref<GameObject>>(cam.add_component<CarCamera>(), "target") = &car->game_object();
        build_controls();
        GameObject& handler = object("LevelHandler", {0, 0, 0});
        hit_counter = &handler.add_component<HitCounter>();
        Listener l;
        l.target = Ref<Object>(hit_counter);
        l.method = hit_counter->class_info()->method("CarHit");
        field<Event>(*car, "onHit").add_listener(l);
        for (GameObject* r : roots)
            rt->wake_tree(*r);
        // Round and round the square, at full throttle, three quarters of full lock.
        car->set_override({0.75f, 1, false});
        rt->step(kFrame);
    }

    void build_car() {
        GameObject& c = object("Car", {0, 0, -12});
        c.set_tag("Player");
        c.add_component<RigidBody>().set_mass(1200);
        auto& chassis = c.add_component<BoxCollider>();
        chassis.set_center({0, 0.975f, 0});
        chassis.set_size({1.7f, 1.35f, 4.0f});
        car = &c.add_component<CarController>();
        auto& wheels = field<std::vector<Ref<GameObject>>>(*car, "wheels");
        for (Vec3 at : {Vec3{-0.73f, 0.34f, 1.25f}, Vec3{0.73f, 0.34f, 1.25f},
                        Vec3{-0.73f, 0.34f, -1.25f}, Vec3{0.73f, 0.34f, -1.25f}}) {
            GameObject& w = object("Wheel", at, &c);
            w.add_component<Model>().set_primitive(Primitive::Cylinder);
            wheels.emplace_back(&w);
        }
        for (const char* part : {"Body", "Cabin", "Roof", "Bumper", "RearBumper"})
            object(part, {0, 0.8f, 0}, &c).add_component<Model>();
        auto& heads = field<std::vector<Ref<GameObject>>>(*car, "headlights");
        auto& brakes = field<std::vector<Ref<GameObject>>>(*car, "brakeLights");
        for (float x : {-0.5f, 0.5f}) {
            GameObject& h = object("Headlight", {x, 0.75f, 2}, &c);
            h.add_component<Model>().set_primitive(Primitive::Sphere);
            h.add_component<Light>();
            heads.emplace_back(&h);
            GameObject& b = object("BrakeLight", {x, 0.75f, -2}, &c);
            b.add_component<Model>();
            brakes.emplace_back(&b);
        }
        car->SetLights(true);  // night: the lights' cost counts
    }

    void build_controls() {
        GameObject& canvas = object("Canvas", {0, 0, 0});
        canvas.add_component<RectTransform>();
        canvas.add_component<Canvas>();
        GameObject& root = object("CarControls", {0, 0, 0}, &canvas);
        auto& r = root.add_component<RectTransform>();
        r.set_anchor_min({0, 0});
        r.set_anchor_max({1, 1});
        r.set_size_delta({0, 0});
        auto& controls = root.add_component<CarControls>();
        const char* names[] = {"gas", "brake", "handbrake", "left", "right"};
        float x = -800;
        for (const char* n : names) {
            GameObject& b = object(n, {0, 0, 0}, &root);
            b.add_component<RectTransform>().set_anchored_position({x += 300, -340});
            b.add_component<Image>();
            field<Ref<CarButton>>(controls, n) = Ref<CarButton>(&b.add_component<CarButton>());
        }
        GameObject& wheel = object("Wheel", {0, 0, 0}, &root);
        wheel.add_component<RectTransform>();
        wheel.add_component<Image>();
        field<Ref<SteeringWheel>>(controls, "wheel") =
            Ref<SteeringWheel>(&wheel.add_component<SteeringWheel>());
        field<bool>(controls, "rememberScheme") = false;
        car_controls = &controls;
        field<Ref<CarControls>>(*car, "controls") = Ref<CarControls>(&controls);
    }
    CarControls* car_controls = nullptr;
    HitCounter* hit_counter = nullptr;
};

// Arg 0: round the square, clear of everything. Arg 1: straight into a parked car and held
// against it by the throttle. Arg 2: to and fro between two parked cars, a hit every second or
// so, each told to the level's handler: the hits' own cost.
void BM_DrivingLevelFrame(benchmark::State& state) {
    DrivingLevel level;
    if (state.range(0) >= 1) {
        level.car->transform().set_position({3.5f, 0, -12});  // in line with a parked car
        level.car->set_override({0, 1, false});
    }
    // Throttle one way until a hit, then the other: the car shuttles between the parked cars
    // of the two kerbs.
    if (state.range(0) == 2) level.hit_counter->shuttle = level.car;
    for (int warm = 0; warm < 600; ++warm)
        level.rt->step(kFrame);
    const long long before = sortie::bench::g_allocations.load();
    for (auto _ : state)
        level.rt->step(kFrame);
    const long long allocations = sortie::bench::g_allocations.load() - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["speed"] = level.car->forward_speed();
    state.counters["hits"] = level.car->hits();
    state.counters["hits_told"] = static_cast<double>(level.hit_counter->heard);
    state.counters["wheels_down"] = level.car->grounded_wheels();
    // Still on the square, not off the edge of the world.
    const Vec3 at = level.car->transform().position();
    state.counters["distance_from_centre"] = std::hypot(at.x, at.z);
    const char* labels[] = {"round the square", "pressed against a parked car",
                            "to and fro between parked cars"};
    state.SetLabel(labels[state.range(0)]);
    state.counters["colliders"] =
        static_cast<double>(level.rt->module<Physics>()->collider_count());
}
BENCHMARK(BM_DrivingLevelFrame)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
