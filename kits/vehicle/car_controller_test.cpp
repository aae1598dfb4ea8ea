// The car's physics: what the pedals, the wheel and the handbrake do, what the ground and walls
// do to it.

#include <cmath>

#include "kits/vehicle/vehicle_test_fixture.h"

namespace sortie::vehicle_testing {
namespace {

class CarPhysics : public CarWorld {
protected:
    void throttle(float v) { input->set_axis("Vertical", v); }
    void steer(float v) { input->set_axis("Horizontal", v); }
    void handbrake(bool on) {
        if (on)
            input->press_button("Handbrake");
        else
            input->release_button("Handbrake");
    }
    // Full throttle until the car goes `speed` along its heading.
    void drive_up_to(CarController& c, float speed) {
        throttle(1);
        until([&] { return c.forward_speed() >= speed; }, 30);
        throttle(0);
    }
    static Vec3 position(const CarController& c) { return c.transform().position(); }
};

TEST_F(CarPhysics, StandsOnItsFourWheelsAtRideHeight) {
    ground();
    CarController& c = car();
    seconds(1);
    EXPECT_EQ(c.grounded_wheels(), 4);
    EXPECT_NEAR(position(c).y, 0, 0.02f);
    EXPECT_NEAR(c.forward_speed(), 0, 1e-4f);
}

// Each model reaches its own top speed after top speed / acceleration seconds, and holds it.
TEST_F(CarPhysics, TopSpeedIsReachedAfterItsTimeAndHeld) {
    struct Case {
        float top, acceleration;
    };
    for (const Case k : {Case{24, 7.5f}, Case{34, 10}, Case{26, 6}}) {
        SCOPED_TRACE(testing::Message() << "top " << k.top << " acceleration " << k.acceleration);
        start_game(make_memory_store());
        ground();
        CarSpec s;
        s.top_speed = k.top;
        s.acceleration = k.acceleration;
        CarController& c = car({0, 0, -150}, s);
        step();
        throttle(1);
        const float reach = k.top / k.acceleration;
        seconds(reach * 0.5f);
        EXPECT_NEAR(c.forward_speed(), k.top * 0.5f, k.top * 0.03f);
        seconds(reach * 0.5f + 0.1f);
        EXPECT_FLOAT_EQ(c.forward_speed(), k.top);
        const float z = position(c).z;
        seconds(2);
        EXPECT_FLOAT_EQ(c.forward_speed(), k.top);
        EXPECT_NEAR(position(c).z - z, 2 * k.top, 0.1f * k.top);
        EXPECT_NEAR(position(c).x, 0, 1e-3f);
    }
}

// v^2 / (2 a) from top speed, to within a frame's travel; and no further however long it waits.
TEST_F(CarPhysics, BrakingStopsWithinItsDistanceAndStays) {
    ground();
    CarController& c = car({0, 0, -150});
    step();
    drive_up_to(c, 24);
    const float z0 = position(c).z;
    throttle(-1);
    until([&] { return c.forward_speed() <= 0.25f; }, 10);
    throttle(0);
    seconds(1);
    const float expected = 24.0f * 24.0f / (2 * 14.0f);
    EXPECT_NEAR(position(c).z - z0, expected, 24.0f / 60 + 0.5f);
    EXPECT_NEAR(c.forward_speed(), 0, 0.3f);
}

TEST_F(CarPhysics, BrakePedalAtAStandstillReversesUpToReverseSpeed) {
    ground();
    CarController& c = car();
    step();
    throttle(-1);
    seconds(0.1f);
    EXPECT_TRUE(c.braking());  // the lights behind show while reversing
    EXPECT_TRUE(c.game_object().transform().find("BrakeLight")->game_object().active_self());
    seconds(4);
    EXPECT_FLOAT_EQ(c.forward_speed(), -7);
    EXPECT_LT(position(c).z, -10);
    // Forward throttle brakes the reversing car before it drives forward.
    throttle(1);
    seconds(0.2f);
    EXPECT_TRUE(c.braking());
    EXPECT_LT(c.forward_speed(), 0);
    seconds(2);
    EXPECT_GT(c.forward_speed(), 0);
    EXPECT_FALSE(c.braking());
}

// The turning circle at full lock, measured from the heading's turn rate: it widens with speed
// because the wheel's angle narrows from its standstill value to its top-speed value.
TEST_F(CarPhysics, TurningCircleWidensWithSpeed) {
    float last_radius = 0;
    for (float speed : {4.0f, 10.0f, 16.0f, 22.0f}) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        start_game(make_memory_store());
        ground();
        CarSpec s;
        s.grip = 1000;  // no slide: the path is the bicycle's circle
        CarController& c = car({0, 0, -100}, s);
        field<float>(c, "coastDeceleration") = 0;
        step();
        drive_up_to(c, speed);
        const float v = c.forward_speed();
        steer(1);
        step();
        const float h0 = c.heading();
        seconds(0.5f);
        const float turned = delta_angle(h0, c.heading()) * kRadiansPerDegree;
        steer(0);
        ASSERT_GT(turned, 0);  // right is clockwise seen from above: the heading grows
        const float radius = v * 0.5f / turned;
        const float share = v / s.top_speed;
        const float angle = lerp(s.max_steer, s.steer_at_top, share) * kRadiansPerDegree;
        EXPECT_NEAR(radius, s.wheel_base / std::tan(angle), 0.1f * radius);
        EXPECT_GT(radius, last_radius);
        last_radius = radius;
    }
}

// Grip is what holds a fast turn: the path's radius (of the velocity, not the nose) at 20 m/s
// and full lock shrinks as the tyres grip harder, down to the bicycle's circle once the
// sideways pull the turn needs (v^2 / r, about 36 m/s^2 here) is within their grip.
TEST_F(CarPhysics, GripLimitsHowTightAFastTurnIs) {
    float last = 1e9f;
    for (float grip : {12.0f, 24.0f, 60.0f}) {
        SCOPED_TRACE(testing::Message() << "grip " << grip);
        start_game(make_memory_store());
        ground();
        CarSpec s;
        s.grip = grip;
        CarController& c = car({0, 0, -100}, s);
        field<float>(c, "coastDeceleration") = 0;
        step();
        drive_up_to(c, 20);
        const RigidBody& body = *c.game_object().get_component<RigidBody>();
        steer(1);
        step(6);  // the slide settles
        const Vec3 v0 = body.velocity();
        seconds(0.5f);
        const Vec3 v1 = body.velocity();
        steer(0);
        const float turned = delta_angle(std::atan2(v0.x, v0.z) * kDegreesPerRadian,
                                         std::atan2(v1.x, v1.z) * kDegreesPerRadian) *
                             kRadiansPerDegree;
        const float pace = glm::length(Vec3(v1.x, 0, v1.z));
        const float radius = pace * 0.5f / turned;
        EXPECT_LT(radius, last);
        if (grip == 60) {
            const float angle =
                lerp(s.max_steer, s.steer_at_top, 20 / s.top_speed) * kRadiansPerDegree;
            EXPECT_NEAR(radius, s.wheel_base / std::tan(angle), 0.1f * radius);
        } else {
            EXPECT_NEAR(radius, pace * pace / grip, 0.15f * radius);  // as far as the grip reaches
        }
        last = radius;
    }
}

// With the rear locked the tyres barely grip: the nose swings round while the car slides on
// sideways and loses speed; without it the car follows its nose.
TEST_F(CarPhysics, HandbrakeTurnSlidesWhereAGrippingTurnDoesNot) {
    struct Result {
        float slip, speed_kept, turned;
    };
    auto turn = [&](bool with_handbrake) {
        start_game(make_memory_store());
        ground();
        CarController& c = car({0, 0, -100});
        field<float>(c, "coastDeceleration") = 0;
        step();
        drive_up_to(c, 15);
        const float v0 = c.forward_speed();
        const float h0 = c.heading();
        steer(1);
        handbrake(with_handbrake);
        float most_slip = 0;
        for (int i = 0; i < 30; ++i) {
            step();
            most_slip = std::max(most_slip, std::fabs(c.slip_speed()));
        }
        steer(0);
        handbrake(false);
        return Result{most_slip, std::hypot(c.forward_speed(), c.slip_speed()) / v0,
                      delta_angle(h0, c.heading())};
    };
    const Result grip = turn(false);
    const Result slide = turn(true);
    EXPECT_LT(grip.slip, 1.0f);
    EXPECT_GT(slide.slip, 4.0f);
    EXPECT_GT(slide.turned, grip.turned);
    EXPECT_GT(grip.speed_kept, 0.97f);
    EXPECT_LT(slide.speed_kept, 0.9f);
}

// At 30 frames a second the fastest car covers a metre or more a frame; whatever the wall's
// thickness or the angle it is met at, the car stops at it or bounces off, never beyond.
TEST_F(CarPhysics, WallAtTopSpeedAt30FpsIsNeverPassed) {
    struct Case {
        float top, thickness, heading;
    };
    const Case cases[] = {{34, 0.1f, 0}, {34, 0.3f, 0},  {34, 1, 0},    {34, 0.1f, 30},
                          {60, 0.1f, 0}, {60, 0.2f, 45}, {24, 0.1f, 60}};
    constexpr float dt = 1.0f / 30;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "top " << k.top << " wall " << k.thickness << " heading " << k.heading);
        start_game(make_memory_store());
        ground();
        wall_across(20, k.thickness);
        CarSpec s;
        s.top_speed = k.top;
        s.acceleration = 40;
        CarController& c = car({0, 0, -60}, s, nullptr, k.heading);
        step(1, dt);
        throttle(1);
        float before = 0;
        int frames = 0;
        while (c.hits() == 0 && frames < 400) {
            before = std::hypot(c.forward_speed(), c.slip_speed());
            step(1, dt);
            ++frames;
        }
        ASSERT_EQ(c.hits(), 1) << "no hit in " << frames << " frames";
        EXPECT_NEAR(before, k.top, 0.01f);
        // Bouncing costs speed.
        EXPECT_LT(std::hypot(c.forward_speed(), c.slip_speed()), 0.8f * before);
        // The car's centre never gets past the wall's near face, whatever the throttle goes on
        // doing for the second it slides along the wall.
        float furthest = position(c).z;
        float fastest = 0;
        for (int i = 0; i < 30; ++i) {
            step(1, dt);
            furthest = std::max(furthest, position(c).z);
            fastest = std::max(fastest, std::hypot(c.forward_speed(), c.slip_speed()));
        }
        EXPECT_LT(furthest, 20.0f);
        // Scraping along the wall with the nose into it gains no pace beyond top speed.
        EXPECT_LE(fastest, k.top + 0.01f);
        throttle(0);
    }
}

