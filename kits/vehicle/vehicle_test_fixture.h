/*
 * Builds a fresh game for each test and fills it with objects assembled in code instead of loaded
 * from a scene. SetUp() calls start_game(), which replaces the runtime and renews the module and
 * scene pointers that the helpers share. The builders create objects unwoken, set their components
 * and bound fields, and wake them last, so startup code sees finished objects. Call controls()
 * before car() when a car is to be driven from the screen, since car() stores the pointer it is
 * given. Time moves only through step(), seconds() and until().
 */
#pragma once
// A small driving world for the vehicle kit's tests: flat ground, a car built the way the scene
// generator builds one, walls and props to hit, and the on-screen controls under a canvas.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kits/vehicle/car_camera.h"
#include "kits/vehicle/car_controller.h"
#include "kits/vehicle/car_controls.h"
#include "kits/vehicle/vehicle_kit.h"
#include "platform/core/store.h"
#include "platform/core/test_support.h"
#include "platform/modules/audio.h"
#include "platform/modules/input.h"
#include "platform/modules/physics.h"
#include "platform/modules/ui.h"

namespace sortie::vehicle_testing {

using test::field;

// The hatchback's numbers from the scene generator's first model.
struct CarSpec {
    // car() copies these into the CarController's bound fields before it wakes, so a test can
    // change one number and keep the rest.
    float top_speed = 24;
    float reverse_speed = 7;
    float acceleration = 7.5f;
    float brake = 14;
    float grip = 32;
    float max_steer = 38;
    float steer_at_top = 9;
    float wheel_base = 2.5f;
};

// Plain pointers into the objects controls() built in the current runtime. They own nothing, and
// start_game() leaves them dangling, so call controls() again after it.
struct Controls {
    GameObject* root = nullptr;
    CarControls* controls = nullptr;
    CarButton* gas = nullptr;
    CarButton* brake = nullptr;
    CarButton* handbrake = nullptr;
    CarButton* left = nullptr;
    CarButton* right = nullptr;
    SteeringWheel* wheel = nullptr;
    GameObject* arrows_panel = nullptr;
    GameObject* wheel_panel = nullptr;
    GameObject* tilt_panel = nullptr;
};

class CarWorld : public ::testing::Test {
protected:
    // Declared before rt so that it is destroyed after it: members go in reverse order, and the
    // runtime is built on this registry.
    std::unique_ptr<TypeRegistry> types_;
    std::unique_ptr<Runtime> rt;
    Physics* physics = nullptr;
    Input* input = nullptr;
    UiModule* ui = nullptr;
    Scene* scene = nullptr;
    std::unique_ptr<Store> kept_store;  // handed to the next game by restart_game()

    void SetUp() override { start_game(make_memory_store()); }

    // Also callable in the middle of a test, to begin again with a chosen store. The old runtime
    // goes first, while the registry it was built on still exists; pointers and references to its
    // objects are invalid from then on.
    void start_game(std::unique_ptr<Store> store) {
        rt.reset();
        types_ = std::make_unique<TypeRegistry>();
        register_physics_types(*types_);
        register_ui_types(*types_);
        register_vehicle_kit_types(*types_);
        register_audio_types(*types_);
        RuntimeOptions o = test::TestGame::options(*types_, nullptr);
        o.store = std::move(store);
        rt = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt);
        input = &rt->add_module<Input>();
        physics = &rt->add_module<Physics>();
        ui = &rt->add_module<UiModule>();
        rt->add_module<Audio>();
        // The object serves only to obtain a scene, into which build() puts what it creates.
        scene = rt->create_object("World").scene();
    }

    // The object stays unwoken until wake() is called on it or on its root, which leaves time to
    // add components and set fields.
    GameObject& build(std::string name, Vec3 position, GameObject* parent = nullptr) {
        return test::unwoken_object(*rt, scene, std::move(name), position, parent);
    }
    void wake(GameObject& root) { rt->wake_tree(root); }

