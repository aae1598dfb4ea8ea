#pragma once
// The UI: canvases of rectangles laid out in a reference canvas of 1920 x 1080 units; graphics
// (texts and images) whose geometry is rebuilt in the late pass, once per frame and only when it
// changed; controls (buttons, toggles, sliders, input fields) that a player taps and sets; group
// opacity; and mesh effects that rewrite an element's geometry after each rebuild.
//
// Spaces. Canvas units: origin at the bottom-left corner of the canvas, x right, y up; the canvas
// is screen pixels / scale factor wide and high (module settings, UiScreen). Screen pixels: the
// same axes, times the scale factor. Element-local units: canvas units before the scales of the
// element's transform and its ancestors', origin at the element's pivot; a graphic's vertices are
// in this space, so moving an element never rebuilds it. Only the x and y of a transform's local
// scale apply to UI elements; position and rotation of the transform are not used.
//
// Scene-visible names (fields; events list listeners, and hand them the value in brackets):
//   RectTransform  anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta
//   Canvas         sortOrder
//   CanvasGroup    alpha, interactable
//   Text           text, fontSize, alignment, font, color, raycastTarget
//   Image          sprite, fill, color, raycastTarget
//   Button         interactable, onClick
//   Toggle         on, interactable, onValueChanged (bool)
//   Slider         value, min, max, wholeNumbers, interactable, fillRect, onValueChanged (float)
//   InputField     text, interactable, textComponent, onEndEdit (string)
// Every field that has a setter below is bound as a property, so the driver's `set` has the
// setter's effects (a toggle's event, a rebuild).
//
// Components find the module when they are enabled: add the UiModule before creating UI objects.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/binding.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/runtime.h"
#include "platform/modules/ui_mesh.h"

namespace sortie {

class UiModule;
class Graphic;
class Canvas;

// An axis-aligned rectangle: (x, y) is its bottom-left corner.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included; an empty rectangle contains nothing.
    bool contains(Vec2 p) const;
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

// Where an element sits: its rectangle in element-local units, and the mapping from those to
// canvas units (canvas = offset + scale * local).
struct UiPlacement {
    UiRect local;
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
    Vec2 to_canvas(Vec2 local_point) const { return offset + scale * local_point; }
    UiRect canvas() const;
};

// ---- layout ---------------------------------------------------------------------------------

// The layout rectangle of a UI element, relative to its parent's (or, without a parent
// rectangle, to the whole canvas). The anchors are fractions of the parent's rectangle; the
// pivot is a fraction of this one; anchoredPosition places the pivot relative to the anchors'
// reference point; sizeDelta is the size beyond the anchors' span (the size itself when both
// anchors coincide). On an object that carries a Canvas and has no parent rectangle, the
// rectangle is the whole canvas, whatever these fields say.
class RectTransform : public Behaviour {
public:
    static void bind(Binder<RectTransform>& b);

    Vec2 anchor_min() const { return anchor_min_; }
    void set_anchor_min(Vec2 v) { anchor_min_ = v; }
    Vec2 anchor_max() const { return anchor_max_; }
    void set_anchor_max(Vec2 v) { anchor_max_ = v; }
    Vec2 pivot() const { return pivot_; }
    void set_pivot(Vec2 v) { pivot_ = v; }
    Vec2 anchored_position() const { return anchored_position_; }
    void set_anchored_position(Vec2 v) { anchored_position_ = v; }
    Vec2 size_delta() const { return size_delta_; }
    void set_size_delta(Vec2 v) { size_delta_ = v; }

    // Computed now from the current layout of every ancestor and the module's screen.
    UiPlacement placement() const;
    // Element-local: the space of a graphic's vertices.
    UiRect rect() const { return placement().local; }
    UiRect canvas_rect() const { return placement().canvas(); }
    // In screen pixels, for front ends that draw or hit-test.
    UiRect screen_rect() const;

private:
    friend class UiModule;
    friend class Graphic;
    friend class Canvas;
    UiModule* module() const;
    const RectTransform* parent_rect() const;
    bool carries_canvas() const;

