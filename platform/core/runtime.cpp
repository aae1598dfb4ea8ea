#include "platform/core/runtime.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "platform/core/binding.h"
#include "platform/core/class_wide.h"
#include "platform/core/overlay.h"
#include "platform/core/scene_library.h"

namespace sortie {

namespace {

constexpr int kUpdateList = 0;
constexpr int kLateList = 1;
constexpr int kGuiList = 2;
constexpr std::uint32_t kListHook[3] = {kHookUpdate, kHookLateUpdate, kHookGui};
constexpr const char* kListHookName[3] = {"Update", "LateUpdate", "OnGUI"};

// What on_gui() hooks draw on when no module lends an overlay (a game without a device).
Overlay& null_overlay() {
    static Overlay overlay(false);
    return overlay;
}

}  // namespace

namespace detail {
std::size_t next_class_wide_slot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}
}  // namespace detail

ClassWideTable& class_wide_table(Runtime& rt) {
    return rt.class_wide_;
}

Runtime::Runtime(RuntimeOptions options)
    : types_(*options.types),
      library_(options.scenes),
      store_(options.store ? std::move(options.store) : make_memory_store()),
      random_(options.seed),
      background_load_frames_(std::max(1, options.background_load_frames)) {
    // Room for what play destroys in one frame (a fallen enemy and its parts, a shot camera), so
    // that the first such frame of a fight does not touch the heap.
    // The lists are swapped with their flushing twins at every flush: both need the room.
    // What a flush leaves for the end of the frame needs room too.
    graveyard_.reserve(512);
    releasing_.reserve(512);
    component_graveyard_.reserve(1024);
    sweep_parents_.reserve(64);
    sweep_scenes_.reserve(16);
    destroy_objects_.reserve(64);
    flushing_objects_.reserve(64);
    destroy_components_.reserve(64);
    flushing_components_.reserve(64);
    trees_.reserve(512);
    // Transforms of colliders that moved this frame: a whole fight's worth.
    moved_.reserve(1024);
    // A panel's sequences start together in one frame.
    sequences_.reserve(64);
    // Scheduled calls: a fight's hits and a panel's delayed steps.
    invokes_.reserve(64);
    new_invokes_.reserve(64);
    // The tables of objects at the size of a campaign's busiest moment (a mission in play with
    // the scenes of its panels built ahead): growing one means copying it into fresh pages, and
    // a load's frame has no time for that. Pages nothing uses are never touched.
    handles_.reserve_more(kTableRoom);
    objects_.reserve(kTableRoom / 2);
    free_objects_.reserve(objects_.capacity());
    // Classes registered after this point (a test's own) rise above the lowest serial.
    first_serial_ = detail::peek_class_serial();
    for (const auto& c : types_.classes())
        first_serial_ = std::min(first_serial_, c->serial);
}

Runtime::~Runtime() {
    // Staged builds never woke: they go without hooks, before anything else does.
    for (auto* list : {&staged_, &dropping_})
        for (auto& st : *list)
            let_go(*st, std::numeric_limits<std::size_t>::max());
    staged_.clear();
    dropping_.clear();
    prepared_.clear();
    // Unloading runs the destroy hooks of everything, survivors last.
    while (!scenes_.empty())
        unload_scene(*scenes_.back());
    if (survivors_) unload_scene(*survivors_);
    let_go_unshown(std::numeric_limits<std::size_t>::max());
    for (auto& s : sequences_)
        if (s.handle) s.handle.destroy();
    sequences_.clear();
    moved_.clear();  // its entries may be in the graveyard
    graveyard_.clear();
    releasing_.clear();
    component_graveyard_.clear();
    modules_.clear();
    store_->checkpoint();
}

// ---- frames ----------------------------------------------------------------------------------

void Runtime::set_time_scale(float scale) {
    if (!(scale >= 0) || std::isinf(scale)) {
        log_.write("Time scale must be a finite number of at least 0; keeping " +
                   detail::format_float(time_.time_scale));
        return;
    }
    time_.time_scale = scale;
}

