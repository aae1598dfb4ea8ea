/*
 * Turns touches, the pointer and device tilt into the CarCommand a car is driven by.
 * CarControls::command() is a plain read: it asks the pedal buttons, then the one steering source
 * the current scheme selects. Buttons work out their state at the moment they are asked, while the
 * steering wheel carries its angle and its gripping finger from one update to the next, so a
 * command sees the wheel as its latest update left it. The scheme index is wrapped into range
 * before it is used to choose a panel, and can be remembered in the store.
 */
#include "kits/vehicle/car_controls.h"

#include <algorithm>
#include <cmath>

#include "kits/vehicle/car_controller.h"
#include "platform/core/binding.h"
#include "platform/core/math.h"
#include "platform/modules/input.h"
#include "platform/modules/ui.h"

namespace sortie {

namespace {

bool finger_down(const Touch& t) {
    return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
}

// The element's rectangle on the screen, when a finger can reach it now.
bool reachable_rect(const Behaviour& b, UiRect& out) {
    // A missing UI module counts as unreachable, just as a covered one does. The rectangle is
    // written before its size is tested, so use it only when the result is true.
    if (!b.is_active_and_enabled()) return false;
    const UiModule* ui = b.runtime().module<UiModule>();
    if (!ui || ui->covered()) return false;
    const auto* r = b.game_object().get_component<RectTransform>();
    if (!r) return false;
    out = r->screen_rect();
    return out.width > 0 && out.height > 0;
}

// Degrees, counter-clockwise from the screen's x axis (y up).
float angle_round(Vec2 centre, Vec2 p) {
    // The result jumps between 180 and -180 on the left side, so compare two of these with
    // delta_angle, not by subtraction.
    return std::atan2(p.y - centre.y, p.x - centre.x) * kDegreesPerRadian;
}

}  // namespace

// ---- held buttons -----------------------------------------------------------------------------

void CarButton::bind(Binder<CarButton>& b) {
    b.field("pressed", &CarButton::pressed_);
}

// Nothing is latched: a finger that slides onto the button presses it and one that slides off
// releases it. The bound pressed flag skips the reach and input tests, but not the active one.
bool CarButton::held() const {
    if (!is_active_and_enabled()) return false;
    if (pressed_) return true;
    UiRect rect;
    if (!reachable_rect(*this, rect)) return false;
    const Input* in = runtime().module<Input>();
    if (!in) return false;
    for (const Touch& t : in->touches())
        if (finger_down(t) && rect.contains(t.position)) return true;
    return in->pointer_held() && rect.contains(in->pointer_position());
}

// ---- steering wheel ---------------------------------------------------------------------------

void SteeringWheel::bind(Binder<SteeringWheel>& b) {
    b.field("maxAngle", &SteeringWheel::max_angle_);
    b.field("returnSpeed", &SteeringWheel::return_speed_);
    b.field("knob", &SteeringWheel::knob_);
    b.field("knobRadius", &SteeringWheel::knob_radius_);
    b.field("angle", &SteeringWheel::angle_);
}

// The negated comparison also turns away NaN, and it keeps the division from meeting zero. With a
// maximum of 120, an angle of -30 gives -0.25.
float SteeringWheel::value() const {
    if (!is_active_and_enabled() || !(max_angle_ > 0)) return 0;
    return std::clamp(angle_ / max_angle_, -1.0f, 1.0f);
}

// Lets go and centres at once, so the wheel does not come back still turned or still held by an
// old finger.
void SteeringWheel::on_disable() {
    finger_ = kNone;
    angle_ = 0;
    show_angle();
}

// A finger that has just come down on the wheel, or the pointer pressed on it.
bool SteeringWheel::find_finger(Vec2& at) {
    // Only a touch in its Began phase takes hold, so a finger sliding in from elsewhere does not
    // grab the wheel, unlike a button.
    UiRect rect;
    const Input* in = runtime().module<Input>();
    if (!in || !reachable_rect(*this, rect)) return false;
    for (const Touch& t : in->touches())
        if (t.phase == TouchPhase::Began && rect.contains(t.position)) {
            finger_ = t.id;
            at = t.position;
            return true;
        }
    if (in->pointer_went_down() && in->pointer_held() && rect.contains(in->pointer_position())) {
        finger_ = kPointer;
        at = in->pointer_position();
        return true;
    }
    return false;
}

// False means the grip is over: the finger lifted, was cancelled or is no longer listed.
bool SteeringWheel::finger_position(Vec2& at) const {
    const Input* in = runtime().module<Input>();
    if (!in) return false;
    if (finger_ == kPointer) {
        at = in->pointer_position();
        return in->pointer_held();
    }
    for (const Touch& t : in->touches())
        if (t.id == finger_) {
            at = t.position;
            return finger_down(t);
        }
    return false;
}

void SteeringWheel::update() {
    const auto* r = game_object().get_component<RectTransform>();
    const Vec2 centre = r ? r->screen_rect().center() : Vec2(0, 0);
    Vec2 at{0, 0};
    if (finger_ == kNone) {
        if (find_finger(at)) {
            // Taking hold records where the finger and the wheel are, so the wheel turns by the
            // finger's movement and does not jump to meet it.
            grab_finger_angle_ = angle_round(centre, at);
            grab_wheel_angle_ = angle_;
        }
    } else if (!finger_position(at) ||
               (runtime().module<UiModule>() && runtime().module<UiModule>()->covered())) {
        // Letting go here lets the return to centre begin in this same update.
        finger_ = kNone;
    }
    if (finger_ != kNone) {
        // A finger right on the centre has no angle worth following.
        if (glm::length(at - centre) > 4.0f) {
            // Clockwise is positive; the sweep is taken the short way round each frame, and the
            // grab angle follows it, so a finger circling past the back does not jump.
            const float swept = -delta_angle(grab_finger_angle_, angle_round(centre, at));
            // A finger going from 170 to -170 degrees has moved 20 counter-clockwise, so the wheel
            // turns by -20. Storing the clamped angle below discards any overshoot: turning back
            // from the stop responds at once.
            angle_ = std::clamp(grab_wheel_angle_ + swept, -max_angle_, max_angle_);
            grab_finger_angle_ = angle_round(centre, at);
            grab_wheel_angle_ = angle_;
        }
    } else {
        // Unscaled time keeps the wheel returning while game time is slowed or stopped.
        angle_ = move_towards(angle_, 0, return_speed_ * runtime().time().unscaled_delta);
    }
    show_angle();
}

void SteeringWheel::show_angle() {
    transform().set_local_rotation(angle_axis(-angle_, kForward));
    GameObject* k = knob_.get();
    if (!k || !(knob_radius_ > 0)) return;
    if (auto* kr = k->get_component<RectTransform>()) {
        // Angle 0 puts the knob at the top, (0, radius); a clockwise 90 puts it at the right,
        // (radius, 0).
        const float rad = (90.0f - angle_) * kRadiansPerDegree;
        kr->set_anchored_position({std::cos(rad) * knob_radius_, std::sin(rad) * knob_radius_});
    }
}

// ---- the schemes ------------------------------------------------------------------------------

void CarControls::bind(Binder<CarControls>& b) {
    b.property("scheme", &CarControls::scheme_, &CarControls::SetScheme);
    b.field("rememberScheme", &CarControls::remember_);
    b.field("arrowsPanel", &CarControls::arrows_panel_);
    b.field("wheelPanel", &CarControls::wheel_panel_);
    b.field("tiltPanel", &CarControls::tilt_panel_);
    b.field("gas", &CarControls::gas_);
    b.field("brake", &CarControls::brake_);
    b.field("handbrake", &CarControls::handbrake_);
    b.field("left", &CarControls::left_);
    b.field("right", &CarControls::right_);
    b.field("wheel", &CarControls::wheel_);
    b.field("tiltFullScale", &CarControls::tilt_full_);
    b.field("tiltDeadZone", &CarControls::tilt_dead_zone_);
    b.method("SetScheme", &CarControls::SetScheme);
    b.method("NextScheme", &CarControls::NextScheme);
}

// A remembered choice replaces the scene's value, and is wrapped because a stored number may be
// out of range.
void CarControls::start() {
    if (remember_ && store().has_key(kControlSchemeKey))
        scheme_ = store().get_int(kControlSchemeKey, scheme_);
    scheme_ = ((scheme_ % kControlSchemes) + kControlSchemes) % kControlSchemes;
    show_scheme();
}

void CarControls::SetScheme(int index) {
    // The remainder of a negative number is negative in C++, hence the second step: with three
    // schemes, -1 becomes 2 and 4 becomes 1.
    scheme_ = ((index % kControlSchemes) + kControlSchemes) % kControlSchemes;
    if (remember_) store().set_int(kControlSchemeKey, scheme_);
    show_scheme();
}

void CarControls::NextScheme() {
    SetScheme(scheme_ + 1);
}

void CarControls::show_scheme() {
    const auto show = [](const Ref<GameObject>& panel, bool on) {
        if (GameObject* g = panel.get()) g->set_active(on);
    };
    show(arrows_panel_, scheme() == ControlScheme::Arrows);
    show(wheel_panel_, scheme() == ControlScheme::Steering);
    show(tilt_panel_, scheme() == ControlScheme::Tilt);
}

float CarControls::tilt_steer() const {
    const Input* in = runtime().module<Input>();
    if (!in || !(tilt_full_ > tilt_dead_zone_)) return 0;
    const float x = in->acceleration().x;
    if (!std::isfinite(x) || std::fabs(x) <= tilt_dead_zone_) return 0;
    // Measuring from the dead zone's edge makes steering start from zero there, without a step.
    // With a dead zone of 0.1 and full scale at 0.5, a tilt of -0.3 steers -0.5.
    const float s = (std::fabs(x) - tilt_dead_zone_) / (tilt_full_ - tilt_dead_zone_);
    return std::copysign(std::min(s, 1.0f), x);
}

CarCommand CarControls::command() const {
    CarCommand c;
    const auto held = [](const Ref<CarButton>& b) { return b && b->held(); };
    // Gas and brake held together cancel to 0, as left and right do below; an unassigned button
    // counts as not held.
    c.throttle = (held(gas_) ? 1.0f : 0.0f) - (held(brake_) ? 1.0f : 0.0f);
    c.handbrake = held(handbrake_);
    switch (scheme()) {
        case ControlScheme::Arrows:
            c.steer = (held(right_) ? 1.0f : 0.0f) - (held(left_) ? 1.0f : 0.0f);
            break;
        case ControlScheme::Steering:
            c.steer = wheel_ ? wheel_->value() : 0.0f;
            break;
        case ControlScheme::Tilt:
            c.steer = tilt_steer();
            break;
    }
    return c;
}

}  // namespace sortie