    GameObject& box(std::string name, Vec3 centre, Vec3 size) {
        GameObject& o = build(std::move(name), centre);
        o.add_component<BoxCollider>().set_size(size);
        wake(o);
        return o;
    }
    // A road 400 m square with its top at y = 0.
    GameObject& ground() { return box("Ground", {0, -0.5f, 0}, {400, 1, 400}); }
    // A wall across the road, its near face at z = `near_z`.
    GameObject& wall_across(float near_z, float thickness) {
        // The box is placed by its centre, so half the thickness is added: near_z 20 and thickness
        // 2 give a centre at z = 21 and faces at 20 and 22. Height 3 centred at 1.5 stands on the
        // road.
        return box("Wall", {0, 1.5f, near_z + thickness / 2}, {400, 3, thickness});
    }

    // A car standing at `at` (its wheels' contact point), heading along +z: chassis collider,
    // four wheels, two headlights and two brake lights, as the scene generator lays them out.
    CarController& car(Vec3 at = {0, 0, 0}, const CarSpec& s = {}, CarControls* controls = nullptr,
                       float heading = 0) {
        GameObject& c = build("Car", at);
        c.set_tag("Player");
        c.transform().set_rotation(angle_axis(heading, kUp));
        auto& body = c.add_component<RigidBody>();
        body.set_mass(1200);
        auto& chassis = c.add_component<BoxCollider>();
        // With a height of 1.35 the centre at 0.975 puts the bottom 0.3 above the contact plane
        // and the top at 1.65, so the chassis box clears flat ground.
        chassis.set_center({0, 0.3f + 0.675f, 0});
        chassis.set_size({1.7f, 1.35f, 4.0f});
        auto& car = c.add_component<CarController>();
        field<float>(car, "topSpeed") = s.top_speed;
        field<float>(car, "reverseSpeed") = s.reverse_speed;
        field<float>(car, "acceleration") = s.acceleration;
        field<float>(car, "brakeDeceleration") = s.brake;
        field<float>(car, "grip") = s.grip;
        field<float>(car, "maxSteerAngle") = s.max_steer;
        field<float>(car, "steerAngleAtTopSpeed") = s.steer_at_top;
        field<float>(car, "wheelBase") = s.wheel_base;
        // Equal to the height of the wheel centres below, so the wheels just touch the car's y =
        // 0.
        field<float>(car, "wheelRadius") = 0.34f;
        auto& wheels = field<std::vector<Ref<GameObject>>>(car, "wheels");
        // Front pair first, left before right, matching the names by index. The axles are 2.5
        // apart, as in the default wheel_base; another value in the spec does not move them.
        const Vec3 places[] = {{-0.73f, 0.34f, 1.25f},
                               {0.73f, 0.34f, 1.25f},
                               {-0.73f, 0.34f, -1.25f},
                               {0.73f, 0.34f, -1.25f}};
        const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
        for (int i = 0; i < 4; ++i)
            wheels.emplace_back(&build(names[i], places[i], &c));
        auto& heads = field<std::vector<Ref<GameObject>>>(car, "headlights");
        auto& brakes = field<std::vector<Ref<GameObject>>>(car, "brakeLights");
        // One pass per side, left then right; z of 2 and -2 are the two ends of the 4 m chassis.
        for (float x : {-0.5f, 0.5f}) {
            heads.emplace_back(&build("Headlight", {x, 0.75f, 2.0f}, &c));
            brakes.emplace_back(&build("BrakeLight", {x, 0.75f, -2.0f}, &c));
        }
        // Without controls the reference stays unset, for tests that drive the car by other input.
        if (controls) field<Ref<CarControls>>(car, "controls") = Ref<CarControls>(controls);
        wake(c);
        return car;
    }

