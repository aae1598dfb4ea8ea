/*
 * Turns fingers on the screen into input axes and buttons. One shared update loop claims a finger,
 * passes its later touches on and releases it, while the derived controls decide what each of
 * those steps feeds to the input module. The claimed finger's id is the loop's only state, with -1
 * for none, and the stick and the button rely on every grab being followed by one release before
 * the next grab.
 */
#include "kits/touch/touch_controls.h"

#include <algorithm>

#include "platform/modules/ui_module.h"

namespace sortie {

// A pressed button's face darkens to this share of its colour.
constexpr float kPressedShade = 0.65f;

// ---- showing --------------------------------------------------------------------------------

void TouchControls::bind(Binder<TouchControls>& b) {
    b.field("Pad", &TouchControls::pad_);
}

void TouchControls::awake() {
    input_ = runtime().module<Input>();
}

void TouchControls::update() {
    if (!input_) return;
    const InputSource s = input_->source();
    if (s == InputSource::None) return;  // nothing fed yet: keep what the scene says
    GameObject& pad = *pad_;
    const bool fingers = s == InputSource::Touch;
    if (pad.active_self() != fingers) pad.set_active(fingers);
}

// ---- the fingers ----------------------------------------------------------------------------

void TouchControl::awake() {
    input_ = runtime().module<Input>();
    ui_ = runtime().module<UiModule>();
}

float TouchControl::scale() const {
    return ui_ ? ui_->scale_factor() : 1.0f;
}

// Takes the topmost graphic under the finger and climbs its parents until it meets this object. A
// touch on a button's caption matches one step up; a graphic from another branch lying on top
// makes the answer false.
bool TouchControl::is_mine(const Touch& t) const {
    if (!ui_) return false;
    const Graphic* top = ui_->hit_test(t.position);
    if (!top) return false;
    // The control's own graphic, or one of its children's (a button's caption).
    for (const Transform* x = &top->game_object().transform(); x; x = x->parent())
        if (&x->game_object() == &game_object()) return true;
    return false;
}

void TouchControl::update() {
    if (!input_) return;
    // While a finger is held, no other finger is considered, and the update that releases it
    // claims no new one.
    if (finger_ >= 0) {
        const auto& ts = input_->touches();
        const auto it =
            std::find_if(ts.begin(), ts.end(), [&](const Touch& t) { return t.id == finger_; });
        // A finger the input forgot (everything let go of when the page lost focus) is gone too.
        if (it == ts.end() || it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) {
            // Cleared first, so `held` is already false inside `let_go`.
            finger_ = -1;
            let_go();
        } else {
            follow(*it);
        }
        return;
    }
    for (const Touch& t : input_->touches()) {
        // Only a touch that begins here counts; a finger sliding in from elsewhere is not claimed.
        if (t.phase != TouchPhase::Began || !is_mine(t)) continue;
        finger_ = t.id;
        grab(t);
        return;
    }
}

// Releases what is held, as a disabled control gets no update to do it. Without a finger it feeds
// nothing, leaving other sources' input alone.
void TouchControl::on_disable() {
    if (finger_ < 0) return;
    finger_ = -1;
    let_go();
}

// ---- the stick ------------------------------------------------------------------------------

void TouchStick::bind(Binder<TouchStick>& b) {
    b.field("Knob", &TouchStick::knob_);
    b.field("horizontalAxis", &TouchStick::horizontal_);
    b.field("verticalAxis", &TouchStick::vertical_);
    b.field("radius", &TouchStick::radius_);
}

// The knob jumps to the finger at touch-down, before any drag.
void TouchStick::grab(const Touch& t) {
    follow(t);
}

void TouchStick::follow(const Touch& t) {
    const auto* rect = get_component<RectTransform>();
    if (!rect || !(radius_ > 0)) return;
    // With radius 110 and scale 2 the full reach is 220 pixels: 110 pixels right gives 0.5, and
    // 330 gives 1.5, which is cut to length 1 below.
    const Vec2 offset = (t.position - rect->screen_rect().center()) / (radius_ * scale());
    const float length = glm::length(offset);
    feed(length > 1 ? offset / length : offset);
}

void TouchStick::let_go() {
    feed({0, 0});
}

void TouchStick::feed(Vec2 v) {
    value_ = v;
    if (Input* in = input()) {
        in->set_axis(horizontal_, v.x);
        in->set_axis(vertical_, v.y);
    }
    if (GameObject* k = knob_.get())
        if (auto* r = k->get_component<RectTransform>()) r->set_anchored_position(v * radius_);
}

// ---- looking --------------------------------------------------------------------------------

void TouchLook::bind(Binder<TouchLook>& b) {
    b.field("sensitivity", &TouchLook::sensitivity_);
}

void TouchLook::follow(const Touch& t) {
    Input* in = input();
    // A resting finger feeds nothing, so it does not overwrite the axes with zero.
    if (!in || t.delta == Vec2(0, 0)) return;
    // Fingers count y upwards, as the look axis does.
    const Vec2 look = t.delta / scale() * sensitivity_;
    in->set_axis("Mouse X", look.x);
    in->set_axis("Mouse Y", look.y);
}

// ---- buttons --------------------------------------------------------------------------------

void TouchButton::bind(Binder<TouchButton>& b) {
    b.field("button", &TouchButton::button_);
}

void TouchButton::grab(const Touch&) {
    if (Input* in = input()) in->press_button(button_);
    show_pressed(true);
}

void TouchButton::let_go() {
    if (Input* in = input()) in->release_button(button_);
    show_pressed(false);
}

void TouchButton::show_pressed(bool on) {
    auto* face = get_component<Image>();
    if (!face) return;
    if (on) {
        // Saved at each press and restored at release, so a second press in between would save the
        // darkened colour as the idle one.
        idle_ = face->color();
        face->set_color(
            {idle_.r * kPressedShade, idle_.g * kPressedShade, idle_.b * kPressedShade, idle_.a});
    } else {
        face->set_color(idle_);
    }
}

// `TouchControl` is abstract, so only its concrete kinds are registered.
void register_touch_controls_types(TypeRegistry& types) {
    types.add<TouchControls>("TouchControls");
    types.add<TouchStick>("TouchStick");
    types.add<TouchLook>("TouchLook");
    types.add<TouchButton>("TouchButton");
}

}  // namespace sortie