void Runtime::step(float real_seconds) {
    if (!(real_seconds > 0) || std::isinf(real_seconds)) real_seconds = 0;
    ++time_.frame;
    built_this_frame_ = false;
    log_.set_frame(time_.frame);
    time_.unscaled_delta = real_seconds;
    time_.delta = std::min(real_seconds, time_.maximum_delta) * time_.time_scale;
    time_.unscaled_time += real_seconds;
    time_.time += time_.delta;

    for (auto& m : modules_)
        m.module->frame_begin();
    apply_scene_requests();
    run_pending_starts();
    for (auto& m : modules_)
        m.module->physics_step();
    run_list(kUpdateList);
    run_invokes();
    resume_sequences(false);
    run_list(kLateList);
    for (auto& m : modules_)
        m.module->late_pass();
    for (auto& m : modules_)
        m.module->gui_begin();
    run_list(kGuiList);
    resume_sequences(true);
    flush_destroys();
    advance_background_loads();
    apply_scene_requests();
    advance_ahead();
    for (auto& m : modules_)
        m.module->frame_end();
    release_memory();
    component_graveyard_.clear();
    if (room_wanted_) make_room_ahead();
}

namespace {

// One pass over a frame list. Holes (nullptr) are behaviours that left during the pass. A hook
// may grow the list, so it is read afresh at every step. Components of a class sit side by side
// (component_pool.h), so the walk streams through memory on its own; fetching ahead by hand
// only got in its way.
template <class Call, class Fail>
void run_pass(const std::vector<Behaviour*>& list, std::size_t n, Call&& call, Fail&& fail) {
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (!b) continue;
        try {
            call(*b);
        } catch (...) {
            fail(b);
        }
    }
}

}  // namespace

void Runtime::run_list(int which) {
    compact_list(which);
    iterating_list_ = which;
    std::vector<Behaviour*>& list = lists_[which];
    auto fail = [&](Behaviour* b) {
        try {
            throw;
        } catch (const MissingReference& e) {
            report_missing(b, kListHookName[which], e);
        } catch (const std::exception& e) {
            report_error(b, kListHookName[which], e.what());
        }
    };
    // Behaviours enabled during the pass join the list's end and wait for the next frame.
    const std::size_t n = list.size();
    switch (which) {
        case kUpdateList:
            run_pass(
                list, n, [](Behaviour& b) { b.update(); }, fail);
            break;
        case kLateList:
            run_pass(
                list, n, [](Behaviour& b) { b.late_update(); }, fail);
            break;
        default: {
            Overlay& overlay = gui_overlay_ ? *gui_overlay_ : null_overlay();
            run_pass(
                list, n, [&overlay](Behaviour& b) { b.on_gui(overlay); }, fail);
            break;
        }
    }
    iterating_list_ = -1;
    compact_list(which);
}

// Removal leaves a hole; the holes go in one sweep before the list is next walked, so that
// removing N behaviours costs O(N), not O(N) each.
void Runtime::compact_list(int which) {
    if (!list_holes_[which]) return;
    auto& list = lists_[which];
    std::size_t out = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        list[i]->list_slot_[which] = static_cast<std::int32_t>(out);
        list[out++] = list[i];
    }
    list.resize(out);
    list_holes_[which] = false;
}

void Runtime::run_pending_starts() {
    // Starts may enable further behaviours; they join this same pass.
    for (std::size_t i = 0; i < pending_starts_.size(); ++i) {
        Behaviour* b = pending_starts_[i].get();
        if (!b) continue;
        b->start_pending_ = false;
        if (b->started_ || !b->active_) continue;
        b->started_ = true;
        guard(b, "Start", [b] { b->start(); });
        if (b->active_) add_to_lists(*b);
    }
    pending_starts_.clear();
}

namespace {
// A hint to the memory system that p will be read shortly; no effect on what the program does.
inline void fetch_soon(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}
}  // namespace

// ---- objects ---------------------------------------------------------------------------------

