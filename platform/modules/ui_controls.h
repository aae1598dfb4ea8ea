#pragma once
// UI controls: what a player presses and sets (see ui.h).

#include "platform/modules/ui_graphics.h"

namespace sortie {

// ---- controls -------------------------------------------------------------------------------

// What a player can press. A control that is disabled, hidden, not interactable or under a
// group that is not interactable refuses the player (its events stay silent); code can still
// set its value.
class Selectable : public Behaviour {
public:
    static void bind(Binder<Selectable>& b);
    bool interactable() const { return interactable_; }
    void set_interactable(bool on) { interactable_ = on; }
    // Whether a player's press or change is taken now (never while a screen cover is up).
    bool can_press() const;

protected:
    friend class UiModule;
    Selectable() = default;
    // A tap that was taken: the control's own response, after the pointer-down hooks.
    virtual void pressed() {}

private:
    bool interactable_ = true;
};

class Button : public Selectable {
public:
    static void bind(Binder<Button>& b);
    Event& on_click() { return on_click_; }

protected:
    void pressed() override;

private:
    Event on_click_{Arg::Kind::None};
};

// A tap flips it. Its graphic, when set (a check mark, a lit switch), is drawn only while it is
// on, so that the player reads the state at a glance.
class Toggle : public Selectable {
public:
    static void bind(Binder<Toggle>& b);
    void awake() override;
    bool on() const { return on_; }
    // From code: the event fires (with the new state) only when the state changes.
    void set_on(bool on);
    // The player's change: refused (false) when the toggle cannot be pressed, otherwise as
    // set_on.
    bool set_by_player(bool on);
    Event& on_value_changed() { return on_value_changed_; }

protected:
    void pressed() override;

private:
    void show_state();

    bool on_ = true;
    Event on_value_changed_{Arg::Kind::Bool};
    Ref<Graphic> graphic_;
};

// A value between min and max (either may be the larger: the range is between them), rounded to
// whole numbers (halves to even) when wholeNumbers is set. fillRect, when set, is stretched from
// its parent's left edge to the value's fraction of the range.
class Slider : public Selectable {
public:
    static void bind(Binder<Slider>& b);
    float value() const { return value_; }
    // From code: clamped and rounded; the event fires (with the stored value) only when the
    // stored value changes. NaN is ignored.
    void set_value(float v);
    // The player's change: refused (false) when the slider cannot be pressed, otherwise as
    // set_value.
    bool set_by_player(float v);
    float min() const { return min_; }
    float max() const { return max_; }
    bool whole_numbers() const { return whole_numbers_; }
    // These re-apply the range to the value (which fires the event when that changes it).
    void set_min(float v);
    void set_max(float v);
    void set_whole_numbers(bool on);
    // Where the value sits in the range, 0 to 1 (0 for an empty range).
    float normalized_value() const;
    Event& on_value_changed() { return on_value_changed_; }

    void on_enable() override;

private:
    float constrain(float v) const;
    void show_fill();

    float min_ = 0;
    float max_ = 1;
    bool whole_numbers_ = false;
    float value_ = 0;
    Ref<RectTransform> fill_rect_;
    Event on_value_changed_{Arg::Kind::Float};
};

// A text the player types. textComponent, when set, shows the text.
class InputField : public Selectable {
public:
    static void bind(Binder<InputField>& b);
    const std::string& text() const { return text_; }
    // From code: no event.
    void set_text(std::string_view text);
    // The player typed `text` and finished editing: refused (false) when the field cannot be
    // pressed; otherwise the text is taken and the end-edit event fires with it, changed or not.
    bool edit_by_player(std::string_view text);
    Event& on_end_edit() { return on_end_edit_; }

    void on_enable() override;

private:
    void show_text();

    std::string text_;
    Ref<Text> text_component_;
    Event on_end_edit_{Arg::Kind::String};
};

}  // namespace sortie
