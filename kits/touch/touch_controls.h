#pragma once
// On-screen controls for a phone: a stick under the left thumb that walks ("Horizontal",
// "Vertical"), a drag area under the right thumb that looks ("Mouse X", "Mouse Y"), and buttons
// that hold the game's input buttons (fire, jump, crouch, run). They read the input module's
// fingers and feed its axes and buttons, so the game hears them exactly as it hears a gamepad's
// or the keyboard's; what a front end feeds for the same names is not touched while no finger
// holds a control.
//
// Each control takes the fingers that come down on it: a finger belongs to the control whose
// own graphic is on top where it touched, so a button drawn over the look area takes its finger
// and the look area does not turn with it. Input fed during a frame counts for the next one, so
// the game sees a finger's effect one frame after the finger moved.

#include <string>

#include "platform/core/binding.h"
#include "platform/core/class_info.h"
#include "platform/core/ref.h"
#include "platform/modules/input.h"

namespace sortie {

class UiModule;

// Shows the controls (its `Pad`) while the player plays with fingers, hides them from the frame
// a mouse or a key is used: a desktop keeps its mouse and keys, a phone its thumbs.
class TouchControls : public Behaviour {
public:
    static void bind(Binder<TouchControls>& b);
    void awake() override;
    void update() override;

private:
    Ref<GameObject> pad_;
    Input* input_ = nullptr;
};

// What the three kinds share: the finger a control holds, and which new finger is its own.
class TouchControl : public Behaviour {
public:
    void awake() override;
    void update() override;
    void on_disable() override;
    bool held() const { return finger_ >= 0; }

protected:
    // The finger came down on this control; it is held until `let_go`.
    virtual void grab(const Touch& t) = 0;
    virtual void follow(const Touch& t) = 0;
    virtual void let_go() = 0;
    Input* input() const { return input_; }
    // Screen pixels per canvas unit, so a drag means the same on every screen size.
    float scale() const;

private:
    bool is_mine(const Touch& t) const;

    Input* input_ = nullptr;
    UiModule* ui_ = nullptr;
    int finger_ = -1;
};

// The walking stick. Its knob follows the finger up to `radius` canvas units from the stick's
// centre; the axes are the knob's offset over the radius, -1 to 1 each and 1 at most together.
class TouchStick : public TouchControl {
public:
    static void bind(Binder<TouchStick>& b);
    Vec2 value() const { return value_; }

protected:
    void grab(const Touch& t) override;
    void follow(const Touch& t) override;
    void let_go() override;

private:
    void feed(Vec2 v);

    Ref<GameObject> knob_;
    std::string horizontal_ = "Horizontal";
    std::string vertical_ = "Vertical";
    float radius_ = 110;
    Vec2 value_{0, 0};
};

// The look area: a finger dragged over it turns the view by `sensitivity` look units per canvas
// unit, as the mouse turns it by a tenth per pixel on a 1080-line desktop.
class TouchLook : public TouchControl {
public:
    static void bind(Binder<TouchLook>& b);

protected:
    void grab(const Touch&) override {}
    void follow(const Touch& t) override;
    void let_go() override {}

private:
    float sensitivity_ = 0.1f;
};

// Holds one input button while its finger is down; the face shows it pressed.
class TouchButton : public TouchControl {
public:
    static void bind(Binder<TouchButton>& b);

protected:
    void grab(const Touch&) override;
    void follow(const Touch&) override {}
    void let_go() override;

private:
    void show_pressed(bool on);

    std::string button_ = "Fire1";
    Color idle_;  // the face's colour before the press
};

void register_touch_controls_types(TypeRegistry& types);

}  // namespace sortie