void Runtime::register_object(Object& o) {
    o.runtime_ = this;
    o.table_ = &handles_;
    o.handle_index_ = handles_.add(&o, o.handle_gen_);
}

void Runtime::unregister_object(Object& o) {
    if (o.table_) handles_.remove(o.handle_index_);
    o.table_ = nullptr;
}

// ---- finds by type ---------------------------------------------------------------------------

std::uint32_t Runtime::live_place(const ClassInfo* cls) const {
    if (!cls || cls->serial < first_serial_ || cls->serial - first_serial_ >= kLivePlaces)
        return kLivePlaces;
    return cls->serial - first_serial_;
}

void Runtime::list_live(Component& c) {
    const std::uint32_t place = live_place(c.class_info_);
    if (live_.size() <= place) {
        live_.resize(place + 1);
        occupied_index_.resize(place + 1, 0);
    }
    LiveList& list = live_[place];
    if (list.live() == 0) {
        occupied_index_[place] = static_cast<std::uint32_t>(occupied_.size());
        occupied_.push_back(place);
    }
    c.live_place_ = place;
    c.live_index_ = static_cast<std::int32_t>(list.members.size());
    list.members.push_back(&c);
}

void Runtime::unlist_live(Component& c) {
    if (c.live_index_ < 0) return;
    LiveList& list = live_[c.live_place_];
    list.members[static_cast<std::size_t>(c.live_index_)] = nullptr;
    ++list.holes;
    c.live_index_ = -1;
    if (list.live() == 0) {
        list.members.clear();
        list.holes = 0;
        const std::uint32_t at = occupied_index_[c.live_place_];
        const std::uint32_t moved = occupied_.back();
        occupied_[at] = moved;
        occupied_index_[moved] = at;
        occupied_.pop_back();
        return;
    }
    if (list.holes < 32 || list.holes * 2 < list.members.size()) return;
    std::size_t out = 0;
    for (Component* m : list.members) {
        if (!m) continue;
        m->live_index_ = static_cast<std::int32_t>(out);
        list.members[out++] = m;
    }
    list.members.resize(out);
    list.holes = 0;
}

std::size_t Runtime::scene_rank(const Scene* s) const {
    if (s == survivors_.get()) return 0;
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].get() == s) return i + 1;
    return scenes_.size() + 1;
}

bool Runtime::findable(const Component& c, bool include_hidden) const {
    if (c.destroyed_) return false;
    // A never shown subtree of an unloaded scene, waiting to be let go of (its parents may be
    // gone already): only its group tells.
    if (handles_.group_state(group_of(c)) == HandleTable::GroupState::Gone) return false;
    const GameObject* o = c.object_;
    if (!include_hidden && !o->shown_) return false;
    for (;;) {
        if (o->leaving_) return false;
        const Transform* p = o->transform_.parent_;
        if (!p) break;
        o = p->object_;
    }
    return o->scene_ && scene_rank(o->scene_) <= scenes_.size();
}

bool Runtime::walks_before(const Component& a, const Component& b) const {
    if (a.object_ != b.object_) return walks_before(*a.object_, *b.object_);
    for (const auto& c : a.object_->components_) {
        if (c.get() == &a) return true;
        if (c.get() == &b) return false;
    }
    return false;
}

// The walk is depth first, parents before children, siblings in their order, scenes in load
// order: compare the two objects' lines of ancestors where they part.
bool Runtime::walks_before(const GameObject& a, const GameObject& b) const {
    auto depth = [](const Transform* t) {
        std::size_t d = 0;
        for (; t->parent_; t = t->parent_)
            ++d;
        return d;
    };
    const Transform* x = &a.transform_;
    const Transform* y = &b.transform_;
    std::size_t dx = depth(x), dy = depth(y);
    for (; dx > dy; --dx)
        x = x->parent_;
    for (; dy > dx; --dy)
        y = y->parent_;
    // One is an ancestor of the other: the ancestor comes first.
    if (x == y) return &b.transform_ != y;
    while (x->parent_ != y->parent_) {
        x = x->parent_;
        y = y->parent_;
    }
    if (const Transform* p = x->parent_) {
        for (const Transform* c : p->children_) {
            if (c == x) return true;
            if (c == y) return false;
        }
        return false;
    }
    const Scene* sx = x->object_->scene_;
    const Scene* sy = y->object_->scene_;
    if (sx != sy) return scene_rank(sx) < scene_rank(sy);
    for (const GameObject* r : sx->roots_) {
        if (r == x->object_) return true;
        if (r == y->object_) return false;
    }
    return false;
}

