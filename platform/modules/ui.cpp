/*
 * Lays out, builds and hit-tests the user interface. Rectangles are placed from parent to child in
 * canvas units and their placements cached until the layout changes. Once a frame the module's
 * late pass advances fades and rebuilds the meshes of graphics that are dirty or whose local
 * rectangle changed, running the mesh effects on top. Taps go the other way: a screen point is
 * turned into canvas units, matched to a graphic, passed up to the nearest control, and then told
 * to the behaviours and the control. Graphics and canvases join the module when enabled and leave
 * it when disabled.
 */
#include "platform/modules/ui.h"

#include <algorithm>
#include <cmath>

namespace sortie {

namespace {

// The outermost placement, with no offset and a scale of 1. Without a module the reference size
// stands in, so a layout can still be computed.
UiPlacement whole_canvas(const UiModule* m) {
    const Vec2 size = m ? m->canvas_size() : UiModule::kReferenceSize;
    return UiPlacement{UiRect{0, 0, size.x, size.y}, {0, 0}, {1, 1}};
}

struct Layout {
    Vec2 anchor_min, anchor_max, pivot, anchored_position, size_delta;
};

// Anchors on opposite corners with no size delta give exactly the parent's size; the middle pivot
// makes the object's scale work about its centre.
constexpr Layout kFillParent{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};

// In a parent rectangle of 0, 0, 200, 100, both anchors at 0.5, a pivot of 0.5, a position of (10,
// 0) and a size delta of (40, 20) put the pivot at (110, 50) and give the local rectangle -20,
// -10, 40, 20. With the anchors apart, size_delta is a difference from the span between them: -20
// makes the element 20 smaller than that span.
UiPlacement place_in(const UiPlacement& parent, const Layout& l, Vec3 scale) {
    const UiRect& p = parent.local;
    const Vec2 span{p.width, p.height};
    const Vec2 a0 = p.min() + l.anchor_min * span;
    const Vec2 a1 = p.min() + l.anchor_max * span;
    const Vec2 size = (a1 - a0) + l.size_delta;
    const Vec2 pivot_at = a0 + (a1 - a0) * l.pivot + l.anchored_position;
    UiPlacement out;
    // The local rectangle has the pivot as its origin, so moving or scaling the element leaves it
    // unchanged; late_pass counts on this to keep meshes.
    out.local = UiRect{-l.pivot.x * size.x, -l.pivot.y * size.y, size.x, size.y};
    out.offset = parent.to_canvas(pivot_at);
    out.scale = parent.scale * Vec2(scale.x, scale.y);
    return out;
}

const RectTransform* rect_of(const Transform* t) {
    if (!t) return nullptr;
    return t->game_object().get_component<RectTransform>();
}

}  // namespace

// Points on the edge count as inside; a rectangle with no area, or a negative size, contains
// nothing.
bool UiRect::contains(Vec2 p) const {
    return width > 0 && height > 0 && p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
}

// A negative scale swaps the corners, so they are sorted again and the width and height never come
// out negative for finite input.
UiRect UiPlacement::canvas() const {
    const Vec2 a = to_canvas(local.min());
    const Vec2 b = to_canvas(local.max());
    const Vec2 lo = glm::min(a, b);
    const Vec2 hi = glm::max(a, b);
    return UiRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// ---- RectTransform --------------------------------------------------------------------------

void RectTransform::bind(Binder<RectTransform>& b) {
    b.property("anchorMin", &RectTransform::anchor_min_, &RectTransform::set_anchor_min);
    b.property("anchorMax", &RectTransform::anchor_max_, &RectTransform::set_anchor_max);
    b.property("pivot", &RectTransform::pivot_, &RectTransform::set_pivot);
    b.property("anchoredPosition", &RectTransform::anchored_position_,
               &RectTransform::set_anchored_position);
    b.property("sizeDelta", &RectTransform::size_delta_, &RectTransform::set_size_delta);
}

UiModule* RectTransform::module() const {
    // Only a module that was found is kept; before the object is attached, or while the runtime
    // has none, the next call asks again.
    if (!module_ && attached()) module_ = runtime().module<UiModule>();
    return module_;
}

// The answer is remembered per parent transform, so moving to another parent looks it up afresh. A
// missing or destroyed rectangle is not reused either, which lets one added to the same parent
// later be found.
const RectTransform* RectTransform::parent_rect() const {
    const Transform* p = game_object().transform().parent();
    if (!p) return nullptr;
    if (p == parent_seen_) {
        if (const RectTransform* r = parent_rect_.get(); r && !r->destroyed()) return r;
    }
    parent_seen_ = p;
    parent_rect_ = p->game_object().get_component<RectTransform>();
    return parent_rect_.get();
}

bool RectTransform::carries_canvas() const {
    // Three states: -1 is not known yet, 0 is no canvas, 1 is a canvas. Canvas::forget_rect puts
    // it back to -1.
    if (canvas_ < 0) canvas_ = get_component<Canvas>() ? 1 : 0;
    return canvas_ == 1;
}

// `outer` is the parent's placement, or null against the whole canvas.
UiPlacement RectTransform::place(const UiPlacement* outer) const {
    const UiModule* m = module();
    // An outermost canvas fills the screen whatever its own anchors and scale say; one below
    // another rectangle is laid out like any element.
    if (!outer && carries_canvas()) return whole_canvas(m);
    return place_in(outer ? *outer : whole_canvas(m),
                    Layout{anchor_min_, anchor_max_, pivot_, anchored_position_, size_delta_},
                    game_object().transform().local_scale());
}

// Answers from two caches. Inside a pass, a placement already worked out in that pass is returned
// unchecked. Otherwise it is kept as long as the layout epoch, the transform's stamp and the
// parent rectangle are the same as when it was computed; a change above stamps this transform too,
// so a moved parent is noticed here.
UiPlacement RectTransform::placement() const {
    UiModule* m = module();
    const RectTransform* parent = parent_rect();
    if (!m) {  // not in a runtime: nothing to keep it for
        const UiPlacement outer = parent ? parent->placement() : UiPlacement{};
        return place(parent ? &outer : nullptr);
    }
    if (m->in_pass_ && pass_ == m->pass_) return placed_;
    Transform& t = game_object().transform();
    // Watching is switched on before the stamp is compared and stored, since the cache relies on
    // that stamp to notice later moves.
    if (!t.layout_watched()) t.set_layout_watched();
    // The parent is asked again every time: one added to a hidden object says nothing.
    const std::uint64_t epoch = m->layout_epoch();
    if (placed_epoch_ != epoch || placed_stamp_ != t.layout_stamp() || placed_parent_ != parent) {
        const UiPlacement outer = parent ? parent->placement() : UiPlacement{};
        placed_ = place(parent ? &outer : nullptr);
        placed_epoch_ = epoch;
        placed_stamp_ = t.layout_stamp();
        placed_parent_ = parent;
    }
    if (m->in_pass_) pass_ = m->pass_;
    return placed_;
}

void RectTransform::relayout() const {
    if (UiModule* m = module()) m->layout_changed();
}

// Canvas units times the scale factor give screen units, the reverse of the division in hit_test.
UiRect RectTransform::screen_rect() const {
    const UiRect c = canvas_rect();
    const UiModule* m = module();
    const float s = m ? m->scale_factor() : 1.0f;
    return UiRect{c.x * s, c.y * s, c.width * s, c.height * s};
}

// ---- Canvas, CanvasGroup ----------------------------------------------------------------------

void Canvas::bind(Binder<Canvas>& b) {
    b.property("sortOrder", &Canvas::sort_order_, &Canvas::set_sort_order);
}

void Canvas::on_enable() {
    forget_rect();
    if (!module_) module_ = runtime().module<UiModule>();
    if (module_) module_->add_canvas(*this);
}

void Canvas::on_disable() {
    if (module_) module_->remove_canvas(*this);
}

void Canvas::on_destroy() {
    forget_rect();
}

// The rectangle of this object asks again whether it is a canvas's.
void Canvas::forget_rect() const {
    if (const RectTransform* r = get_component<RectTransform>()) {
        r->canvas_ = -1;
        r->relayout();
    }
}

void CanvasGroup::bind(Binder<CanvasGroup>& b) {
    b.property("alpha", &CanvasGroup::alpha_, &CanvasGroup::set_alpha);
    b.property("interactable", &CanvasGroup::interactable_, &CanvasGroup::set_interactable);
}

void CanvasGroup::set_alpha(float a) {
    // std::clamp returns NaN unchanged, so it has to be refused before the clamp.
    if (std::isnan(a)) return;
    alpha_ = std::clamp(a, 0.0f, 1.0f);
}

namespace {
// Visits the enabled groups on the object itself and on each ancestor up to the root.
template <class F>
void for_each_group(const GameObject& o, F&& f) {
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        const GameObject& g = t->game_object();
        for (std::size_t i = 0; i < g.component_count(); ++i)
            if (auto* cg = g.component(i).as<CanvasGroup>(); cg && cg->is_active_and_enabled())
                f(*cg);
    }
}
}  // namespace

// Nested groups multiply: 0.5 inside 0.5 gives 0.25. With no group the result is 1.
float group_alpha(const GameObject& o) {
    float a = 1;
    for_each_group(o, [&a](const CanvasGroup& g) { a *= g.alpha(); });
    return a;
}

// A single group that is off switches off what lies below it; an inner group cannot switch it on
// again.
bool group_interactable(const GameObject& o) {
    bool on = true;
    for_each_group(o, [&on](const CanvasGroup& g) { on = on && g.interactable(); });
    return on;
}

// ---- Graphic --------------------------------------------------------------------------------

void Graphic::bind(Binder<Graphic>& b) {
    b.property("color", &Graphic::color_, &Graphic::set_color);
    b.property("raycastTarget", &Graphic::raycast_target_, &Graphic::set_raycast_target);
}

void Graphic::set_color(Color c) {
    // Writing the same colour again costs no rebuild, so callers may set it each frame.
    if (c == color_) return;
    color_ = c;
    dirty_ = true;
}

RectTransform* Graphic::rect_transform() const {
    if (RectTransform* r = rect_.get(); r && !r->destroyed()) return r;
    rect_ = get_component<RectTransform>();
    return rect_.get();
}

// A graphic without its own rectangle fills its parent's. Only the direct parent is asked: if that
// has none, the graphic fills the whole canvas, even when an object further up has one.
UiPlacement Graphic::placement() const {
    if (const RectTransform* r = rect_transform()) return r->placement();
    Transform& t = game_object().transform();
    // There is no RectTransform here to start the watching, and late_pass reads this transform's
    // stamp to see whether it moved.
    if (!t.layout_watched()) t.set_layout_watched();
    const RectTransform* parent = rect_of(t.parent());
    UiModule* m = module_ ? module_ : (attached() ? runtime().module<UiModule>() : nullptr);
    const UiPlacement outer = parent ? parent->placement() : whole_canvas(m);
    return place_in(outer, kFillParent, t.local_scale());
}

// The fade and the groups stay out of the mesh, so changing either needs no rebuild.
float Graphic::drawn_alpha() const {
    return fade_alpha_ * group_alpha(game_object());
}

void Graphic::cross_fade_alpha(float alpha, float seconds, bool ignore_time_scale) {
    if (std::isnan(alpha)) return;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // Written this way round so that NaN, like zero or a negative time, sets the alpha at once;
    // advance_fade then never divides by it.
    if (!(seconds > 0)) {
        fade_alpha_ = alpha;
        fading_ = false;
        return;
    }
    // Starts from the alpha reached so far, so a fade that interrupts another does not jump.
    fade_from_ = fade_alpha_;
    fade_to_ = alpha;
    fade_seconds_ = seconds;
    fade_elapsed_ = 0;
    fade_real_time_ = ignore_time_scale;
    fading_ = true;
}

// From 1 to 0 over 0.5 s, an elapsed 0.25 s gives 0.5. The end value is assigned rather than
// computed, so a long frame cannot overshoot it. The late pass drives this for listed graphics, so
// a fade stands still while its graphic is disabled.
void Graphic::advance_fade(const Time& time) {
    fade_elapsed_ += fade_real_time_ ? time.unscaled_delta : time.delta;
    if (fade_elapsed_ >= fade_seconds_) {
        fade_alpha_ = fade_to_;
        fading_ = false;
        return;
    }
    fade_alpha_ = fade_from_ + (fade_to_ - fade_from_) * (fade_elapsed_ / fade_seconds_);
}

void Graphic::on_enable() {
    // Layout may have changed while the graphic was off the module's list, so the next pass must
    // not trust the old mesh.
    dirty_ = true;
    if (!module_) module_ = runtime().module<UiModule>();
    if (module_) module_->add_graphic(*this);
}

void Graphic::on_disable() {
    if (module_) module_->remove_graphic(*this);
}

// Builds the plain mesh first, then lets the enabled effects alter it in component order, each
// seeing the result of the one before. The rectangle is remembered so that late_pass can tell
// whether the mesh still fits.
void Graphic::rebuild(const UiRect& rect) {
    mesh_.clear();
    populate(mesh_, rect);
    built_rect_ = rect;
    // Cleared before the effects run: an effect that changes its graphic asks for another
    // rebuild, in the next frame.
    dirty_ = false;
    ++rebuilds_;
    GameObject& o = game_object();
    for (std::size_t i = 0; i < o.component_count(); ++i) {
        auto* e = o.component(i).as<MeshEffect>();
        if (!e || !e->is_active_and_enabled()) continue;
        runtime().guard(e, "ModifyMesh", [this, e] { e->modify_mesh(mesh_); });
    }
}

// ---- Image ------------------------------------------------------------------------------------

void Image::bind(Binder<Image>& b) {
    b.property("sprite", &Image::sprite_, &Image::set_sprite);
    b.property("fill", &Image::fill_, &Image::set_fill);
}

void Image::set_sprite(SpriteRef s) {
    if (s == sprite_) return;
    sprite_ = s;
    set_dirty();
}

void Image::set_fill(float f) {
    if (std::isnan(f)) return;
    f = std::clamp(f, 0.0f, 1.0f);
    if (f == fill_) return;
    fill_ = f;
    set_dirty();
}

void Image::populate(UiMesh& mesh, const UiRect& rect) const {
    // Scene data writes the field directly, so it is clamped here too.
    const float fill = std::isnan(fill_) ? 1.0f : std::clamp(fill_, 0.0f, 1.0f);
    if (fill <= 0) return;
    const Color32 c = to_color32(color());
    const float x0 = rect.x;
    // The fill cuts the picture from the right instead of squeezing it: at a width of 200 and a
    // fill of 0.25 the quad is 50 wide and its texture coordinate ends at 0.25 as well.
    const float x1 = rect.x + rect.width * fill;
    const float y0 = rect.y;
    const float y1 = rect.y + rect.height;
    mesh.add_quad(UiVertex{{x0, y0}, c, {0, 0}}, UiVertex{{x0, y1}, c, {0, 1}},
                  UiVertex{{x1, y1}, c, {fill, 1}}, UiVertex{{x1, y0}, c, {fill, 0}});
}

// ---- MeshEffect -----------------------------------------------------------------------------

void MeshEffect::on_enable() {
    if (Graphic* g = graphic()) g->set_dirty();
}

void MeshEffect::on_disable() {
    // The present mesh still carries this effect's changes; only a rebuild from the plain mesh
    // removes them.
    if (Graphic* g = graphic()) g->set_dirty();
}

// ---- UiModule -------------------------------------------------------------------------------

UiModule::UiModule(Runtime& rt, UiScreen screen) : Module(rt), screen_(screen) {}

void UiModule::set_screen(UiScreen screen) {
    screen_ = screen;
    layout_changed();
}

// A positive factor given with the screen wins. Otherwise the height decides: a screen twice as
// high as the reference gives 2. With no height it is 1, so that canvas_size and hit_test do not
// divide by zero.
float UiModule::scale_factor() const {
    if (screen_.scale_factor > 0) return screen_.scale_factor;
    if (screen_.height <= 0) return 1.0f;
    return static_cast<float>(screen_.height) / kReferenceSize.y;
}

// When the factor comes from the height, the canvas is as high as the reference and only its width
// varies with the screen's shape.
Vec2 UiModule::canvas_size() const {
    const float s = scale_factor();
    return Vec2(static_cast<float>(std::max(screen_.width, 0)),
                static_cast<float>(std::max(screen_.height, 0))) /
           s;
}

// slot_ is the graphic's index in graphics_, or -1 when it is not listed; it makes a second add
// harmless and a removal free of searching.
void UiModule::add_graphic(Graphic& g) {
    if (g.slot_ >= 0) return;
    g.slot_ = static_cast<std::int32_t>(graphics_.size());
    graphics_.push_back(&g);
}

void UiModule::remove_graphic(Graphic& g) {
    if (g.slot_ < 0) return;
    // Leaves a hole instead of erasing, because an effect may hide graphics while late_pass is
    // walking the list by index.
    graphics_[static_cast<std::size_t>(g.slot_)] = nullptr;
    g.slot_ = -1;
    ++holes_;
}

// Closes the holes, keeps the order and renumbers the slots. It must not run inside the loop of
// late_pass, where it would shift graphics under the running index.
void UiModule::compact() {
    std::size_t out = 0;
    for (Graphic* g : graphics_) {
        if (!g) continue;
        g->slot_ = static_cast<std::int32_t>(out);
        graphics_[out++] = g;
    }
    graphics_.resize(out);
    holes_ = 0;
}

void UiModule::add_canvas(Canvas& c) {
    if (std::find(canvases_.begin(), canvases_.end(), &c) == canvases_.end())
        canvases_.push_back(&c);
}

void UiModule::remove_canvas(Canvas& c) {
    auto it = std::find(canvases_.begin(), canvases_.end(), &c);
    if (it != canvases_.end()) canvases_.erase(it);
}

// Insertion sort: stable, in place (no allocation), and nearly free on an already sorted list.
void UiModule::sort_canvases() {
    for (std::size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        std::size_t j = i;
        for (; j > 0 && canvases_[j - 1]->sort_order() > c->sort_order(); --j)
            canvases_[j] = canvases_[j - 1];
        canvases_[j] = c;
    }
}

// Fonts are matched by the asset's address, so the asset must outlive the module's use of it.
// Listed graphics are marked dirty because their meshes may have been built with the default font.
void UiModule::add_font(const Asset& asset, std::shared_ptr<const Font> font) {
    if (!font) return;
    fonts_.emplace_back(&asset, std::move(font));
    for (Graphic* g : graphics_)
        if (g) g->set_dirty();
}

const Font* UiModule::font_for(FontRef font) const {
    if (font)
        for (const auto& [asset, f] : fonts_)
            if (asset == font.asset) return f.get();
    return default_font();
}

namespace {
// Whether the transform's last layout change came after `since` (and by `now`), by the
// difference of the low 32 bits, so that the stamp's wrap does not matter.
bool stamped_since(const Transform& t, std::uint64_t since, std::uint64_t now) {
    // With since 10 and now 13, the stamps 11 to 13 give 0 to 2, which is below 3. Stamp 10 itself
    // wraps round to 4294967295 and so counts as old.
    const auto s = static_cast<std::uint32_t>(since);
    return static_cast<std::uint32_t>(t.layout_stamp() - s - 1) <
           static_cast<std::uint32_t>(now - since);
}
}  // namespace

// Brings the list in order, then walks it once: each graphic's fade moves on, and a mesh is
// rebuilt only when the graphic is dirty or its local rectangle differs from the one it was built
// for.
void UiModule::late_pass() {
    if (holes_) compact();
    sort_canvases();
    // Placements are cached for the pass, so a layout change made by an effect during it shows
    // in the next one.
    in_pass_ = true;
    // A new number makes the placements kept for the previous pass stale.
    ++pass_;
    const Time& time = runtime().time();
    // Without a layout change since the last pass, only the graphics that asked rebuild; after
    // moves and field changes alone, also those whose own element or one above it changed
    // (which stamps their transform).
    const std::uint64_t epoch = layout_epoch();
    const bool relayout = epoch != passed_epoch_;
    // Recorded before the loop, as are the moves below, so that a change made by an effect during
    // the pass still counts as new in the next one.
    passed_epoch_ = epoch;
    const std::uint64_t moves = runtime().layout_moves();
    const std::uint64_t passed_moves = passed_moves_;
    const bool moved = moves != passed_moves;
    passed_moves_ = moves;
    std::size_t rebuilds = 0;
    // Indexed: an effect may show or hide graphics, which appends or leaves holes.
    for (std::size_t i = 0; i < graphics_.size(); ++i) {
        Graphic* g = graphics_[i];
        if (!g) continue;
        if (g->fading_) g->advance_fade(time);
        if (!relayout && !g->dirty_ &&
            (!moved || !stamped_since(g->game_object().transform(), passed_moves, moves)))
            continue;
        const UiRect rect = g->placement().local;
        // A graphic that only moved or was scaled keeps its local rectangle, and with it its mesh.
        if (!g->dirty_ && rect == g->built_rect_) continue;
        g->rebuild(rect);
        ++rebuilds;
    }
    in_pass_ = false;
    rebuilds_last_frame_ = rebuilds;
    if (holes_) compact();
}

// Each match replaces the one before, so among overlapping targets the last one visited wins.
Graphic* UiModule::hit_test(Vec2 screen_point) const {
    const Vec2 p = screen_point / scale_factor();
    Graphic* hit = nullptr;
    for_each_drawn([&](Graphic& g) {
        if (g.raycast_target() && g.placement().canvas().contains(p)) hit = &g;
    });
    return hit;
}

// Covers are held by address and not owned, so one must be removed before it is destroyed: cover()
// calls into each until one answers yes.
void UiModule::add_cover(const ScreenCover& cover) {
    if (std::find(covers_.begin(), covers_.end(), &cover) == covers_.end())
        covers_.push_back(&cover);
}

void UiModule::remove_cover(const ScreenCover& cover) {
    covers_.erase(std::remove(covers_.begin(), covers_.end(), &cover), covers_.end());
}

bool UiModule::covered() const {
    return cover() != nullptr;
}

const ScreenCover* UiModule::cover() const {
    for (const ScreenCover* c : covers_)
        if (c->covers_screen()) return c;
    return nullptr;
}

// Refuses a covered, hidden or shrunken element, then tells its enabled behaviours, and presses
// the control last. The result is true for an element without a control too, but false when its
// control cannot be pressed, even though the behaviours have been told by then.
bool UiModule::tap(GameObject& element) {
    if (covered() || !element.active_in_hierarchy()) return false;
    // Shrunk away (a zero scale on it or above it): nothing left for a finger to land on.
    if (const RectTransform* r = element.get_component<RectTransform>()) {
        const UiRect c = r->canvas_rect();
        if (!(c.width > 0 && c.height > 0)) return false;
    }
    // Kept as a Ref and read again after the hooks, since a hook may destroy the control.
    const Ref<Selectable> control = element.get_component<Selectable>();
    Runtime& rt = runtime();
    // Hooks may add components; those added now wait for the next tap.
    const std::size_t n = element.component_count();
    for (std::size_t i = 0; i < n && i < element.component_count(); ++i) {
        Component& c = element.component(i);
        auto* b = c.is_behaviour() ? static_cast<Behaviour*>(&c) : nullptr;
        if (!b || !b->is_active_and_enabled()) continue;
        rt.guard(b, "OnPointerDown", [b] { b->on_pointer_down(); });
    }
    if (!control.get()) return true;
    // A hook may have hidden or disabled the control.
    Selectable* s = control.get();
    if (!s || !s->can_press()) return false;
    rt.guard(s, "Press", [s] { s->pressed(); });
    return true;
}

// Climbs from the graphic that was hit to the nearest object with a control, so a tap on a
// button's label reaches the button. With no control above it, the graphic's own object is the
// target.
GameObject* UiModule::tap_target(Vec2 screen_point) const {
    Graphic* hit = hit_test(screen_point);
    if (!hit) return nullptr;
    for (Transform* t = &hit->game_object().transform(); t; t = t->parent())
        if (t->game_object().get_component<Selectable>()) return &t->game_object();
    return &hit->game_object();
}

bool UiModule::tap_at(Vec2 screen_point) {
    GameObject* target = tap_target(screen_point);
    return target && tap(*target);
}

// ---- registration ---------------------------------------------------------------------------

void register_ui_types(TypeRegistry& types) {
    // A base class is added before the classes that name it as their second type, as Graphic is
    // before Text and Image.
    types.add<RectTransform>("RectTransform");
    types.add<Canvas>("Canvas");
    types.add<CanvasGroup>("CanvasGroup");
    types.add<Graphic>("Graphic");
    types.add<Text, Graphic>("Text");
    types.add<Image, Graphic>("Image");
    types.add<MeshEffect>("MeshEffect");
    types.add<Selectable>("Selectable");
    types.add<Button, Selectable>("Button");
    types.add<Toggle, Selectable>("Toggle");
    types.add<Slider, Selectable>("Slider");
    types.add<InputField, Selectable>("InputField");
}

}  // namespace sortie