TEST_F(CarPhysics, HeadOnHitBouncesBackAndGlancingHitSlidesOnSlower) {
    for (float heading : {0.0f, 70.0f}) {
        SCOPED_TRACE(testing::Message() << "heading " << heading);
        start_game(make_memory_store());
        ground();
        wall_across(10, 1);
        CarController& c = car({0, 0, -10}, CarSpec{}, nullptr, heading);
        step();
        throttle(1);
        until([&] { return c.hits() > 0; }, 20);
        throttle(0);
        const RigidBody& body = *c.game_object().get_component<RigidBody>();
        step();
        const Vec3 v = body.velocity();
        if (heading == 0) {
            EXPECT_LT(v.z, -2.0f);  // away from the wall
        } else {
            EXPECT_LE(v.z, 0.0f);
            EXPECT_GT(std::fabs(v.x), 2.0f);  // along the wall, still going
        }
    }
}

// Takes the car's onHit the way a level's scene data wires it.
struct HitLog : Behaviour {
    static void bind(Binder<HitLog>& b) { b.method("CarHit", &HitLog::CarHit); }
    void CarHit(GameObject* what) { heard.push_back(what); }
    std::vector<GameObject*> heard;
};

// Both kinds of listener hear what was hit: a scene's (a level's handler) and code's.
TEST_F(CarPhysics, AHitTellsWhatWasHit) {
    for (bool from_code : {false, true}) {
        SCOPED_TRACE(from_code ? "a listener from code" : "a scene's listener");
        start_game(make_memory_store());
        types_->add<HitLog>("HitLog");
        ground();
        GameObject& cone = box("Cone", {0, 0.4f, 12}, {0.5f, 0.8f, 0.5f});
        GameObject& level = build("Level", {0, 0, 0});
        HitLog& log = level.add_component<HitLog>();
        wake(level);
        CarController& c = car();
        Event& on_hit = field<Event>(c, "onHit");
        Listener l;
        l.target = Ref<Object>(&log);
        l.method = log.class_info()->method("CarHit");
        on_hit.add_listener(l);
        std::vector<GameObject*> heard;
        if (from_code) on_hit.add_listener([&](const Arg& a) { heard.push_back(a.object.get()); });
        step();
        throttle(1);
        until([&] { return c.hits() > 0; }, 10);
        EXPECT_EQ(log.heard, std::vector<GameObject*>{&cone});
        if (from_code) {
            EXPECT_EQ(heard, std::vector<GameObject*>{&cone});
        }
        EXPECT_EQ(c.last_hit(), &cone);
        EXPECT_EQ(c.hits(), 1);
        throttle(0);
    }
}

