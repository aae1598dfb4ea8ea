#pragma once
// UI layout: rectangles, canvases and group opacity (see ui.h for the spaces and names).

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
    void set_anchor_min(Vec2 v) { relayout(anchor_min_, v); }
    Vec2 anchor_max() const { return anchor_max_; }
    void set_anchor_max(Vec2 v) { relayout(anchor_max_, v); }
    Vec2 pivot() const { return pivot_; }
    void set_pivot(Vec2 v) { relayout(pivot_, v); }
    Vec2 anchored_position() const { return anchored_position_; }
    void set_anchored_position(Vec2 v) { relayout(anchored_position_, v); }
    Vec2 size_delta() const { return size_delta_; }
    void set_size_delta(Vec2 v) { relayout(size_delta_, v); }

    // From the current layout of every ancestor and the module's screen. Kept between calls and
    // worked out again only after a change of this element or above it (its fields, a move, a
    // new parent), or one that may touch every element (the screen, canvases, elements coming
    // or going).
    UiPlacement placement() const;
    // Element-local: the space of a graphic's vertices.
    UiRect rect() const { return placement().local; }
    UiRect canvas_rect() const { return placement().canvas(); }
    // In screen pixels, for front ends that draw or hit-test.
    UiRect screen_rect() const;

    // An element that comes or goes changes the parent rectangle of its children.
    void on_enable() override { relayout(); }
    void on_disable() override { relayout(); }
    void on_destroy() override { relayout(); }

private:
    friend class UiModule;
    friend class Graphic;
    friend class Canvas;
    UiModule* module() const;
    const RectTransform* parent_rect() const;
    UiPlacement place(const UiPlacement* outer) const;
    bool carries_canvas() const;
    void relayout() const;
    // A field of this element: only it and the elements below it have to look again.
    void relayout(Vec2& field, Vec2 v) {
        field = v;
        game_object().transform().note_layout_change();
    }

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
    // The placement as last worked out, with the module's layout epoch (0: never) and the
    // transform's layout stamp then. Any change it could rest on moves one of them, so an element
    // looks again only after one.
    mutable UiPlacement placed_;
    mutable std::uint64_t placed_epoch_ = 0;
    mutable std::uint32_t placed_stamp_ = 0;
    mutable const RectTransform* placed_parent_ = nullptr;
    // Within one late pass every element is looked at once, however many graphics sit below it.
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

}  // namespace sortie
