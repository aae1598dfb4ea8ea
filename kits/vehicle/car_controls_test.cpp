// The three control schemes: buttons held down, the steering wheel dragged round, the phone's
// tilt; each drives the same car, and the scheme is switched while the game runs.

#include <cmath>

#include "kits/vehicle/vehicle_test_fixture.h"

namespace sortie::vehicle_testing {
namespace {

class CarSchemes : public CarWorld {
protected:
    Controls k;
    CarController* c = nullptr;

    void make(int scheme) {
        ground();
        k = controls(scheme);
        c = &car({0, 0, -100}, CarSpec{}, k.controls);
        step();
    }
    void finger_down(int id, const Behaviour& on) { input->touch_begin(id, centre_of(on)); }
    // A finger on the wheel at `degrees` clockwise from its top, `radius` pixels out.
    Vec2 on_wheel(float degrees, float radius = 150) const {
        const Vec2 centre = centre_of(*k.wheel);
        const float r = (90.0f - degrees) * kRadiansPerDegree;
        return centre + Vec2(std::cos(r), std::sin(r)) * radius;
    }
    // Turns the wheel by dragging a finger from its top to `degrees`, a few degrees a frame.
    void drag_wheel(int id, float degrees) {
        input->touch_begin(id, on_wheel(0));
        step();
        const int frames = 12;
        for (int i = 1; i <= frames; ++i) {
            input->touch_move(id, on_wheel(degrees * float(i) / frames));
            step();
        }
    }
};

// Whatever the scheme, the player's right thumb on the gas and the left turning right (or left)
// takes the car forward and round the same way.
TEST_F(CarSchemes, EachSchemeDrivesTheCarForwardAndRound) {
    struct Case {
        int scheme;
        float direction;  // 1 right, -1 left
    };
    for (const Case s :
         {Case{0, 1}, Case{0, -1}, Case{1, 1}, Case{1, -1}, Case{2, 1}, Case{2, -1}}) {
        SCOPED_TRACE(testing::Message() << "scheme " << s.scheme << " direction " << s.direction);
        start_game(make_memory_store());
        make(s.scheme);
        finger_down(1, *k.gas);
        switch (s.scheme) {
            case 0:
                finger_down(2, s.direction > 0 ? *k.right : *k.left);
                step();
                break;
            case 1:
                drag_wheel(2, 135 * s.direction);
                break;
            default:
                input->set_acceleration({0.6f * s.direction, 0, -0.8f});
                step();
                break;
        }
        EXPECT_EQ(c->command().throttle, 1);
        EXPECT_NEAR(c->command().steer, s.direction, 1e-3f);
        seconds(1.5f);
        EXPECT_GT(c->forward_speed(), 5);
        EXPECT_GT(delta_angle(0, c->heading()) * s.direction, 10);
        EXPECT_GT(c->transform().position().x * s.direction, 0.5f);
    }
}

TEST_F(CarSchemes, BrakeAndHandbrakeButtons) {
    make(0);
    finger_down(1, *k.brake);
    finger_down(2, *k.handbrake);
    step();
    EXPECT_EQ(c->command().throttle, -1);
    EXPECT_TRUE(c->command().handbrake);
    input->touch_end(1, centre_of(*k.brake));
    input->touch_end(2, centre_of(*k.handbrake));
    step(2);
    EXPECT_EQ(c->command().throttle, 0);
    EXPECT_FALSE(c->command().handbrake);
}

// A mouse is a finger too, and a button is held only while the finger stays on it.
TEST_F(CarSchemes, AButtonIsHeldWhileAFingerOrThePointerIsOnIt) {
    make(0);
    const Vec2 gas = centre_of(*k.gas);
    input->pointer_press(gas);
    step();
    EXPECT_TRUE(k.gas->held());
    input->pointer_move(gas + Vec2(400, 0));  // slid off the button
    step();
    EXPECT_FALSE(k.gas->held());
    input->pointer_release(gas);
    input->touch_begin(3, gas);
    step();
    EXPECT_TRUE(k.gas->held());
    EXPECT_FALSE(k.brake->held());
    input->touch_end(3, gas);
    step(2);
    EXPECT_FALSE(k.gas->held());
    // Scripts hold one by its field.
    field<bool>(*k.gas, "pressed") = true;
    EXPECT_TRUE(k.gas->held());
}

TEST_F(CarSchemes, TheWheelTurnsWithTheFingerAndSpringsBack) {
    make(1);
    drag_wheel(1, 90);
    EXPECT_NEAR(k.wheel->angle(), 90, 0.5f);
    EXPECT_NEAR(k.wheel->value(), 90.0f / 135, 0.01f);
    EXPECT_TRUE(k.wheel->grabbed());
    // Past full lock it stops at full lock.
    for (float a = 100; a <= 200; a += 10) {
        input->touch_move(1, on_wheel(a));
        step();
    }
    EXPECT_FLOAT_EQ(k.wheel->value(), 1);
    // Back the other way it follows at once, the short way round.
    input->touch_move(1, on_wheel(150));
    step();
    EXPECT_NEAR(k.wheel->angle(), 85, 0.5f);
    input->touch_end(1, on_wheel(150));
    step(2);
    EXPECT_FALSE(k.wheel->grabbed());
    seconds(0.5f);  // 360 degrees a second back to the centre
    EXPECT_FLOAT_EQ(k.wheel->angle(), 0);
}

// A finger that lands beside the wheel does not grab it; one that lands on it and circles past
// the bottom keeps counting the way it turned.
TEST_F(CarSchemes, TheWheelTakesOnlyAFingerThatLandsOnIt) {
    make(1);
    input->touch_begin(1, on_wheel(0) + Vec2(0, 300));
    step();
    input->touch_move(1, on_wheel(90) + Vec2(300, 0));
    step();
    EXPECT_FALSE(k.wheel->grabbed());
    EXPECT_EQ(k.wheel->angle(), 0);
    input->touch_end(1, on_wheel(90));
    step(2);
    field<float>(*k.wheel, "maxAngle") = 400;
    input->touch_begin(2, on_wheel(0));
    step();
    for (float a = 15; a <= 270; a += 15) {
        input->touch_move(2, on_wheel(a));
        step();
    }
    EXPECT_NEAR(k.wheel->angle(), 270, 0.5f);
}

TEST_F(CarSchemes, TiltHasADeadZoneAndFullLock) {
    make(2);
    struct Case {
        float x, steer;
    };
    for (const Case t : {Case{0.03f, 0}, Case{-0.03f, 0}, Case{0.25f, 0.5f}, Case{-0.25f, -0.5f},
                         Case{0.45f, 1}, Case{0.9f, 1}, Case{-2, -1}}) {
        input->set_acceleration({t.x, 0, -0.9f});
        step();
        EXPECT_NEAR(c->command().steer, t.steer, 1e-3f) << "x " << t.x;
    }
}

// Only the active scheme steers: the arrows' panel is hidden in the other schemes, and the tilt
// is read only in its own.
TEST_F(CarSchemes, OnlyTheActiveSchemeSteers) {
    make(0);
    input->set_acceleration({0.45f, 0, -0.9f});
    finger_down(1, *k.left);
    step();
    EXPECT_EQ(c->command().steer, -1);
    k.controls->SetScheme(1);
    step();
    EXPECT_FALSE(k.arrows_panel->active_self());
    EXPECT_TRUE(k.wheel_panel->active_self());
    EXPECT_FALSE(k.tilt_panel->active_self());
    EXPECT_EQ(c->command().steer, 0);
    k.controls->SetScheme(2);
    step();
    EXPECT_EQ(c->command().steer, 1);
}

TEST_F(CarSchemes, SwitchingCyclesShowsItsPanelAndIsRemembered) {
    make(0);
    struct Case {
        void (*act)(CarControls&);
        ControlScheme scheme;
    };
    const Case steps[] = {
        {[](CarControls& c) { c.NextScheme(); }, ControlScheme::Steering},
        {[](CarControls& c) { c.NextScheme(); }, ControlScheme::Tilt},
        {[](CarControls& c) { c.NextScheme(); }, ControlScheme::Arrows},
        {[](CarControls& c) { c.SetScheme(-1); }, ControlScheme::Tilt},
        {[](CarControls& c) { c.SetScheme(7); }, ControlScheme::Steering},
    };
    for (const Case& s : steps) {
        s.act(*k.controls);
        EXPECT_EQ(k.controls->scheme(), s.scheme);
        EXPECT_EQ(k.arrows_panel->active_self(), s.scheme == ControlScheme::Arrows);
        EXPECT_EQ(k.wheel_panel->active_self(), s.scheme == ControlScheme::Steering);
        EXPECT_EQ(k.tilt_panel->active_self(), s.scheme == ControlScheme::Tilt);
        EXPECT_EQ(rt->store().get_int(kControlSchemeKey, -1), static_cast<int>(s.scheme));
    }
    // The next level opens with the player's choice, whatever its scene says.
    std::unique_ptr<Store> store = make_memory_store();
    store->set_int(kControlSchemeKey, 2);
    start_game(std::move(store));
    make(0);
    EXPECT_EQ(k.controls->scheme(), ControlScheme::Tilt);
    EXPECT_TRUE(k.tilt_panel->active_self());
}

// While a full-screen ad is up nothing under it can be held.
TEST_F(CarSchemes, AnAdOverTheScreenLetsGoOfTheControls) {
    struct Cover : ScreenCover {
        bool up = false;
        bool covers_screen() const override { return up; }
    } cover;
    make(0);
    ui->add_cover(cover);
    finger_down(1, *k.gas);
    step();
    EXPECT_TRUE(k.gas->held());
    cover.up = true;
    EXPECT_FALSE(k.gas->held());
    ui->remove_cover(cover);
}

}  // namespace
}  // namespace sortie::vehicle_testing