GameObject& Runtime::new_object(std::string name) {
    std::unique_ptr<GameObject> obj(new GameObject());
    obj->name_ = std::move(name);
    register_object(*obj);
    std::uint32_t index;
    if (!free_objects_.empty()) {
        index = free_objects_.back();
        free_objects_.pop_back();
        objects_[index] = std::move(obj);
    } else {
        index = static_cast<std::uint32_t>(objects_.size());
        objects_.push_back(std::move(obj));
        // Any object may be destroyed: the free list has room for all of them from the start.
        if (free_objects_.capacity() < objects_.capacity())
            free_objects_.reserve(objects_.capacity());
    }
    objects_[index]->pool_index_ = index;
    return *objects_[index];
}

Scene& Runtime::ensure_scene() {
    if (!active_) {
        // A game built in code has no scene file; give it an untitled scene to live in.
        auto s = std::make_unique<Scene>();
        s->name_ = "Untitled";
        s->loaded_ = true;
        give_group(*s);
        active_ = s.get();
        scenes_.push_back(std::move(s));
    }
    return *active_;
}

GameObject& Runtime::create_object(std::string name, Scene* scene) {
    if (!scene) scene = &ensure_scene();
    GameObject& o = create_child(std::move(name), nullptr, scene);
    if (scene->loaded_) wake_tree(o);
    return o;
}

GameObject& Runtime::create_child(std::string name, GameObject* parent, Scene* scene,
                                  std::size_t children, std::size_t components) {
    GameObject& o = new_object(std::move(name));
    if (children) o.transform_.children_.reserve(children);
    if (components) o.components_.reserve(components);
    if (parent) {
        o.transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&o.transform_);
        handles_.set_group(o.handle_index_, group_of(*parent));
    } else {
        o.scene_ = scene;
        scene->roots_.push_back(&o);
        handles_.set_group(o.handle_index_, scene->group_);
    }
    return o;
}

void Runtime::attach(GameObject& o, std::unique_ptr<Component> c, const ClassInfo* cls,
                     std::uint32_t hooks) {
    Component& comp = *c;
    comp.object_ = &o;
    comp.class_info_ = cls;
    comp.casts_ = cls ? &cls->casts : nullptr;
    register_object(comp);
    handles_.set_group(comp.handle_index_, group_of(o));
    if (!staging_) list_live(comp);
    Behaviour* b = comp.behaviour_ ? static_cast<Behaviour*>(&comp) : nullptr;
    if (b) b->hooks_ = hooks;
    o.components_.push_back(std::move(c));
    ++o.components_version_;
    if (b && o.shown_) refresh(*b);
}

Component* Runtime::add_component(GameObject& o, const ClassInfo& cls) {
    if (!cls.create) return nullptr;
    std::unique_ptr<Component> c = cls.create();
    Component* raw = c.get();
    attach(o, std::move(c), &cls, cls.hooks);
    return raw;
}

void Runtime::set_active(GameObject& o, bool on) {
    if (o.active_self_ == on) return;
    o.active_self_ = on;
    Transform* p = o.transform_.parent_;
    Scene* s = o.scene();
    const bool parent_shown = p ? p->object_->shown_ : (s && s->loaded_);
    if (!parent_shown) return;  // nothing below changes visibility
    refresh_tree(o);
}

void Runtime::wake_tree(GameObject& root) {
    refresh_tree(root);
}

void Runtime::collect(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (Transform* c : root.transform_.children_)
        if (!c->object_->leaving_) collect(*c->object_, out);
}

