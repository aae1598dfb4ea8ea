#include <algorithm>
#include <cmath>

#include "platform/modules/ui.h"

namespace sortie {

// ---- Selectable, Button ---------------------------------------------------------------------

void Selectable::bind(Binder<Selectable>& b) {
    b.property("interactable", &Selectable::interactable_, &Selectable::set_interactable);
}

bool Selectable::can_press() const {
    if (const UiModule* ui = runtime().module<UiModule>(); ui && ui->covered()) return false;
    return interactable_ && is_active_and_enabled() && group_interactable(game_object());
}

void Button::bind(Binder<Button>& b) {
    b.field("onClick", &Button::on_click_);
}

void Button::pressed() {
    on_click_.invoke(runtime());
}

// ---- Toggle ---------------------------------------------------------------------------------

void Toggle::bind(Binder<Toggle>& b) {
    b.property("on", &Toggle::on_, &Toggle::set_on);
    b.field("onValueChanged", &Toggle::on_value_changed_);
    b.field("graphic", &Toggle::graphic_);
}

// The state read from scene data before the graphic was resolved shows once everything is.
void Toggle::awake() {
    show_state();
}

void Toggle::set_on(bool on) {
    if (on == on_) return;
    on_ = on;
    show_state();
    if (attached()) on_value_changed_.invoke(runtime(), Arg::of(on_));
}

// The graphic's own switch, not its object's: an off face stays in the hierarchy, so that
// finding it by path still works.
void Toggle::show_state() {
    if (!attached()) return;
    if (Graphic* g = graphic_.get()) runtime().set_enabled(*g, on_);
}

bool Toggle::set_by_player(bool on) {
    if (!can_press()) return false;
    set_on(on);
    return true;
}

void Toggle::pressed() {
    set_on(!on_);
}

// ---- Slider ---------------------------------------------------------------------------------

void Slider::bind(Binder<Slider>& b) {
    b.property("min", &Slider::min_, &Slider::set_min);
    b.property("max", &Slider::max_, &Slider::set_max);
    b.property("wholeNumbers", &Slider::whole_numbers_, &Slider::set_whole_numbers);
    // After the range, so that the driver's listing reads in the order the value depends on.
    b.property("value", &Slider::value_, &Slider::set_value);
    b.field("fillRect", &Slider::fill_rect_);
    b.field("onValueChanged", &Slider::on_value_changed_);
}

float Slider::constrain(float v) const {
    const float lo = std::min(min_, max_);
    const float hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (!whole_numbers_) return v;
    // Halves to even, as the default rounding mode does; kept on a whole number inside the range
    // when it has one.
    v = std::nearbyint(v);
    if (std::ceil(lo) <= std::floor(hi)) v = std::clamp(v, std::ceil(lo), std::floor(hi));
    return v;
}

void Slider::set_value(float v) {
    if (std::isnan(v)) return;
    v = constrain(v);
    if (v == value_) return;
    value_ = v;
    show_fill();
    if (attached()) on_value_changed_.invoke(runtime(), Arg::of(value_));
}

bool Slider::set_by_player(float v) {
    if (!can_press()) return false;
    set_value(v);
    return true;
}

void Slider::set_min(float v) {
    if (std::isnan(v)) return;
    min_ = v;
    set_value(value_);
}

void Slider::set_max(float v) {
    if (std::isnan(v)) return;
    max_ = v;
    set_value(value_);
}

void Slider::set_whole_numbers(bool on) {
    whole_numbers_ = on;
    set_value(value_);
}

float Slider::normalized_value() const {
    if (max_ == min_) return 0;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::on_enable() {
    // Scene data writes the fields directly; bring the value into range without an event, as
    // the scene's own starting state.
    if (std::isnan(value_)) value_ = std::min(min_, max_);
    value_ = constrain(value_);
    show_fill();
}

void Slider::show_fill() {
    RectTransform* r = fill_rect_.get();
    if (!r) return;
    r->set_anchor_min({0, r->anchor_min().y});
    r->set_anchor_max({normalized_value(), r->anchor_max().y});
}

// ---- InputField -----------------------------------------------------------------------------

void InputField::bind(Binder<InputField>& b) {
    b.property("text", &InputField::text_, &InputField::set_text);
    b.field("textComponent", &InputField::text_component_);
    b.field("onEndEdit", &InputField::on_end_edit_);
}

void InputField::set_text(std::string_view text) {
    if (text != text_) text_.assign(text);
    show_text();
}

bool InputField::edit_by_player(std::string_view text) {
    if (!can_press()) return false;
    set_text(text);
    if (attached()) on_end_edit_.invoke(runtime(), Arg::of(text_));
    return true;
}

void InputField::on_enable() {
    show_text();
}

void InputField::show_text() {
    if (Text* t = text_component_.get()) t->set_text(text_);
}

}  // namespace sortie