    Vec2 anchor_min_{0.5f, 0.5f};
    Vec2 anchor_max_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchored_position_{0, 0};
    Vec2 size_delta_{100, 100};
    // Lookups kept between frames; checked against the current hierarchy on every use.
    mutable const Transform* parent_seen_ = nullptr;
    mutable Ref<RectTransform> parent_rect_;
    mutable UiModule* module_ = nullptr;
    mutable std::int8_t canvas_ = -1;  // unknown; a Canvas resets it when it comes or goes
    // Within one late pass every element's placement is worked out once, however many graphics
    // sit below it.
    mutable UiPlacement pass_placement_;
    mutable std::uint64_t pass_ = 0;
};

// The root of a drawn UI tree. Canvases are drawn in rising sortOrder (ties: the order in which
// they were shown), each tree depth first, a parent before its children: later draws lie on top.
class Canvas : public Behaviour {
public:
    static void bind(Binder<Canvas>& b);
    std::int32_t sort_order() const { return sort_order_; }
    void set_sort_order(std::int32_t v) { sort_order_ = v; }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    void forget_rect() const;
    std::int32_t sort_order_ = 0;
    UiModule* module_ = nullptr;
};

// One opacity and one interactable switch for everything on its object and below. Nested groups
// multiply their alphas; any enabled group that is not interactable blocks the controls below it.
class CanvasGroup : public Behaviour {
public:
    static void bind(Binder<CanvasGroup>& b);
    float alpha() const { return alpha_; }
    // Clamped to [0, 1].
    void set_alpha(float a);
    bool interactable() const { return interactable_; }
    void set_interactable(bool on) { interactable_ = on; }

private:
    float alpha_ = 1;
    bool interactable_ = true;
};

// Product of the alphas of the enabled groups on `o` and its ancestors.
float group_alpha(const GameObject& o);
// False when an enabled group on `o` or an ancestor is not interactable.
bool group_interactable(const GameObject& o);

// ---- graphics -------------------------------------------------------------------------------

// Something a front end draws: geometry built from the element's rectangle, rebuilt in the UI
// module's late pass when it was marked dirty (a change of what it shows, or re-enabling) or its
// element-local rectangle changed (a resize). A graphic without a RectTransform fills its
// parent's rectangle.
class Graphic : public Behaviour {
public:
    static void bind(Binder<Graphic>& b);

    Color color() const { return color_; }
    void set_color(Color c);
    // Whether a tap by screen position can land on it.
    bool raycast_target() const { return raycast_target_; }
    void set_raycast_target(bool on) { raycast_target_ = on; }

    // The geometry as last built (and rewritten by the mesh effects), element-local.
    const UiMesh& mesh() const { return mesh_; }
    // Asks for a rebuild in this frame's late pass (or the next one's, when it has run).
    void set_dirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    std::uint64_t rebuild_count() const { return rebuilds_; }

    // The element's placement now (see RectTransform).
    UiPlacement placement() const;
    RectTransform* rect_transform() const;

    // Opacity a renderer applies on top of the vertex colours: the cross-fade times the groups'
    // alpha. Changing it never rebuilds the geometry.
    float drawn_alpha() const;
    float fade_alpha() const { return fade_alpha_; }
    // Fades the renderer opacity from where it is now to `alpha` over `seconds` of game time (or
    // real time); starting a new fade replaces the running one. 0 seconds applies it at once.
    void cross_fade_alpha(float alpha, float seconds, bool ignore_time_scale = false);

    void on_enable() override;
    void on_disable() override;

protected:
    // Fills the (cleared) mesh for the given element-local rectangle.
    virtual void populate(UiMesh& mesh, const UiRect& rect) const = 0;

private:
    friend class UiModule;
    void rebuild(const UiRect& rect);
    void advance_fade(const Time& time);