// A car that creeps into a cone has hit it, and one held against it by the throttle has hit it
// once, however long it pushes.
TEST_F(CarPhysics, ACreepIsAHitAndPushingOnIsTheSameHit) {
    ground();
    GameObject& cone = box("Cone", {0, 0.4f, 3.6f}, {0.5f, 0.8f, 0.5f});
    CarController& c = car();
    step();
    // A fiftieth of the throttle: 0.15 m/s^2, so the 1.35 m to the cone take 4.24 s and the car
    // meets it at 0.64 m/s.
    throttle(0.02f);
    const float took = until([&] { return c.hits() > 0; }, 10);
    EXPECT_EQ(c.hits(), 1);
    EXPECT_EQ(c.last_hit(), &cone);
    EXPECT_NEAR(took, 4.24f, 0.1f);
    seconds(2);
    EXPECT_EQ(c.hits(), 1);
    throttle(1);  // flat out against it
    seconds(2);
    EXPECT_EQ(c.hits(), 1);
    EXPECT_LT(position(c).z, 1.4f);
}

// Drive, brakes and grip come through the wheels on the ground: a car in the air keeps the
// speed it had, whatever the pedal says, and falls.
TEST_F(CarPhysics, WheelsOffTheGroundGiveNoDrive) {
    ground();
    CarController& c = car({0, 3, 0});
    step();
    throttle(1);
    step(10);
    EXPECT_EQ(c.grounded_wheels(), 0);
    EXPECT_FLOAT_EQ(c.forward_speed(), 0);
    EXPECT_NEAR(position(c).x, 0, 1e-4f);
    EXPECT_NEAR(position(c).z, 0, 1e-4f);
    EXPECT_LT(position(c).y, 3);
    until([&] { return c.grounded_wheels() == 4; }, 3);
    seconds(0.5f);
    EXPECT_GT(c.forward_speed(), 2);
}

