#pragma once
// The car's on-screen controls: buttons held down, a steering wheel dragged round, and the
// phone's tilt; CarControls picks one of three schemes and hands the car what it asks for.
//
// Several fingers at once are the point of a phone's driving controls (gas with one thumb,
// steer with the other), so the held state comes from every finger on the screen and the
// primary pointer (a mouse), not from taps.

#include <cstdint>

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

struct CarCommand;

// A UI element held down: true while a finger or the held primary pointer is inside its screen
// rectangle, it is shown and enabled, and no full-screen ad covers the game.
class CarButton : public Behaviour {
public:
    static void bind(Binder<CarButton>& b);
    bool held() const;

private:
    // Scripts and tests may hold it by setting `pressed` (a finger that stays put).
    bool pressed_ = false;
};

// An on-screen steering wheel: a finger that lands on it grabs it and turns it by the angle it
// sweeps round the wheel's centre; let go, it springs back to the centre. value() is -1 (full
// left) to 1 (full right, clockwise). Its object turns with it (about the screen's axis) and a
// `knob` element, when set, rides its rim, so the player sees the angle.
class SteeringWheel : public Behaviour {
public:
    static void bind(Binder<SteeringWheel>& b);

    float value() const;
    // Degrees, clockwise positive.
    float angle() const { return angle_; }
    bool grabbed() const { return finger_ != kNone; }

    void on_disable() override;
    void update() override;

private:
    static constexpr int kNone = -2;
    static constexpr int kPointer = -1;

    bool find_finger(Vec2& at);
    bool finger_position(Vec2& at) const;
    void show_angle();

    float max_angle_ = 135;     // degrees of wheel turn for full lock
    float return_speed_ = 360;  // degrees per second back to the centre once let go
    float knob_radius_ = 0;     // 0: no knob
    Ref<GameObject> knob_;
    int finger_ = kNone;           // the finger holding it: a touch id, the pointer, or none
    float grab_finger_angle_ = 0;  // the finger's angle round the centre when it grabbed
    float grab_wheel_angle_ = 0;
    float angle_ = 0;
};

enum class ControlScheme : std::int32_t { Arrows = 0, Steering = 1, Tilt = 2 };
inline constexpr std::int32_t kControlSchemes = 3;

class CarControls : public Behaviour {
public:
    static void bind(Binder<CarControls>& b);

    // What the active scheme asks of the car this frame.
    CarCommand command() const;
    ControlScheme scheme() const { return static_cast<ControlScheme>(scheme_); }

    // Any index is taken modulo the number of schemes (so a press counter works as well);
    // shows the active scheme's panel, hides the others, and remembers the choice.
    void SetScheme(int index);
    void NextScheme();

    void start() override;

private:
    float tilt_steer() const;
    void show_scheme();

    std::int32_t scheme_ = 0;
    bool remember_ = true;  // keep the choice in the saved key
    Ref<GameObject> arrows_panel_;
    Ref<GameObject> wheel_panel_;
    Ref<GameObject> tilt_panel_;
    Ref<CarButton> gas_;
    Ref<CarButton> brake_;
    Ref<CarButton> handbrake_;
    Ref<CarButton> left_;
    Ref<CarButton> right_;
    Ref<SteeringWheel> wheel_;
    float tilt_full_ = 0.45f;  // sideways acceleration (g) that gives full lock
    float tilt_dead_zone_ = 0.05f;
};

// Where the chosen scheme is saved. Dotted, so it never meets one of the game's own keys.
inline constexpr const char* kControlSchemeKey = "VehicleKit.ControlScheme";

}  // namespace sortie