    Color color_ = Color::white();
    bool raycast_target_ = true;
    bool dirty_ = true;
    UiMesh mesh_;
    UiRect built_rect_;
    std::uint64_t rebuilds_ = 0;
    float fade_alpha_ = 1;
    float fade_from_ = 1;
    float fade_to_ = 1;
    float fade_seconds_ = 0;
    float fade_elapsed_ = 0;
    bool fading_ = false;
    bool fade_real_time_ = false;
    mutable Ref<RectTransform> rect_;
    UiModule* module_ = nullptr;
    std::int32_t slot_ = -1;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
constexpr auto enum_names(TextAnchor) {
    using E = EnumName<TextAnchor>;
    return std::array{
        E{"UpperLeft", TextAnchor::UpperLeft},       E{"UpperCenter", TextAnchor::UpperCenter},
        E{"UpperRight", TextAnchor::UpperRight},     E{"MiddleLeft", TextAnchor::MiddleLeft},
        E{"MiddleCenter", TextAnchor::MiddleCenter}, E{"MiddleRight", TextAnchor::MiddleRight},
        E{"LowerLeft", TextAnchor::LowerLeft},       E{"LowerCenter", TextAnchor::LowerCenter},
        E{"LowerRight", TextAnchor::LowerRight}};
}

// A text label with a fixed-advance layout: every character (UTF-8 code point) advances by half
// the font size and sits in a glyph box one font size high; lines break at '\n' only (no
// wrapping: a long line runs past the rectangle). Each visible glyph is one quad of four vertices
// coloured with the text's colour; spaces, tabs and other control characters advance but make no
// quad, and '\r' is ignored.
class Text : public Graphic {
public:
    static void bind(Binder<Text>& b);
    static constexpr float kAdvance = 0.5f;  // of the font size

    const std::string& text() const { return text_; }
    // A rebuild only when the text differs; reuses the string's storage.
    void set_text(std::string_view text);
    std::int32_t font_size() const { return font_size_; }
    void set_font_size(std::int32_t size);
    TextAnchor alignment() const { return alignment_; }
    void set_alignment(TextAnchor a);
    FontRef font() const { return font_; }
    void set_font(FontRef f);

protected:
    void populate(UiMesh& mesh, const UiRect& rect) const override;

private:
    std::string text_;
    std::int32_t font_size_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    FontRef font_;
};

// A picture (or a plain colour without a sprite). `fill` in [0, 1] keeps that fraction of the
// picture from its left edge (a progress bar); 0 draws nothing.
class Image : public Graphic {
public:
    static void bind(Binder<Image>& b);

    SpriteRef sprite() const { return sprite_; }
    void set_sprite(SpriteRef s);
    float fill() const { return fill_; }
    // Clamped to [0, 1]; NaN is ignored.
    void set_fill(float f);

protected:
    void populate(UiMesh& mesh, const UiRect& rect) const override;

private:
    SpriteRef sprite_;
    float fill_ = 1;
};

// A mesh effect on the object of a graphic receives the graphic's freshly built geometry at every
// rebuild (text changed, resized, re-enabled ...) and may rewrite it before it is drawn. Several
// effects on one object run in component order. Enabling or disabling an effect rebuilds its
// graphic; that is why the enable hooks are final here.
class MeshEffect : public Behaviour {
public:
    // Called through the callback boundary while the effect is enabled and shown.
    virtual void modify_mesh(UiMesh& mesh) = 0;
    // The graphic on this object (nullptr when there is none).
    Graphic* graphic() const { return get_component<Graphic>(); }

    void on_enable() final;
    void on_disable() final;
};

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

// A tap flips it.
class Toggle : public Selectable {
public:
    static void bind(Binder<Toggle>& b);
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
    bool on_ = true;
    Event on_value_changed_{Arg::Kind::Bool};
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

// ---- the module -----------------------------------------------------------------------------

// The device's screen. scale_factor is screen pixels per canvas unit; 0 or less means "keep the
// reference canvas's height": height / 1080.
struct UiScreen {
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    float scale_factor = 0;
};

// Something drawn over the whole screen that takes every tap while it is up (a full-screen ad):
// the game's UI under it is out of a finger's reach.
class ScreenCover {
public:
    virtual bool covers_screen() const = 0;

protected:
    ~ScreenCover() = default;
};

class UiModule : public Module {
public:
    static constexpr Vec2 kReferenceSize{1920, 1080};