// Over the end of the road the car keeps going as it was when the last wheel left it.
TEST_F(CarPhysics, DrivingOffAnEdgeCoastsThroughTheAir) {
    box("Road", {0, -0.5f, 0}, {10, 1, 40});  // ends at z = 20
    CarController& c = car({0, 0, 0});
    step();
    drive_up_to(c, 12);
    throttle(1);
    until([&] { return c.grounded_wheels() == 0; }, 5);
    const float v = c.forward_speed();
    seconds(0.3f);
    EXPECT_EQ(c.grounded_wheels(), 0);
    EXPECT_FLOAT_EQ(c.forward_speed(), v);
}

TEST_F(CarPhysics, AKinematicBodyHoldsTheCar) {
    ground();
    CarController& c = car();
    auto& body = *c.game_object().get_component<RigidBody>();
    body.set_kinematic(true);
    step();
    throttle(1);
    seconds(1);
    EXPECT_EQ(c.forward_speed(), 0);
    EXPECT_NEAR(position(c).z, 0, 1e-5f);
    body.set_kinematic(false);  // the intro's hand-over
    seconds(1);
    EXPECT_GT(c.forward_speed(), 5);
}

TEST_F(CarPhysics, NotDrivableCoastsToAHalt) {
    ground();
    CarController& c = car({0, 0, -100});
    step();
    drive_up_to(c, 10);
    c.set_drivable(false);
    throttle(1);
    seconds(8);
    EXPECT_NEAR(c.forward_speed(), 0, 1e-4f);
}

