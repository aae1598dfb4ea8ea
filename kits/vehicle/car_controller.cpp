#include "kits/vehicle/car_controller.h"

#include <algorithm>
#include <cmath>

#include "kits/vehicle/car_controls.h"
#include "platform/core/binding.h"
#include "platform/core/math.h"
#include "platform/modules/audio.h"
#include "platform/modules/input.h"

namespace sortie {

namespace {

// Below this a car is taken as standing: the pedal then reverses instead of braking.
constexpr float kStandingSpeed = 0.25f;
// The car touched something when the physics step took away this much of the velocity it
// asked for, or most of a smaller ask (a car creeping, or pressing on against a wall); a free
// move keeps its velocity whole.
constexpr float kContactSpeed = 0.05f;
constexpr float kLeastContactSpeed = 1e-4f;
// A contact is a new hit only after this long touching nothing: the solver parts a car from a
// wall by a hair and a creeping car touches again a frame later, which is the same hit.
constexpr float kApartSeconds = 0.2f;
// Slower than this into something the car does not bounce: it stops against it (and a car
// pressed on by its throttle stays pressed, one contact, instead of rattling).
constexpr float kBounceSpeed = 1.5f;
// How far above a wheel's centre its ray starts, so that a wheel sunk into a kerb still sees it.
constexpr float kRayLift = 0.5f;
// How fast the grounded wheels pull the car back to its ride height: share of the gap per frame.
constexpr float kRideStiffness = 0.5f;

float clamp_unit(float v) {
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

Vec3 flat_forward(float heading_degrees) {
    const float r = heading_degrees * kRadiansPerDegree;
    return {std::sin(r), 0, std::cos(r)};
}

Vec3 flat_right(float heading_degrees) {
    const float r = heading_degrees * kRadiansPerDegree;
    return {std::cos(r), 0, -std::sin(r)};
}

}  // namespace

void CarController::bind(Binder<CarController>& b) {
    b.field("topSpeed", &CarController::top_speed_);
    b.field("reverseSpeed", &CarController::reverse_speed_);
    b.field("acceleration", &CarController::acceleration_);
    b.field("brakeDeceleration", &CarController::brake_);
    b.field("coastDeceleration", &CarController::coast_);
    b.field("handbrakeDeceleration", &CarController::handbrake_brake_);
    b.field("grip", &CarController::grip_);
    b.field("handbrakeGrip", &CarController::handbrake_grip_);
    b.field("maxSteerAngle", &CarController::max_steer_);
    b.field("steerAngleAtTopSpeed", &CarController::steer_at_top_);
    b.field("wheelBase", &CarController::wheel_base_);
    b.field("handbrakeTurn", &CarController::handbrake_turn_);
    b.field("bounce", &CarController::bounce_);
    b.field("hitSpeedLoss", &CarController::hit_speed_loss_);
    b.field("wheelRadius", &CarController::wheel_radius_);
    b.field("suspension", &CarController::suspension_);
    b.field("wheels", &CarController::wheels_);
    b.field("headlights", &CarController::headlights_);
    b.field("brakeLights", &CarController::brake_lights_);
    b.field("controls", &CarController::controls_);
    b.field("engineSound", &CarController::engine_);
    b.field("idlePitch", &CarController::idle_pitch_);
    b.field("topPitch", &CarController::top_pitch_);
    b.field("onHit", &CarController::on_hit_);
    b.property("lightsOn", &CarController::lights_on_, &CarController::SetLights);
    b.property("drivable", &CarController::drivable_, &CarController::set_drivable);
    // Read-outs for scripts and the HUD (setting them does nothing lasting).
    b.field("speed", &CarController::speed_);
    b.field("groundedWheels", &CarController::grounded_);
    b.field("hitCount", &CarController::hits_);
    b.field("throttleInput", &CarController::throttle_in_);
    b.field("steerInput", &CarController::steer_in_);
    b.method("SetLights", &CarController::SetLights);
    b.method("Stop", &CarController::Stop);
    b.method("Place", &CarController::Place);
}

RigidBody* CarController::body() const {
    return game_object().get_component<RigidBody>();
}

void CarController::awake() {
    heading_ = quat_to_euler(transform().rotation()).y;
    // Room for every collider near a car in a crowded lot, so that no hit grows them.
    ray_hits_.reserve(64);
    near_.reserve(256);
}

void CarController::start() {
    SetLights(lights_on_);
    show_brake_lights(false);
}

void CarController::SetLights(bool on) {
    lights_on_ = on;
    for (const Ref<GameObject>& l : headlights_)
        if (GameObject* g = l.get()) g->set_active(on);
}

void CarController::Stop() {
    speed_ = 0;
    slip_ = 0;
    asked_ = false;
    if (RigidBody* b = body()) b->set_velocity(Vec3(0));
}

void CarController::Place(float heading_degrees) {
    Stop();
    heading_ = std::isfinite(heading_degrees) ? heading_degrees : 0;
    transform().set_rotation(angle_axis(heading_, kUp));
}

// The front wheels turn with the steering, so a player sees the car's lock before its turn.
void CarController::show_wheel_angle(float degrees) {
    if (degrees == shown_wheel_angle_) return;
    shown_wheel_angle_ = degrees;
    for (std::size_t i = 0; i < std::min<std::size_t>(wheels_.size(), 2); ++i)
        if (GameObject* w = wheels_[i].get())
            w->transform().set_local_rotation(angle_axis(degrees, kUp));
}

// The engine's note rises with the car's pace, from its idle to its top at top speed.
void CarController::tune_engine() {
    AudioSource* engine = engine_.get();
    if (!engine) return;
    const float share = std::clamp(std::fabs(speed_) / std::max(top_speed_, 0.1f), 0.0f, 1.0f);
    engine->set_pitch(lerp(idle_pitch_, top_pitch_, share));
}

void CarController::show_brake_lights(bool on) {
    if (on == brake_lights_shown_) return;
    brake_lights_shown_ = on;
    for (const Ref<GameObject>& l : brake_lights_)
        if (GameObject* g = l.get()) g->set_active(on);
}

CarCommand CarController::read_command() const {
    CarCommand c = override_;
    if (const Input* in = runtime().module<Input>()) {
        c.steer += in->get_axis("Horizontal");
        c.throttle += in->get_axis("Vertical");
        c.handbrake = c.handbrake || in->get_button("Handbrake");
    }
    if (const CarControls* ui = controls_.get(); ui && ui->is_active_and_enabled()) {
        const CarCommand u = ui->command();
        c.steer += u.steer;
        c.throttle += u.throttle;
        c.handbrake = c.handbrake || u.handbrake;
    }
    c.steer = clamp_unit(c.steer);
    c.throttle = clamp_unit(c.throttle);
    return c;
}

void CarController::update() {
    RigidBody* b = body();
    const float dt = runtime().time().delta;
    if (!b || b->is_kinematic() || !(dt > 0)) {
        // Held by an intro camera (or no time passed): nothing to drive, nothing to collide.
        asked_ = false;
        if (b && b->is_kinematic()) speed_ = slip_ = 0;
        tune_engine();
        return;
    }
    take_collision(dt);
    read_wheels();
    command_ = drivable_ ? read_command() : CarCommand{};
    throttle_in_ = command_.throttle;
    steer_in_ = command_.steer;
    steer(command_, dt);
    grip_round(command_, dt);
    drive(command_, dt);
    hold_ride_height();
    show_brake_lights(braking_);
    tune_engine();

    const Vec3 v = b->velocity();
    set_velocity_ = flat_forward(heading_) * speed_ + flat_right(heading_) * slip_;
    set_velocity_.y = v.y;
    b->set_velocity(set_velocity_);
    asked_ = true;
}

// The physics step stopped the car against something when it took away part of the velocity the
// car asked for: that part points out of what it hit. The car bounces back along it and pays for
// the hit with part of the speed it keeps.
//
// A hit is counted, and told, when a contact begins: a car held against a wall by its throttle
// hits it once, a car that bounces off and comes back hits it again.
void CarController::take_collision(float dt) {
    RigidBody* b = body();
    apart_ += dt;
    if (!asked_ || !b) return;
    const Vec3 got = b->velocity();
    Vec3 lost(got.x - set_velocity_.x, 0, got.z - set_velocity_.z);
    const float into = glm::length(lost);
    const float asked = std::hypot(set_velocity_.x, set_velocity_.z);
    if (into < kContactSpeed && (into < kLeastContactSpeed || into < 0.5f * asked)) return;
    const bool new_hit = apart_ >= kApartSeconds;
    apart_ = 0;
    const Vec3 normal = lost / into;
    Vec3 v(got.x, 0, got.z);
    v *= 1.0f - std::clamp(hit_speed_loss_, 0.0f, 1.0f);
    if (into >= kBounceSpeed) v += normal * (into * std::clamp(bounce_, 0.0f, 1.0f));
    speed_ = glm::dot(v, flat_forward(heading_));
    slip_ = glm::dot(v, flat_right(heading_));
    if (!new_hit) return;
    ++hits_;

    GameObject* hit = what_was_hit(normal);
    last_hit_ = hit ? Ref<GameObject>(hit) : Ref<GameObject>();
    tell_hit();
}

// Event::invoke copies its listener list first, for a listener that rewires it; a car hits
// things many times a level, and a hit must not touch the heap. So the scene's listeners are
// called by index, which stays safe when one of them changes the list; listeners added from
// code (tests, tools) go through the event as usual.
void CarController::tell_hit() {
    Arg arg;
    arg.kind = Arg::Kind::Object;
    arg.object = last_hit_;
    if (on_hit_.size() > on_hit_.listeners().size()) {
        on_hit_.invoke(runtime(), arg);
        return;
    }
    const Event::Listeners& listeners = on_hit_.listeners();
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        Object* target = listeners[i].target.get();
        const MethodInfo* method = listeners[i].method;
        if (!target || !method) {
            log("CarController: an onHit listener is skipped: its target is missing");
            continue;
        }
        if (listeners[i].has_arg) {
            const Arg own = listeners[i].arg;  // the list may change under the call
            runtime().call(*target, *method, own);
        } else {
            runtime().call(*target, *method, arg);
        }
    }
}

// The solid collider the car stopped against: of those beside the car's own box (the road
// below it does not count), the one furthest along the way it was going.
GameObject* CarController::what_was_hit(Vec3 normal) {
    Physics* p = runtime().module<Physics>();
    RigidBody* b = body();
    const auto* own = game_object().get_component<BoxCollider>();
    if (!p || !b || !own) return nullptr;
    const Bounds mine = own->bounds();
    const Vec3 centre = mine.center();
    const float reach = glm::length(mine.size()) * 0.5f + 0.5f;
    p->overlap_sphere(centre, reach, near_, kAllLayers, QueryTriggers::Ignore);
    GameObject* best = nullptr;
    float best_along = -1e30f;
    constexpr float kMargin = 0.25f;
    for (Collider* c : near_) {
        if (c->attached_rigid_body() == b) continue;
        const Bounds o = c->bounds();
        const bool beside = o.max.y > mine.min.y + 0.02f && o.min.y < mine.max.y &&
                            o.min.x < mine.max.x + kMargin && o.max.x > mine.min.x - kMargin &&
                            o.min.z < mine.max.z + kMargin && o.max.z > mine.min.z - kMargin;
        if (!beside) continue;
        const float along = glm::dot(o.center() - centre, -normal);
        if (along > best_along) {
            best_along = along;
            best = &c->game_object();
        }
    }
    return best;
}

void CarController::read_wheels() {
    grounded_ = 0;
    ground_offset_.fill(0);
    wheel_grounded_.fill(false);
    Physics* p = runtime().module<Physics>();
    RigidBody* b = body();
    if (!p) return;
    const float reach = kRayLift + wheel_radius_ + std::max(suspension_, 0.0f);
    const std::size_t n = std::min<std::size_t>(wheels_.size(), 4);
    for (std::size_t i = 0; i < n; ++i) {
        GameObject* w = wheels_[i].get();
        if (!w) continue;
        const Vec3 from = w->transform().position() + Vec3(0, kRayLift, 0);
        p->raycast_all(from, -kUp, ray_hits_, reach, kAllLayers, QueryTriggers::Ignore);
        for (const RaycastHit& h : ray_hits_) {
            if (h.rigid_body() == b) continue;
            wheel_grounded_[i] = true;
            ground_offset_[i] = (kRayLift + wheel_radius_) - h.distance;
            ++grounded_;
            break;
        }
    }
}

void CarController::steer(const CarCommand& c, float dt) {
    const float speed_share =
        std::clamp(std::fabs(speed_) / std::max(top_speed_, 0.1f), 0.0f, 1.0f);
    float angle = lerp(max_steer_, steer_at_top_, speed_share) * c.steer;
    angle = std::clamp(angle, -89.0f, 89.0f);
    show_wheel_angle(angle);
    if (grounded_ == 0 || c.steer == 0) return;
    // A bicycle's turn: radius = wheel base / tan(steer angle), so turning narrows the radius as
    // the angle grows and the narrowing angle at speed widens it.
    float yaw_rate = speed_ * std::tan(angle * kRadiansPerDegree) / std::max(wheel_base_, 0.1f);
    if (c.handbrake) yaw_rate *= handbrake_turn_;
    const float front_share = float(wheel_grounded_[0] + wheel_grounded_[1]) / 2.0f;
    const float turn = yaw_rate * dt * kDegreesPerRadian * (wheels_.size() >= 2 ? front_share : 1);
    if (turn == 0) return;
    // The velocity stays as it was: the heading turns under it, and the tyres pull the velocity
    // round after it (grip_round) as far as their grip reaches.
    const Vec3 v = flat_forward(heading_) * speed_ + flat_right(heading_) * slip_;
    heading_ = std::fmod(heading_ + turn, 360.0f);
    speed_ = glm::dot(v, flat_forward(heading_));
    slip_ = glm::dot(v, flat_right(heading_));
    transform().set_rotation(angle_axis(heading_, kUp));
}

float CarController::grip(const CarCommand& c) const {
    return grip_ * float(grounded_) / 4.0f * (c.handbrake ? handbrake_grip_ : 1.0f);
}

// The tyres turn the velocity towards the way the car points (ahead, or behind while it
// reverses) with a sideways pull of at most `grip`: a turn within it follows the nose exactly,
// a faster one runs wide, and a slide (the handbrake's small grip, a hit) straightens out over
// time. Turning the velocity keeps its pace: an arcade car does not bleed speed in a bend.
void CarController::grip_round(const CarCommand& c, float dt) {
    if (grounded_ == 0 || slip_ == 0) return;
    const float pace = std::hypot(speed_, slip_);
    if (pace < 1e-3f) return;
    const float ahead = speed_ >= 0 ? 0.0f : 180.0f;
    const float off = std::atan2(slip_, speed_) * kDegreesPerRadian;  // from ahead, clockwise
    const float gap = delta_angle(ahead, off);
    // Well sideways the tyres skid: their pull scrubs the pace off instead of turning it, so a
    // car knocked sideways stops sliding rather than driving away.
    const float skid = std::clamp((std::fabs(gap) - 30.0f) / 60.0f, 0.0f, 1.0f);
    const float pull = grip(c) * dt;
    const float most = pull * (1 - skid) / pace * kDegreesPerRadian;
    const float left = gap - std::clamp(gap, -most, most);
    const float now = (ahead + left) * kRadiansPerDegree;
    const float kept = std::max(0.0f, pace - pull * skid);
    speed_ = kept * std::cos(now);
    slip_ = kept * std::sin(now);
}

void CarController::drive(const CarCommand& c, float dt) {
    const float traction = float(grounded_) / 4.0f;
    braking_ = false;
    if (traction > 0) {
        if (c.throttle > 0) {
            if (speed_ < -kStandingSpeed) {
                speed_ = move_towards(speed_, 0, brake_ * c.throttle * traction * dt);
                braking_ = true;
            } else {
                // Top speed bounds the whole velocity: a car scraping along a wall with its
                // nose into it does not gain pace from the slide.
                const float top =
                    std::sqrt(std::max(0.0f, top_speed_ * top_speed_ - slip_ * slip_));
                speed_ = speed_ > top ? move_towards(speed_, top, brake_ * traction * dt)
                                      : move_towards(speed_, top,
                                                     acceleration_ * c.throttle * traction * dt);
            }
        } else if (c.throttle < 0) {
            if (speed_ > kStandingSpeed) {
                speed_ = move_towards(speed_, 0, brake_ * -c.throttle * traction * dt);
            } else {
                speed_ = move_towards(speed_, -reverse_speed_,
                                      acceleration_ * -c.throttle * traction * dt);
            }
            braking_ = true;  // the reversing lights are the brake lights
        } else {
            speed_ = move_towards(speed_, 0, coast_ * traction * dt);
        }
        if (c.handbrake) {
            speed_ = move_towards(speed_, 0, handbrake_brake_ * traction * dt);
            braking_ = true;
        }
    }
    if (!std::isfinite(speed_)) speed_ = 0;
    if (!std::isfinite(slip_)) slip_ = 0;
}

// Grounded wheels hold the car at ride height: it floats on its four rays instead of scraping
// its chassis collider along the road, which would stop it.
void CarController::hold_ride_height() {
    RigidBody* b = body();
    if (!b) return;
    if (grounded_ == 0) {
        b->set_use_gravity(true);
        return;
    }
    float offset = 0;
    for (std::size_t i = 0; i < 4; ++i)
        if (wheel_grounded_[i]) offset += ground_offset_[i];
    offset /= float(grounded_);
    b->set_use_gravity(false);
    Vec3 v = b->velocity();
    if (v.y < 0) v.y = 0;
    v.y = std::max(v.y * 0.5f, 0.0f);
    b->set_velocity(v);
    Transform& t = transform();
    if (std::fabs(offset) > 1e-4f)
        t.set_position(t.position() + Vec3(0, offset * kRideStiffness, 0));
}

}  // namespace sortie