    explicit UiModule(Runtime& rt, UiScreen screen = {});

    const UiScreen& screen() const { return screen_; }
    // Elements laid out against the canvas size resize (and rebuild) in the next late pass.
    void set_screen(UiScreen screen);
    std::int32_t screen_width() const { return screen_.width; }
    std::int32_t screen_height() const { return screen_.height; }
    float scale_factor() const;
    // The canvas in canvas units.
    Vec2 canvas_size() const;

    // A tap on an element. While a cover is up, or on a hidden element or one whose rectangle has
    // no area on the canvas (shrunk to a zero scale), nothing happens and it returns false.
    // Otherwise the finger lands: the pointer-down hooks of its enabled behaviours run in
    // component order (each through the callback boundary), then its first control responds if
    // it can be pressed (a button's click, a toggle's flip). Refusing the press is the control's
    // business only, so a locked button still clicks its sound; the tap counts as taken (true)
    // only when the control (or an element without one) took it.
    bool tap(GameObject& element);
    // The topmost shown graphic that is a raycast target and whose rectangle holds the point
    // (screen pixels), or nullptr.
    Graphic* hit_test(Vec2 screen_point) const;
    // What a finger at the point (screen pixels) taps: the nearest object from the hit one
    // upwards that carries a control, or the hit object itself when none does; nullptr when
    // nothing is hit. The cover is not consulted.
    GameObject* tap_target(Vec2 screen_point) const;
    // Taps the tap target. False when nothing was hit or the tap was not taken.
    bool tap_at(Vec2 screen_point);

    // Covers are consulted on every tap and player change; the cover must outlive its
    // registration (modules of one runtime do).
    void add_cover(const ScreenCover& cover);
    void remove_cover(const ScreenCover& cover);
    bool covered() const;

    // Every shown graphic under a shown canvas, in draw order (see Canvas).
    template <class F>
    void for_each_drawn(F&& f) const;

    // Rebuilds what changed, advances cross-fades.
    void late_pass() override;
    std::size_t rebuilds_last_frame() const { return rebuilds_last_frame_; }
    std::size_t graphic_count() const { return graphics_.size() - holes_; }

    // Registration, done by the components themselves when they are enabled and disabled.
    void add_graphic(Graphic& g);
    void remove_graphic(Graphic& g);
    void add_canvas(Canvas& c);
    void remove_canvas(Canvas& c);

private:
    friend class RectTransform;
    template <class F>
    static void visit_drawn(GameObject& o, const GameObject& root, F& f);
    void sort_canvases();
    void compact();

    UiScreen screen_;
    std::vector<Graphic*> graphics_;  // holes (nullptr) are compacted after the late pass
    std::size_t holes_ = 0;
    bool in_pass_ = false;
    std::uint64_t pass_ = 0;
    std::vector<Canvas*> canvases_;
    std::size_t rebuilds_last_frame_ = 0;
    std::vector<const ScreenCover*> covers_;
};

template <class F>
void UiModule::for_each_drawn(F&& f) const {
    for (Canvas* c : canvases_)
        if (c->is_active_and_enabled()) visit_drawn(c->game_object(), c->game_object(), f);
}

template <class F>
void UiModule::visit_drawn(GameObject& o, const GameObject& root, F& f) {
    if (!o.active_in_hierarchy()) return;
    // A canvas further down is drawn in its own turn.
    if (&o != &root) {
        if (auto* c = o.get_component<Canvas>(); c && c->is_active_and_enabled()) return;
    }
    for (std::size_t i = 0; i < o.component_count(); ++i)
        if (auto* g = dynamic_cast<Graphic*>(&o.component(i)); g && g->is_active_and_enabled())
            f(*g);
    for (Transform* child : o.transform().children())
        visit_drawn(child->game_object(), root, f);
}

// Registers every class of the UI module.
void register_ui_types(TypeRegistry& types);

}  // namespace sortie
