#pragma once
// An arcade car: throttle, brake and reverse, steering that narrows with speed, a handbrake that
// locks the rear and lets the car slide, on the physics module's rigid body.
//
// The car owns its body's horizontal velocity: every update it reads the controls, works out the
// speed along its heading and the slip across it, and sets the body's velocity; the physics step
// then moves the body through the scene's colliders in steps shorter than the car is thick, so
// no speed carries it through a wall. When that step finds the car stopped by a collider the car
// bounces off it and loses speed, and tells its onHit listeners which object it hit.
//
// Four wheels are read for ground contact by rays straight down from each wheel's centre: a
// wheel on the ground gives its share of drive, braking and grip, and the grounded wheels hold
// the car at its ride height (gravity takes over when none touches). While its body is
// kinematic (an intro camera holds it) the car stands still and reads no controls.

#include <array>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/event.h"
#include "platform/core/runtime.h"
#include "platform/modules/physics.h"

namespace sortie {

class AudioSource;
class CarControls;

// What the driver asks of the car this frame, each clamped to its range.
struct CarCommand {
    float steer = 0;     // -1 full left .. 1 full right
    float throttle = 0;  // -1 brake/reverse .. 1 full throttle
    bool handbrake = false;
};

class CarController : public Behaviour {
public:
    static void bind(Binder<CarController>& b);

    // ---- what the car is doing (metres, seconds) ----
    // Speed along the heading: negative while reversing.
    float forward_speed() const { return speed_; }
    // Speed across the heading (right positive): the slide.
    float slip_speed() const { return slip_; }
    // Degrees about the world's up axis; 0 looks along +z.
    float heading() const { return heading_; }
    int grounded_wheels() const { return grounded_; }
    // Collisions so far (contacts begun: pressing on against a wall is one), and the object of
    // the last one.
    int hits() const { return hits_; }
    GameObject* last_hit() const { return last_hit_.get(); }
    bool braking() const { return braking_; }
    const CarCommand& command() const { return command_; }

    // ---- operations bound for scenes and the game ----
    // Headlights on (night) or off; the objects in `headlights` are shown or hidden.
    void SetLights(bool on);
    bool lights_on() const { return lights_on_; }
    // Stops the car where it is (a finished level).
    void Stop();
    // While false the car ignores its controls (and coasts to a halt).
    void set_drivable(bool on) { drivable_ = on; }
    bool drivable() const { return drivable_; }
    // Turns the car to a heading (degrees) and drops its speed: a spawn point.
    void Place(float heading_degrees);

    // Code that drives the car without controls (a bot, a test) sets this; it is added to what
    // the keyboard and the on-screen controls ask and lasts until cleared.
    void set_override(const CarCommand& c) { override_ = c; }

    // The model's numbers (scene data, one set per car model).
    float top_speed() const { return top_speed_; }
    float max_steer_angle() const { return max_steer_; }
    float steer_angle_at_top_speed() const { return steer_at_top_; }
    float wheel_base() const { return wheel_base_; }

    void awake() override;
    void start() override;
    void update() override;

private:
    CarCommand read_command() const;
    void read_wheels();
    GameObject* what_was_hit(Vec3 normal);
    void tell_hit();
    void take_collision(float dt);
    void drive(const CarCommand& c, float dt);
    void grip_round(const CarCommand& c, float dt);
    float grip(const CarCommand& c) const;
    void steer(const CarCommand& c, float dt);
    void hold_ride_height();
    void show_brake_lights(bool on);
    void tune_engine();
    void show_wheel_angle(float degrees);
    RigidBody* body() const;

    // scene data: the model
    float top_speed_ = 30;          // m/s forward
    float reverse_speed_ = 8;       // m/s backward
    float acceleration_ = 8;        // m/s^2 at full throttle
    float brake_ = 14;              // m/s^2 at full brake
    float coast_ = 1.5f;            // m/s^2 lost with no throttle
    float handbrake_brake_ = 6;     // m/s^2 the locked rear costs
    float grip_ = 25;               // m/s^2 of slide the tyres take out
    float handbrake_grip_ = 0.15f;  // the share of grip left with the rear locked
    float max_steer_ = 35;          // degrees at a standstill
    float steer_at_top_ = 8;        // degrees at top speed
    float wheel_base_ = 2.6f;       // metres between the axles
    float handbrake_turn_ = 1.6f;   // how much harder the car turns on the handbrake
    float bounce_ = 0.35f;          // share of the speed into a wall given back the other way
    float hit_speed_loss_ = 0.3f;   // share of the rest of the speed a hit costs
    float wheel_radius_ = 0.35f;
    float suspension_ = 0.25f;  // how far below its rest a wheel still touches
    // scene data: the parts
    std::vector<Ref<GameObject>> wheels_;
    std::vector<Ref<GameObject>> headlights_;
    std::vector<Ref<GameObject>> brake_lights_;
    Ref<CarControls> controls_;
    Ref<AudioSource> engine_;  // a looping engine note, tuned to the speed
    float idle_pitch_ = 0.7f;
    float top_pitch_ = 1.8f;
    Event on_hit_{Arg::Kind::Object};
    bool lights_on_ = false;
    bool drivable_ = true;

    // state
    float speed_ = 0;
    float slip_ = 0;
    float heading_ = 0;
    int grounded_ = 0;
    int hits_ = 0;
    bool braking_ = false;
    bool brake_lights_shown_ = true;  // so the first update hides them
    Ref<GameObject> last_hit_;
    Vec3 set_velocity_{0, 0, 0};  // what the last update asked of the body
    bool asked_ = false;
    float shown_wheel_angle_ = 0;
    float apart_ = 1e9f;  // game seconds since the car last touched something
    CarCommand command_;
    float throttle_in_ = 0;  // the command's parts, for scripts
    float steer_in_ = 0;
    CarCommand override_;
    std::array<float, 4> ground_offset_{};
    std::array<bool, 4> wheel_grounded_{};
    std::vector<RaycastHit> ray_hits_;
    std::vector<Collider*> near_;
};

}  // namespace sortie