// The front wheels show the lock: the full angle standing, the narrower one at top speed.
TEST_F(CarPhysics, TheFrontWheelsTurnWithTheSteering) {
    ground();
    CarController& c = car({0, 0, -150});
    auto yaw_of = [&](const char* wheel) {
        return quat_to_euler(c.transform().find(wheel)->local_rotation()).y;
    };
    steer(-1);
    step(2);
    EXPECT_NEAR(delta_angle(0, yaw_of("WheelFL")), -38, 0.01f);
    EXPECT_NEAR(delta_angle(0, yaw_of("WheelFR")), -38, 0.01f);
    EXPECT_NEAR(delta_angle(0, yaw_of("WheelRL")), 0, 0.01f);
    steer(0);
    throttle(1);
    seconds(5);
    steer(1);
    step();
    EXPECT_NEAR(delta_angle(0, yaw_of("WheelFL")), 9, 0.5f);
}

TEST_F(CarPhysics, TheEngineNoteRisesWithTheSpeed) {
    ground();
    GameObject& engine = build("Engine", {0, 0, 0});
    AudioSource& sound = engine.add_component<AudioSource>();
    wake(engine);
    CarController& c = car({0, 0, -150});
    field<Ref<AudioSource>>(c, "engineSound") = Ref<AudioSource>(&sound);
    step();
    EXPECT_FLOAT_EQ(sound.pitch(), 0.7f);
    drive_up_to(c, 12);
    EXPECT_NEAR(sound.pitch(), 0.7f + 1.1f * c.forward_speed() / 24, 0.01f);
    throttle(1);
    seconds(4);
    EXPECT_FLOAT_EQ(sound.pitch(), 1.8f);
}

TEST_F(CarPhysics, LightsShowTheHeadlightsAndTheBrakeLightsFollowTheBrake) {
    ground();
    CarController& c = car();
    step();
    Transform& t = c.transform();
    auto shown = [&](const char* name) { return t.find(name)->game_object().active_self(); };
    EXPECT_FALSE(shown("Headlight"));
    EXPECT_FALSE(shown("BrakeLight"));
    c.SetLights(true);
    EXPECT_TRUE(shown("Headlight"));
    EXPECT_TRUE(c.lights_on());
    c.SetLights(false);
    EXPECT_FALSE(shown("Headlight"));
    drive_up_to(c, 10);
    throttle(-1);
    step(2);
    EXPECT_TRUE(shown("BrakeLight"));
    throttle(1);
    step(2);
    EXPECT_FALSE(shown("BrakeLight"));
}

}  // namespace
}  // namespace sortie::vehicle_testing