// Gathers the subtree as collect() does, every object flagged destroyed and hidden on the way
// (no hook runs before the walk is done).
void Runtime::collect_doomed(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    root.destroyed_ = true;
    root.shown_ = false;
    // A scene let go of is mostly out of the caches: ask for all the children at once rather
    // than wait for each in turn.
    for (Transform* c : root.transform_.children_)
        fetch_soon(c->object_);
    for (Transform* c : root.transform_.children_) {
        GameObject& k = *c->object_;
        if (!k.leaving_ && !set_aside(k)) collect_doomed(k, out);
    }
}

// During a scene's unload, a subtree of it that was never shown is set aside whole instead of
// walked (see unload_scene); true when `o` was.
bool Runtime::set_aside(GameObject& o) {
    if (!unloading_group_ || o.ever_shown_ || group_of(o) != unloading_group_) return false;
    unshown_.push_back({o.handle_index_, o.handle_gen_, unloading_group_});
    return true;
}

// Sets the shown flags of the subtree and gathers its objects, but does not go below an object
// that was hidden and stays hidden: everything under it was hidden and stays so, so none of its
// behaviours has anything to catch up on (hidden behaviours are disabled and run no sequence).
// A scene's inactive branches are woken and unloaded without a walk through them.
void Runtime::collect_shown(GameObject& o, bool parent_shown, std::vector<GameObject*>& out) {
    out.push_back(&o);
    const bool shown = parent_shown && o.active_self_ && !o.destroyed_;
    o.shown_ = shown;
    o.ever_shown_ |= shown;
    for (Transform* c : o.transform_.children_) {
        GameObject& k = *c->object_;
        if (!k.leaving_ && (shown || k.shown_)) collect_shown(k, shown, out);
    }
}

// Brings the shown flags of the subtree up to date, then lets every behaviour in it catch up:
// awake and enable what became shown, disable (and stop the sequences of) what became hidden.
void Runtime::refresh_tree(GameObject& root) {
    const std::size_t begin = trees_.size();
    Transform* p = root.transform_.parent_;
    collect_shown(root, p ? p->object_->shown_ : (root.scene_ && root.scene_->loaded_), trees_);
    const std::size_t end = trees_.size();
    for (std::size_t i = begin; i < end; ++i) {
        GameObject* o = trees_[i];
        for (std::size_t k = 0; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            if (!c->behaviour_) continue;
            auto* b = static_cast<Behaviour*>(c);
            if (!o->shown_ && b->sequences_) stop_sequences(*b);
            refresh(*b);
        }
    }
    trees_.resize(begin);
}

void Runtime::refresh(Behaviour& b) {
    GameObject& o = *b.object_;
    if (!b.awoken_ && o.shown_ && !b.destroyed_) {
        b.awoken_ = true;
        guard(&b, "Awake", [&b] { b.awake(); });
    }
    const bool want = b.enabled_ && o.shown_ && !b.destroyed_ && b.awoken_;
    if (want == b.active_) return;
    b.active_ = want;
    if (want) {
        guard(&b, "OnEnable", [&b] { b.on_enable(); });
        if (!b.active_) return;
        if (!b.started_) {
            if (!b.start_pending_) {
                b.start_pending_ = true;
                pending_starts_.push_back(Ref<Behaviour>(&b));
            }
        } else {
            add_to_lists(b);
        }
    } else {
        remove_from_lists(b);
        guard(&b, "OnDisable", [&b] { b.on_disable(); });
    }
}

void Runtime::add_to_lists(Behaviour& b) {
    for (int k = 0; k < 3; ++k) {
        if (!(b.hooks_ & kListHook[k]) || b.list_slot_[k] >= 0) continue;
        b.list_slot_[k] = static_cast<std::int32_t>(lists_[k].size());
        lists_[k].push_back(&b);
    }
}

void Runtime::remove_from_lists(Behaviour& b) {
    for (int k = 0; k < 3; ++k) {
        if (b.list_slot_[k] < 0) continue;
        lists_[k][static_cast<std::size_t>(b.list_slot_[k])] = nullptr;
        b.list_slot_[k] = -1;
        list_holes_[k] = true;
    }
}