    // The controls the scene generator lays out, on a 1920 x 1080 screen.
    Controls controls(int scheme = 0) {
        Controls k;
        GameObject& canvas = build("Canvas", {0, 0, 0});
        canvas.add_component<RectTransform>();
        canvas.add_component<Canvas>();
        k.root = &build("CarControls", {0, 0, 0}, &canvas);
        // Anchors at the parent's opposite corners with no extra size stretch this element over
        // the whole canvas.
        auto& full = k.root->add_component<RectTransform>();
        full.set_anchor_min({0, 0});
        full.set_anchor_max({1, 1});
        full.set_size_delta({0, 0});
        k.controls = &k.root->add_component<CarControls>();
        auto element = [&](const char* name, GameObject* parent, Vec2 at,
                           Vec2 size) -> GameObject& {
            GameObject& e = build(name, {0, 0, 0}, parent);
            auto& r = e.add_component<RectTransform>();
            r.set_anchored_position(at);
            r.set_size_delta(size);
            return e;
        };
        auto held = [&](const char* name, GameObject* parent, Vec2 at, Vec2 size) {
            return &element(name, parent, at, size).add_component<CarButton>();
        };
        // The pedals hang from the root, not from a scheme's panel, so hiding a panel leaves them
        // usable in the other schemes.
        k.gas = held("Gas", k.root, {800, -300}, {200, 280});
        k.brake = held("Brake", k.root, {570, -340}, {200, 200});
        k.handbrake = held("Handbrake", k.root, {570, -120}, {200, 120});
        k.arrows_panel = &element("ArrowsPanel", k.root, {0, 0}, {1920, 1080});
        // Left spans x -890 to -670 and Right -630 to -410, so a 40 pixel gap keeps one finger
        // from holding both.
        k.left = held("Left", k.arrows_panel, {-780, -340}, {220, 200});
        k.right = held("Right", k.arrows_panel, {-520, -340}, {220, 200});
        k.wheel_panel = &element("WheelPanel", k.root, {0, 0}, {1920, 1080});
        // Half of 380 is 190, so a finger dragged round 150 pixels from the centre stays on the
        // wheel.
        k.wheel = &element("Wheel", k.wheel_panel, {-610, -250}, {380, 380})
                       .add_component<SteeringWheel>();
        k.tilt_panel = &element("TiltPanel", k.root, {0, 0}, {1920, 1080});
        CarControls& c = *k.controls;
        // Set before waking, so it is the scene's own choice; a scheme already saved in the store
        // takes precedence once the controls start.
        field<std::int32_t>(c, "scheme") = scheme;
        field<Ref<GameObject>>(c, "arrowsPanel") = k.arrows_panel;
        field<Ref<GameObject>>(c, "wheelPanel") = k.wheel_panel;
        field<Ref<GameObject>>(c, "tiltPanel") = k.tilt_panel;
        field<Ref<CarButton>>(c, "gas") = Ref<CarButton>(k.gas);
        field<Ref<CarButton>>(c, "brake") = Ref<CarButton>(k.brake);
        field<Ref<CarButton>>(c, "handbrake") = Ref<CarButton>(k.handbrake);
        field<Ref<CarButton>>(c, "left") = Ref<CarButton>(k.left);
        field<Ref<CarButton>>(c, "right") = Ref<CarButton>(k.right);
        field<Ref<SteeringWheel>>(c, "wheel") = Ref<SteeringWheel>(k.wheel);
        wake(canvas);
        return k;
    }

    // The centre of an element on the screen, in pixels.
    static Vec2 centre_of(const Behaviour& b) {
        // The element needs a RectTransform, as the result is used unchecked.
        return b.game_object().get_component<RectTransform>()->screen_rect().center();
    }

    void step(int frames = 1, float dt = 1.0f / 60) { test::step(*rt, frames, dt); }
    void seconds(float s, float dt = 1.0f / 60) { test::run_seconds(*rt, s, dt); }
    // Steps until `done` holds or `limit` seconds pass; returns the seconds it took.
    template <class F>
    float until(F&& done, float limit, float dt = 1.0f / 60) {
        // The condition is tested before the first step, so one that already holds returns 0. The
        // time can pass the limit by part of a frame: limit 0.9 with dt 0.25 gives up after four
        // steps and returns 1.
        float t = 0;
        while (!done() && t < limit) {
            step(1, dt);
            t += dt;
        }
        return t;
    }
};

}  // namespace sortie::vehicle_testing
