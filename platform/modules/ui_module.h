#pragma once
// The UI module: the screen, hit tests and taps, screen covers, and the late pass that rebuilds
// what changed (see ui.h).

#include <memory>
#include <utility>

#include "platform/modules/ui_controls.h"
#include "platform/modules/ui_font.h"

namespace sortie {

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
    // What a front end shows over the whole screen while it is up ("Advertisement"), and for
    // how many more real seconds (negative: not known). The stand-ins have no picture of their
    // own, but a player must see why the game does not answer.
    virtual const char* cover_caption() const { return nullptr; }
    virtual double cover_seconds_left() const { return -1; }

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
    // The first cover that is up, or nullptr.
    const ScreenCover* cover() const;

    // Every shown graphic under a shown canvas, in draw order (see Canvas).
    template <class F>
    void for_each_drawn(F&& f) const;

    // The fonts texts lay out with, by their manifest entry; the first one added is the default.
    // Texts already built rebuild with it in the next late pass. Whoever assembles the game adds
    // them, before its scenes load; a module without fonts lays texts out at a fixed advance.
    void add_font(const Asset& asset, std::shared_ptr<const Font> font);
    // The font of a text's `font` field when it names one added here, else the default; null
    // when there is none. A renderer draws a text's glyphs from this font's atlas.
    const Font* font_for(FontRef font) const;
    const Font* default_font() const {
        return fonts_.empty() ? nullptr : fonts_.front().second.get();
    }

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
    // The screen, canvases and elements coming or going count here: changes that may touch any
    // element. Moves, reparenting and field changes of laid-out elements count with the runtime
    // and stamp the transforms they touch (Transform::layout_stamp).
    std::uint64_t layout_epoch() const { return layout_changes_; }
    void layout_changed() { ++layout_changes_; }
    void compact();

    UiScreen screen_;
    std::vector<Graphic*> graphics_;  // holes (nullptr) are compacted after the late pass
    std::size_t holes_ = 0;
    bool in_pass_ = false;
    std::uint64_t pass_ = 0;
    // Moves with every change a placement may rest on (see layout_epoch), with 1 to start, so
    // that no element's 0 (never placed) matches it.
    std::uint64_t layout_changes_ = 1;
    std::uint64_t passed_epoch_ = 0;  // the epoch the last late pass placed everything in
    std::uint64_t passed_moves_ = 0;  // the runtime's layout moves when the last pass began
    std::vector<Canvas*> canvases_;
    std::size_t rebuilds_last_frame_ = 0;
    std::vector<const ScreenCover*> covers_;
    std::vector<std::pair<const Asset*, std::shared_ptr<const Font>>> fonts_;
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