void Runtime::set_enabled(Behaviour& b, bool on) {
    if (b.enabled_ == on) return;
    b.enabled_ = on;
    if (b.object_ && b.table_) refresh(b);
}

void Behaviour::set_enabled(bool on) {
    if (attached()) {
        runtime().set_enabled(*this, on);
    } else {
        enabled_ = on;
    }
}

void GameObject::set_active(bool on) {
    if (attached()) {
        runtime().set_active(*this, on);
    } else {
        active_self_ = on;
    }
}

bool Runtime::set_parent(Transform& t, Transform* parent, bool keep_world) {
    if (t.object_->leaving_ || (parent && parent->object_->leaving_)) return false;
    if (parent == t.parent_) return true;
    if (parent && (parent == &t || parent->is_child_of(t))) return false;
    GameObject& o = *t.object_;
    const Vec3 world_pos = t.position();
    const Quat world_rot = t.rotation();
    const Vec3 world_scale = t.lossy_scale();
    Scene* old_scene = o.scene();
    if (t.parent_) {
        t.count_above(-static_cast<std::int64_t>(t.heard_));
        auto& sib = t.parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), &t));
    } else if (old_scene) {
        auto& roots = old_scene->roots_;
        roots.erase(std::find(roots.begin(), roots.end(), &o));
    }
    t.parent_ = parent;
    if (parent) {
        parent->children_.push_back(&t);
        t.count_above(t.heard_);
        o.scene_ = nullptr;
        if (o.ever_shown_)
            for (Transform* p = parent; p && !p->object_->ever_shown_; p = p->parent_)
                p->object_->ever_shown_ = true;
    } else {
        o.scene_ = old_scene ? old_scene : active_;
        if (o.scene_) o.scene_->roots_.push_back(&o);
    }
    // Tagged as create_child tags: by the parent, or as a root by its scene.
    const std::uint32_t group =
        parent ? group_of(*parent->object_) : (o.scene_ ? o.scene_->group_ : 0);
    if (group != group_of(o)) regroup(o, group);
    t.mark_dirty();
    if (keep_world) {
        Vec3 ps = parent ? parent->lossy_scale() : Vec3(1);
        auto safe_div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        t.set_local_scale({safe_div(world_scale.x, ps.x), safe_div(world_scale.y, ps.y),
                           safe_div(world_scale.z, ps.z)});
        t.set_position(world_pos);
        t.set_rotation(world_rot);
    }
    refresh_tree(o);
    return true;
}

void Runtime::destroy(GameObject& o) {
    if (o.destroyed_ || !o.table_) return;
    // Take the Ref before raising the flags: a Ref to a doomed object reads empty.
    destroy_objects_.push_back(Ref<GameObject>(&o));
    // Everything below goes with it, so it all reads as doomed from now on.
    const std::size_t begin = trees_.size();
    collect(o, trees_);
    for (std::size_t i = begin; i < trees_.size(); ++i) {
        GameObject* g = trees_[i];
        g->destroyed_ = true;
        for (auto& c : g->components_)
            c->destroyed_ = true;
    }
    trees_.resize(begin);
}

void Runtime::destroy(Component& c) {
    if (c.destroyed_ || !c.table_) return;
    destroy_components_.push_back(Ref<Component>(&c));
    c.destroyed_ = true;
    ++c.game_object().components_version_;
}

void Runtime::destroy_immediate(GameObject& o) {
    if (!o.table_) return;
    destroy_tree_now(o);
}

void Runtime::flush_destroys() {
    // Destroy hooks may destroy more; keep going until nothing is pending.
    while (!destroy_objects_.empty() || !destroy_components_.empty()) {
        // Swapped, not moved, so that both lists keep their room for the next frame.
        flushing_components_.swap(destroy_components_);
        for (auto& r : flushing_components_)
            if (Component* c = r.get()) destroy_component_now(*c);
        flushing_components_.clear();
        flushing_objects_.swap(destroy_objects_);
        for (auto& r : flushing_objects_)
            if (GameObject* o = r.get()) destroy_tree_now(*o, true);
        flushing_objects_.clear();
        sweep_leavers();
    }
}

// With sweep_later, the root stays in its parent's or scene's list, flagged as leaving (walks
// skip it), until sweep_leavers() takes every leaver out of that list at once: destroying the
// thousand children of one parent then costs one pass over its list, not a thousand.
void Runtime::destroy_tree_now(GameObject& root, bool sweep_later) {
    // Detach first, so that hooks walking the hierarchy no longer find the subtree.
    const std::size_t begin = trees_.size();
    collect_doomed(root, trees_);
    const std::size_t end = trees_.size();
    // Disable hooks for everything, then destroy hooks for everything that woke. The first
    // pass asks a few objects ahead for their component lists, and for the components of the
    // lists asked for before.
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = begin; k < end; ++k) {
        if (k + 2 * kAhead < end) fetch_soon(trees_[k + 2 * kAhead]->components_.data());
        if (k + kAhead < end)
            for (const auto& c : trees_[k + kAhead]->components_)
                fetch_soon(c.get());
        GameObject* o = trees_[k];
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!c->behaviour_) continue;
            auto* b = static_cast<Behaviour*>(c);
            b->destroyed_ = true;
            if (b->sequences_) stop_sequences(*b);
            refresh(*b);
        }
    }
    for (std::size_t k = begin; k < end; ++k) {
        GameObject* o = trees_[k];
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            auto* b = c->behaviour_ ? static_cast<Behaviour*>(c) : nullptr;
            if (b && b->awoken_) guard(b, "OnDestroy", [b] { b->on_destroy(); });
        }
    }
    Transform& t = root.transform_;
    root.leaving_ = true;
    if (t.parent_) {
        if (!t.parent_->needs_sweep_) {
            t.parent_->needs_sweep_ = true;
            sweep_parents_.push_back(t.parent_);
        }
    } else if (root.scene_) {
        if (!root.scene_->needs_sweep_) {
            root.scene_->needs_sweep_ = true;
            sweep_scenes_.push_back(root.scene_);
        }
    }
    for (std::size_t k = begin; k < end; ++k) {
        GameObject* o = trees_[k];
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            unlist_live(*c);
            unregister_object(*c);
        }
        unregister_object(*o);
        const std::uint32_t index = o->pool_index_;
        graveyard_.push_back(std::move(objects_[index]));
        free_objects_.push_back(index);
    }
    trees_.resize(begin);
    if (!sweep_later) sweep_leavers();
}

void Runtime::sweep_leavers() {
    // Parents first: a parent that left meanwhile is still in memory (the graveyard keeps it to
    // the frame's end), and its own list is swept like any other.
    for (std::size_t i = 0; i < sweep_parents_.size(); ++i) {
        Transform& p = *sweep_parents_[i];
        p.needs_sweep_ = false;
        std::erase_if(p.children_, [](Transform* c) {
            if (!c->object_->leaving_) return false;
            c->count_above(-static_cast<std::int64_t>(c->heard_));
            c->parent_ = nullptr;
            return true;
        });
    }
    sweep_parents_.clear();
    for (std::size_t i = 0; i < sweep_scenes_.size(); ++i) {
        Scene& s = *sweep_scenes_[i];
        s.needs_sweep_ = false;
        std::erase_if(s.roots_, [](GameObject* r) {
            if (!r->leaving_) return false;
            r->scene_ = nullptr;
            return true;
        });
    }
    sweep_scenes_.clear();
}

void Runtime::destroy_component_now(Component& c) {
    GameObject& o = *c.object_;
    if (c.behaviour_) {
        auto* b = static_cast<Behaviour*>(&c);
        b->destroyed_ = true;
        if (b->sequences_) stop_sequences(*b);
        refresh(*b);
        if (b->awoken_) guard(b, "OnDestroy", [b] { b->on_destroy(); });
    }
    unlist_live(c);
    unregister_object(c);
    auto& list = o.components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() != &c) continue;
        component_graveyard_.push_back(std::move(*it));
        list.erase(it);
        ++o.components_version_;
        break;
    }
}

// ---- messages --------------------------------------------------------------------------------

bool Runtime::call(Object& target, const MethodInfo& m, const Arg& arg) {
    std::optional<Arg> a = m.accept(arg);
    if (!a) {
        std::string cls = "GameObject";
        if (auto* c = dynamic_cast<const Component*>(&target)) cls = std::string(c->class_name());
        log_.write(cls + "." + m.name + " takes " + kind_name(m.param) + ", not " + describe(arg) +
                   " (on " + who_name(&target) + "); not called");
        return false;
    }
    return guard(&target, m.name, [&] { m.call(target, *a); });
}

int Runtime::send_message(GameObject& o, std::string_view operation, const Arg& arg) {
    if (!o.shown_ || o.destroyed_) return 0;
    int received = 0;
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (!c.class_info_ || c.destroyed_) continue;
        const MethodInfo* m = c.class_info_->method(operation);
        if (!m) continue;
        ++received;
        call(c, *m, arg);
    }
    return received;
}

int Runtime::send_message_upwards(GameObject& o, std::string_view operation, const Arg& arg) {
    int received = 0;
    Ref<GameObject> next(&o);
    while (GameObject* cur = next.get()) {
        Transform* p = cur->transform_.parent_;
        next = p ? Ref<GameObject>(p->object_) : Ref<GameObject>();
        received += send_message(*cur, operation, arg);
    }
    return received;
}

// ---- errors at the callback boundary ---------------------------------------------------------

std::string Runtime::who_name(const Object* who) {
    if (auto* c = dynamic_cast<const Component*>(who)) {
        std::string cls(c->class_name());
        return cls + " on \"" + c->game_object().name() + "\"";
    }
    if (auto* o = dynamic_cast<const GameObject*>(who)) return "\"" + o->name() + "\"";
    return "the game";
}

namespace {
// Finds which bound field of `owner` holds the Ref at `address`.
std::string field_holding(const ClassInfo* cls, void* owner, const void* address) {
    for (; cls; cls = cls->base) {
        for (const FieldInfo& f : cls->fields) {
            void* where = f.address(owner);
            if (where == address) return f.name;
            if (f.type->size) {
                const std::size_t n = f.type->size(where);
                for (std::size_t i = 0; i < n; ++i)
                    if (f.type->at(where, i) == address)
                        return f.name + "[" + std::to_string(i) + "]";
            }
        }
    }
    return {};
}
}  // namespace

void Runtime::report_missing(const Object* who, std::string_view operation,
                             const MissingReference& e) {
    std::string cls = "game";
    std::string field;
    if (auto* c = dynamic_cast<const Component*>(who)) {
        cls = std::string(c->class_name());
        field = field_holding(c->class_info(), const_cast<Object*>(static_cast<const Object*>(c)),
                              e.ref());
    }
    std::string line = "missing reference: " + cls + "." + std::string(operation) + ": ";
    if (!field.empty())
        line += "the " + std::string(e.type()) + " referenced by \"" + field + "\" is missing";
    else
        line += "a " + std::string(e.type()) + " reference is missing";
    if (auto* c = dynamic_cast<const Component*>(who))
        line += " (on \"" + c->game_object().name() + "\")";
    report_once(cls + "." + std::string(operation) + "." + field, line);
}

void Runtime::report_error(const Object* who, std::string_view operation, std::string_view what) {
    std::string cls = "game";
    if (auto* c = dynamic_cast<const Component*>(who)) cls = std::string(c->class_name());
    report_once(cls + "." + std::string(operation) + "!" + std::string(what),
                "Error in " + cls + "." + std::string(operation) + ": " + std::string(what));
}

void Runtime::report_once(std::string key, std::string line) {
    // A per-frame hook that fails would otherwise fill the log sixty lines a second.
    if (!reported_.insert(std::move(key)).second) return;
    log_.write(line);
}

}  // namespace sortie
