/*
 * Advances a game one frame at a time: step() moves the clocks, then runs scene requests, starts,
 * frame hooks, scheduled calls, sequences and deferred destroys in a fixed order. refresh()
 * decides from the enabled, shown and destroyed flags whether a behaviour is active and fires its
 * awake, enable and disable hooks; changes of visibility, parent or lifetime lead back to it.
 * Hooks may change the lists being walked, so passes go by index, leave null holes or collect
 * additions separately, and compact afterwards. Torn-down objects lose their handles at once but
 * keep their memory in the graveyards, normally until step() ends.
 */
#include "platform/runtime.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/class_wide.h"
#include "platform/overlay.h"
#include "platform/scene_library.h"

namespace sortie {

namespace {

// These indices select matching entries in lists_, list_holes_, a behaviour's list_slot_ and the
// two tables below, so they must keep one order.
constexpr int kUpdateList = 0;
constexpr int kLateList = 1;
constexpr int kGuiList = 2;
constexpr std::uint32_t kListHook[3] = {kHookUpdate, kHookLateUpdate, kHookGui};
constexpr const char* kListHookName[3] = {"Update", "LateUpdate", "OnGUI"};

// What on_gui() hooks draw on when the game has no device to show an overlay.
Overlay& null_overlay() {
    static Overlay overlay(false);
    return overlay;
}

// Clocks are doubles summed from float frame times; a wait is over once the clock is within
// this of its end, so that 180 frames of 1/60 s make exactly 3 s.
constexpr double kClockSlack = 1e-7;
}  // namespace

namespace detail {
// The counter is shared by the whole process, not by one Runtime, and is atomic so that calls on
// two threads cannot get the same slot. Slot 0 is handed out first.
std::size_t next_class_wide_slot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}
}  // namespace detail

ClassWideTable& class_wide_table(Runtime& rt) {
    return rt.class_wide_;
}

namespace detail {
// Lets code that has just the promise reach its runtime. It relies on start_sequence() having
// stored p.runtime before resuming the sequence.
void arm_wait(Sequence::promise_type& p, WaitKind kind, double seconds) {
    p.runtime->arm_wait(p, kind, seconds);
}
}  // namespace detail

// options.types must not be null, since it is dereferenced here; options.scenes may be, and
// load_scene() and instantiate() check for that. The frame count is raised to at least 1 because
// advance_background_loads() divides by it.
Runtime::Runtime(RuntimeOptions options)
    : types_(*options.types),
      library_(options.scenes),
      store_(options.store ? std::move(options.store) : make_memory_store()),
      random_(options.seed),
      background_load_frames_(std::max(1, options.background_load_frames)) {}

Runtime::~Runtime() {
    // Unloading runs the destroy hooks of everything, survivors last.
    while (!scenes_.empty())
        unload_scene(*scenes_.back());
    if (survivors_) unload_scene(*survivors_);
    // Coroutine frames go before the graveyards: destructors of their locals may still use the
    // owning behaviour, whose memory a graveyard holds.
    for (auto& s : sequences_)
        if (s.handle) s.handle.destroy();
    sequences_.clear();
    graveyard_.clear();
    component_graveyard_.clear();
    modules_.clear();
    // Comes last, so that what the destroy hooks above wrote to the store is part of the
    // checkpoint.
    store_->checkpoint();
}

// ---- frames ----------------------------------------------------------------------------------

void Runtime::set_time_scale(float scale) {
    // Written as a negated comparison so that NaN is refused too. Zero is accepted: delta becomes
    // 0 and game-time waits stand still, while Update hooks and the unscaled clock go on.
    if (!(scale >= 0) || std::isinf(scale)) {
        log_.write("Time scale must be a finite number of at least 0; keeping " +
                   detail::format_float(time_.time_scale));
        return;
    }
    time_.time_scale = scale;
}

// Hooks can rely on this order: Start precedes a behaviour's first Update, scheduled calls and
// sequences run between Update and LateUpdate, and deferred destroys wait until the end-of-frame
// sequences are through. A behaviour first enabled after the start pass gets its Start in the next
// step.
void Runtime::step(float real_seconds) {
    // A NaN, negative or infinite frame time counts as 0; the frame itself still runs.
    if (!(real_seconds > 0) || std::isinf(real_seconds)) real_seconds = 0;
    ++time_.frame;
    log_.set_frame(time_.frame);
    time_.unscaled_delta = real_seconds;
    // The cap applies to game time alone, before scaling. With a maximum_delta of 0.1 and a scale
    // of 0.5, a 0.25 s hitch gives a delta of 0.05, while unscaled_time still gains 0.25.
    time_.delta = std::min(real_seconds, time_.maximum_delta) * time_.time_scale;
    time_.unscaled_time += real_seconds;
    time_.time += time_.delta;

    for (auto& m : modules_)
        m.module->frame_begin();
    // Picks up requests made between steps, or by awake hooks while the previous step was applying
    // its own. It precedes the start pass, so a scene built here gets its Start and first Update
    // in this frame.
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
    // Runs ahead of the scene requests, so objects doomed this frame are torn down before a new
    // scene replaces theirs.
    flush_destroys();
    advance_background_loads();
    // Applies what hooks asked for during the frame, plus background loads that have just become
    // ready. Awake and enable hooks of the new scene run now; its Start hooks wait for the next
    // step().
    apply_scene_requests();
    for (auto& m : modules_)
        m.module->frame_end();
    // No pass is walking objects any more, so the memory of what was destroyed can go. Clearing
    // earlier could leave dangling the pointers that walks such as refresh_tree() hold across
    // hooks.
    graveyard_.clear();
    component_graveyard_.clear();
}

// Runs one hook over the behaviours that were listed when the pass began. Errors are caught per
// behaviour, so one that fails does not keep the rest from running.
void Runtime::run_list(int which) {
    iterating_list_ = which;
    std::vector<Behaviour*>& list = lists_[which];
    // The count is fixed up front: a behaviour that a hook adds lands at n or beyond and waits for
    // the next pass. Access is by index because such an addition may move the storage.
    const std::size_t n = list.size();
    Overlay* overlay = nullptr;
    if (which == kGuiList) overlay = gui_overlay_ ? gui_overlay_ : &null_overlay();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        // A hole left by remove_from_lists() when a hook in this pass switched that behaviour off.
        if (!b) continue;
        try {
            switch (which) {
                case kUpdateList:
                    b->update();
                    break;
                case kLateList:
                    b->late_update();
                    break;
                default:
                    b->on_gui(*overlay);
                    break;
            }
        } catch (const MissingReference& e) {
            report_missing(b, kListHookName[which], e);
        } catch (const std::exception& e) {
            report_error(b, kListHookName[which], e.what());
        }
    }
    iterating_list_ = -1;
    // Closes the holes while keeping the order: [A, null, C] becomes [A, C], and C's list_slot_
    // goes from 2 to 1.
    if (list_holes_[which]) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i]) continue;
            list[i]->list_slot_[which] = static_cast<std::int32_t>(out);
            list[out++] = list[i];
        }
        list.resize(out);
        list_holes_[which] = false;
    }
}

void Runtime::run_pending_starts() {
    // Starts may enable further behaviours; they join this same pass.
    for (std::size_t i = 0; i < pending_starts_.size(); ++i) {
        Behaviour* b = pending_starts_[i].get();
        if (!b) continue;
        // Cleared before the checks, so a behaviour that was disabled while waiting is dropped
        // here and refresh() can queue it again at the next enable.
        b->start_pending_ = false;
        if (b->started_ || !b->active_) continue;
        // Set before the hook runs: if start() switches the behaviour off and on, refresh() sees
        // it as started and lists it instead of queueing a second Start.
        b->started_ = true;
        guard(b, "Start", [b] { b->start(); });
        // start() may have disabled the behaviour; then refresh() lists it when it is enabled
        // again.
        if (b->active_) add_to_lists(*b);
    }
    pending_starts_.clear();
}

// ---- objects ---------------------------------------------------------------------------------

void Runtime::register_object(Object& o) {
    o.runtime_ = this;
    // A non-null table_ marks the object as registered; destroy() and destroy_immediate() ignore
    // an object without one.
    o.table_ = &handles_;
    o.handle_index_ = handles_.add(&o, o.handle_gen_);
}

void Runtime::unregister_object(Object& o) {
    if (o.table_) handles_.remove(o.handle_index_);
    o.table_ = nullptr;
}

// Reuses the most recently freed pool slot or grows the pool. pool_index_ must match the slot,
// because destroy_tree_now() uses it to move the object out. Growth does not move the objects
// themselves, as the pool holds pointers.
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
        active_ = s.get();
        scenes_.push_back(std::move(s));
    }
    return *active_;
}

GameObject& Runtime::create_object(std::string name, Scene* scene) {
    if (!scene) scene = &ensure_scene();
    GameObject& o = create_child(std::move(name), nullptr, scene);
    // In a scene that is still being built the object stays dormant; build_scene() wakes the roots
    // once everything is in place.
    if (scene->loaded_) wake_tree(o);
    return o;
}

// Links a new object without waking it, which is left to the caller. Just a root stores scene_ and
// appears in roots_; a child is reached through its parent, so one of the two links is made, not
// both.
GameObject& Runtime::create_child(std::string name, GameObject* parent, Scene* scene) {
    GameObject& o = new_object(std::move(name));
    if (parent) {
        o.transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&o.transform_);
    } else {
        o.scene_ = scene;
        scene->roots_.push_back(&o);
    }
    return o;
}

// The class, the object and the hooks mask are set before refresh(), which may run awake() and
// uses the mask to enter the behaviour in the lists. On a hidden object the component stays
// dormant until refresh_tree() finds the object shown.
void Runtime::attach(GameObject& o, std::unique_ptr<Component> c, const ClassInfo* cls,
                     std::uint32_t hooks) {
    Component& comp = *c;
    comp.object_ = &o;
    comp.class_info_ = cls;
    register_object(comp);
    if (auto* b = dynamic_cast<Behaviour*>(&comp)) b->hooks_ = hooks;
    o.components_.push_back(std::move(c));
    if (auto* b = dynamic_cast<Behaviour*>(&comp); b && o.shown_) refresh(*b);
}

Component* Runtime::add_component(GameObject& o, const ClassInfo& cls) {
    // A class without a create function cannot be instantiated; the object is left unchanged.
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
    // A root has no parent to ask, so its scene's loaded_ flag takes that place.
    const bool parent_shown = p ? p->object_->shown_ : (s && s->loaded_);
    if (!parent_shown) return;  // nothing below changes visibility
    refresh_tree(o);
}

void Runtime::wake_tree(GameObject& root) {
    refresh_tree(root);
}

// Lists the subtree with parents ahead of their children, an order refresh_tree() depends on.
// Having a separate list also lets hooks change children_ without upsetting the caller's walk.
void Runtime::collect(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (Transform* c : root.transform_.children_)
        collect(*c->object_, out);
}

// Brings the shown flags of the subtree up to date, then lets every behaviour in it catch up:
// awake and enable what became shown, disable (and stop the sequences of) what became hidden.
void Runtime::refresh_tree(GameObject& root) {
    std::vector<GameObject*> tree;
    collect(root, tree);
    // The parent's shown_ is already up to date when a child reads it, since parents come first.
    // The flags of the whole subtree are settled before the first hook runs, so awake() sees its
    // final visibility.
    for (GameObject* o : tree) {
        Transform* p = o->transform_.parent_;
        Scene* s = o->scene();
        const bool parent_shown = p ? p->object_->shown_ : (s && s->loaded_);
        o->shown_ = parent_shown && o->active_self_ && !o->destroyed_;
    }
    for (GameObject* o : tree) {
        // The size is read again on each turn because awake() may add components to the same
        // object.
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(o->components_[i].get());
            if (!b) continue;
            // Hiding an object ends its sequences. Disabling just the behaviour goes through
            // refresh() alone and leaves them running.
            if (!o->shown_ && b->sequences_) stop_sequences(*b);
            refresh(*b);
        }
    }
}

// Compares the wanted state with active_ and fires enable or disable hooks just on a change. A
// hook may therefore toggle its own behaviour and re-enter this method.
void Runtime::refresh(Behaviour& b) {
    GameObject& o = *b.object_;
    // enabled_ plays no part here: a disabled behaviour on a shown object still wakes. The flag
    // goes up before the hook, so a nested refresh() does not wake it twice.
    if (!b.awoken_ && o.shown_ && !b.destroyed_) {
        b.awoken_ = true;
        guard(&b, "Awake", [&b] { b.awake(); });
    }
    // Worked out after awake(), which may itself have disabled, hidden or destroyed the behaviour.
    const bool want = b.enabled_ && o.shown_ && !b.destroyed_ && b.awoken_;
    if (want == b.active_) return;
    b.active_ = want;
    if (want) {
        guard(&b, "OnEnable", [&b] { b.on_enable(); });
        // on_enable() may have switched the behaviour off again; the nested refresh() has then
        // already run the disable path.
        if (!b.active_) return;
        // The first activation goes through the start pass, so frame hooks begin after start().
        // Later activations enter the lists directly.
        if (!b.started_) {
            if (!b.start_pending_) {
                b.start_pending_ = true;
                pending_starts_.push_back(Ref<Behaviour>(&b));
            }
        } else {
            add_to_lists(b);
        }
    } else {
        // Unlisting comes before the hook. If on_disable() enables the behaviour again, the nested
        // refresh() lists it anew; unlisting afterwards would leave it active but without frame
        // hooks.
        remove_from_lists(b);
        guard(&b, "OnDisable", [&b] { b.on_disable(); });
    }
}

void Runtime::add_to_lists(Behaviour& b) {
    for (int k = 0; k < 3; ++k) {
        // A slot of 0 or more means the behaviour is already in that list, which keeps it from
        // being entered twice.
        if (!(b.hooks_ & kListHook[k]) || b.list_slot_[k] >= 0) continue;
        b.list_slot_[k] = static_cast<std::int32_t>(lists_[k].size());
        lists_[k].push_back(&b);
    }
}

void Runtime::remove_from_lists(Behaviour& b) {
    for (int k = 0; k < 3; ++k) {
        if (b.list_slot_[k] < 0) continue;
        // Nulling the entry instead of erasing it keeps the slots of the other behaviours right,
        // and the position of a pass that is walking the list.
        lists_[k][static_cast<std::size_t>(b.list_slot_[k])] = nullptr;
        b.list_slot_[k] = -1;
        list_holes_[k] = true;
    }
    // Compact now unless that list is being walked; its pass compacts when it is done.
    for (int k = 0; k < 3; ++k) {
        if (!list_holes_[k] || k == iterating_list_) continue;
        auto& list = lists_[k];
        std::size_t out = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i]) continue;
            list[i]->list_slot_[k] = static_cast<std::int32_t>(out);
            list[out++] = list[i];
        }
        list.resize(out);
        list_holes_[k] = false;
    }
}

void Runtime::set_enabled(Behaviour& b, bool on) {
    if (b.enabled_ == on) return;
    b.enabled_ = on;
    if (b.object_ && b.table_) refresh(b);
}

// Before attachment there is no runtime to act on, so just the flag is stored; refresh() reads it
// once the behaviour is attached to a shown object.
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

// Returns false and changes nothing if t would become its own ancestor. With keep_world false the
// local values stay as they are, so the world pose follows the new parent.
bool Runtime::set_parent(Transform& t, Transform* parent, bool keep_world) {
    if (parent == t.parent_) return true;
    if (parent && (parent == &t || parent->is_child_of(t))) return false;
    GameObject& o = *t.object_;
    // World values depend on the parent chain, so they are read before the links change. The same
    // goes for the scene, which a child has no record of itself.
    const Vec3 world_pos = t.position();
    const Quat world_rot = t.rotation();
    const Vec3 world_scale = t.lossy_scale();
    Scene* old_scene = o.scene();
    if (t.parent_) {
        auto& sib = t.parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), &t));
    } else if (old_scene) {
        auto& roots = old_scene->roots_;
        roots.erase(std::find(roots.begin(), roots.end(), &o));
    }
    t.parent_ = parent;
    if (parent) {
        parent->children_.push_back(&t);
        o.scene_ = nullptr;
    } else {
        // A child that becomes a root stays in the scene it was reached through, or joins the
        // active scene if there was none.
        o.scene_ = old_scene ? old_scene : active_;
        if (o.scene_) o.scene_->roots_.push_back(&o);
    }
    t.mark_dirty();
    if (keep_world) {
        // Local scale is world scale divided by the parent's: 2 under a parent of 4 becomes 0.5.
        // An axis on which the parent's scale is 0 gets 0 instead of an infinite value.
        Vec3 ps = parent ? parent->lossy_scale() : Vec3(1);
        auto safe_div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        t.set_local_scale({safe_div(world_scale.x, ps.x), safe_div(world_scale.y, ps.y),
                           safe_div(world_scale.z, ps.z)});
        t.set_position(world_pos);
        t.set_rotation(world_rot);
    }
    // The new parent may be hidden where the old one was shown, or the reverse, so the hooks have
    // to catch up.
    refresh_tree(o);
    return true;
}

// Marks the subtree and leaves the teardown to flush_destroys(). Until then its behaviours stay in
// the frame lists, and run_list() does not look at destroyed_, so their hooks later in the same
// frame can still run.
void Runtime::destroy(GameObject& o) {
    if (o.destroyed_ || !o.table_) return;
    // Take the Ref before raising the flags: a Ref to a doomed object reads empty.
    destroy_objects_.push_back(Ref<GameObject>(&o));
    // Everything below goes with it, so it all reads as doomed from now on.
    std::vector<GameObject*> tree;
    collect(o, tree);
    for (GameObject* g : tree) {
        g->destroyed_ = true;
        for (auto& c : g->components_)
            c->destroyed_ = true;
    }
}

void Runtime::destroy(Component& c) {
    if (c.destroyed_ || !c.table_) return;
    destroy_components_.push_back(Ref<Component>(&c));
    c.destroyed_ = true;
}

// Tears the object down before returning, even if destroy() has already queued it; the queued Ref
// then finds nothing.
void Runtime::destroy_immediate(GameObject& o) {
    if (!o.table_) return;
    destroy_tree_now(o);
}

void Runtime::flush_destroys() {
    // Destroy hooks may destroy more; keep going until nothing is pending.
    while (!destroy_objects_.empty() || !destroy_components_.empty()) {
        // The list is moved out before the loop, since a destroy hook may push to
        // destroy_components_ and invalidate the iteration.
        auto comps = std::move(destroy_components_);
        destroy_components_.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) destroy_component_now(*c);
        // If a parent and its child were both queued, parent first, the child goes down with the
        // parent and its own Ref then reads null, so it is not torn down twice.
        auto objs = std::move(destroy_objects_);
        destroy_objects_.clear();
        for (auto& r : objs)
            if (GameObject* o = r.get()) destroy_tree_now(*o);
    }
}

void Runtime::destroy_tree_now(GameObject& root) {
    // Detach first, so that hooks walking the hierarchy no longer find the subtree.
    std::vector<GameObject*> tree;
    collect(root, tree);
    for (GameObject* o : tree)
        o->destroyed_ = true;
    for (GameObject* o : tree)
        o->shown_ = false;
    // Disable hooks for everything, then destroy hooks for everything that woke.
    for (GameObject* o : tree) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(o->components_[i].get());
            if (!b) continue;
            // With destroyed_ set and shown_ false, refresh() can neither wake the behaviour nor
            // keep it active; it runs the disable path if the behaviour was active.
            b->destroyed_ = true;
            if (b->sequences_) stop_sequences(*b);
            refresh(*b);
        }
    }
    for (GameObject* o : tree) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(o->components_[i].get());
            // A behaviour that never woke gets no OnDestroy.
            if (b && b->awoken_) guard(b, "OnDestroy", [b] { b->on_destroy(); });
        }
    }
    // The root leaves its parent or scene at this point, after the hooks have run. find() has been
    // skipping the subtree since shown_ was cleared above.
    Transform& t = root.transform_;
    if (t.parent_) {
        auto& sib = t.parent_->children_;
        auto it = std::find(sib.begin(), sib.end(), &t);
        if (it != sib.end()) sib.erase(it);
        t.parent_ = nullptr;
    } else if (root.scene_) {
        auto& roots = root.scene_->roots_;
        auto it = std::find(roots.begin(), roots.end(), &root);
        if (it != roots.end()) roots.erase(it);
    }
    root.scene_ = nullptr;
    for (GameObject* o : tree) {
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            unregister_object(*c);
        }
        unregister_object(*o);
        const std::uint32_t index = o->pool_index_;
        // The handle is gone and the pool slot can be reused at once, but the object and its
        // components live on in the graveyard, because callers further up the stack may still hold
        // pointers to them.
        graveyard_.push_back(std::move(objects_[index]));
        free_objects_.push_back(index);
    }
}

void Runtime::destroy_component_now(Component& c) {
    GameObject& o = *c.object_;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        b->destroyed_ = true;
        if (b->sequences_) stop_sequences(*b);
        refresh(*b);
        if (b->awoken_) guard(b, "OnDestroy", [b] { b->on_destroy(); });
    }
    unregister_object(c);
    // The search starts after the hooks, which may have changed the component list. The component
    // moves to a graveyard instead of being freed, so references such as c stay valid.
    auto& list = o.components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() != &c) continue;
        component_graveyard_.push_back(std::move(*it));
        list.erase(it);
        break;
    }
}

// ---- messages --------------------------------------------------------------------------------

bool Runtime::call(Object& target, const MethodInfo& m, const Arg& arg) {
    // accept() yields the argument to pass on, or nothing if the method cannot take it; a mismatch
    // is logged and the method is not run.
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
        // Counted before the call, so the result tells how many components have the operation,
        // even if one refuses the argument or fails.
        ++received;
        call(c, *m, arg);
    }
    return received;
}

int Runtime::send_message_upwards(GameObject& o, std::string_view operation, const Arg& arg) {
    int received = 0;
    Ref<GameObject> next(&o);
    while (GameObject* cur = next.get()) {
        // The parent is looked up before the message goes out, since a receiver may move or
        // destroy the current object. A hidden ancestor adds 0, but the climb goes on.
        Transform* p = cur->transform_.parent_;
        next = p ? Ref<GameObject>(p->object_) : Ref<GameObject>();
        received += send_message(*cur, operation, arg);
    }
    return received;
}

// ---- errors at the callback boundary ---------------------------------------------------------

std::string Runtime::who_name(const Object* who) {
    // who may be null: both casts then yield null and the result is "the game".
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
    // Compares addresses, not values, so two fields that refer to the same object are told apart.
    // An element of a list field is named with its index, as in "targets[2]". A Ref that is no
    // bound field, such as a local, gives an empty name.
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
    // The key holds class, operation and field but not the object, so a hundred objects with the
    // same empty field produce one line, naming the first.
    report_once(cls + "." + std::string(operation) + "." + field, line);
}

void Runtime::report_error(const Object* who, std::string_view operation, std::string_view what) {
    std::string cls = "game";
    if (auto* c = dynamic_cast<const Component*>(who)) cls = std::string(c->class_name());
    // The message is part of the key, so a different error from the same hook still gets logged.
    // The "!" keeps these keys apart from those of report_missing().
    report_once(cls + "." + std::string(operation) + "!" + std::string(what),
                "Error in " + cls + "." + std::string(operation) + ": " + std::string(what));
}

void Runtime::report_once(std::string key, std::string line) {
    // A per-frame hook that fails would otherwise fill the log sixty lines a second.
    if (!reported_.insert(std::move(key)).second) return;
    log_.write(line);
}

// ---- scheduled calls -------------------------------------------------------------------------

void Runtime::invoke(Behaviour& b, std::string_view operation, double delay, double repeat) {
    const MethodInfo* m = b.class_info_ ? b.class_info_->method(operation) : nullptr;
    // A scheduled call has no argument to pass, so the operation must take none.
    if (!m || m->param != Arg::Kind::None) {
        log_.write("Trying to invoke " + std::string(b.class_name()) + "." +
                   std::string(operation) + ", which " +
                   (m ? "takes an argument" : "is not a bound operation") + "; nothing scheduled");
        return;
    }
    // Unusable delays become 0, and unusable repeats become 0, which means a single call. A delay
    // of 0 given in an Update hook comes due in the same frame, as run_invokes() follows Update.
    if (!(delay >= 0) || std::isinf(delay)) delay = 0;
    if (!(repeat > 0) || std::isinf(repeat)) repeat = 0;
    Invoke inv{Ref<Behaviour>(&b), m, time_.time + delay, repeat, ++invoke_order_};
    // run_invokes() holds a reference into invokes_ while a method runs, and an insertion could
    // invalidate it, so additions wait in new_invokes_.
    if (running_invokes_) {
        new_invokes_.push_back(std::move(inv));
        return;
    }
    auto later = [](const Invoke& a, const Invoke& b2) {
        return a.due < b2.due || (a.due == b2.due && a.order < b2.order);
    };
    // Sorting by due time lets run_invokes() stop at the first entry that is not yet due. Equal
    // times fall back on order, so such calls run as they were scheduled.
    invokes_.insert(std::upper_bound(invokes_.begin(), invokes_.end(), inv, later), std::move(inv));
}

// An empty operation cancels everything scheduled for b.
void Runtime::cancel_invoke(const Behaviour& b, std::string_view operation) {
    auto match = [&](const Invoke& i) {
        return i.target.get() == &b && (operation.empty() || i.method->name == operation);
    };
    if (running_invokes_) {
        // The pass is walking invokes_; park the cancelled entries instead of erasing them.
        for (auto& i : invokes_)
            if (match(i)) i.target.reset();
    } else {
        invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), match), invokes_.end());
    }
    // The next round of a repeating call already sits here while its method runs, so this is what
    // lets a method cancel its own repetition.
    new_invokes_.erase(std::remove_if(new_invokes_.begin(), new_invokes_.end(), match),
                       new_invokes_.end());
}

bool Runtime::is_invoking(const Behaviour& b, std::string_view operation) const {
    auto match = [&](const Invoke& i) {
        return i.target.get() == &b && (operation.empty() || i.method->name == operation);
    };
    // Calls scheduled during a pass sit in new_invokes_ until it ends, so both lists count.
    return std::any_of(invokes_.begin(), invokes_.end(), match) ||
           std::any_of(new_invokes_.begin(), new_invokes_.end(), match);
}

void Runtime::run_invokes() {
    running_invokes_ = true;
    std::size_t done = 0;
    const double now = time_.time + kClockSlack;
    for (; done < invokes_.size() && invokes_[done].due <= now; ++done) {
        Invoke& inv = invokes_[done];
        Behaviour* b = inv.target.get();
        if (!b) continue;  // destroyed or cancelled
        // The next round is queued before the call, so the method can cancel it. Its due time
        // builds on the old one, not on the clock: with a repeat of 0.5, a call due at 1.0 but run
        // at 1.02 is next due at 1.5. Going through new_invokes_ also limits a repeat to one run
        // per pass, however short its interval.
        if (inv.repeat > 0) {
            Invoke again = inv;
            again.due += inv.repeat;
            again.order = ++invoke_order_;
            new_invokes_.push_back(std::move(again));
        }
        const MethodInfo* m = inv.method;
        guard(b, m->name, [&] { m->call(*b, Arg{}); });
    }
    invokes_.erase(invokes_.begin(), invokes_.begin() + static_cast<std::ptrdiff_t>(done));
    running_invokes_ = false;
    if (!new_invokes_.empty()) {
        auto later = [](const Invoke& a, const Invoke& b2) {
            return a.due < b2.due || (a.due == b2.due && a.order < b2.order);
        };
        for (auto& inv : new_invokes_) {
            if (!inv.target) continue;
            invokes_.insert(std::upper_bound(invokes_.begin(), invokes_.end(), inv, later),
                            std::move(inv));
        }
        new_invokes_.clear();
    }
}

// ---- timed sequences -------------------------------------------------------------------------

void Runtime::arm_wait(Sequence::promise_type& p, WaitKind kind, double seconds) {
    p.wait = kind;
    // Cleared on each arming, so an Until wait has to store its condition after this call.
    p.condition = nullptr;
    p.condition_state = nullptr;
    if (!(seconds >= 0) || std::isinf(seconds)) seconds = 0;
    switch (kind) {
        case WaitKind::GameTime:
            // Armed at 2.0 for 3 s, the wait ends at 5.0, and the sequence resumes in the first
            // frame whose clock comes within kClockSlack of that.
            p.until = time_.time + seconds;
            break;
        case WaitKind::RealTime:
            p.until = time_.unscaled_time + seconds;
            break;
        default:
            p.until = 0;
            break;
    }
    // Every wait lasts into a later frame, except end-of-frame, which is this frame's unless
    // the end-of-frame pass itself is running.
    p.frame = time_.frame + 1;
    // Asked for during Update of frame 7, an end-of-frame wait ends in frame 7; asked for during
    // the end-of-frame pass, it ends in frame 8.
    if (kind == WaitKind::EndOfFrame && !in_end_of_frame_) p.frame = time_.frame;
}

// Takes over the coroutine and resumes it once before returning, so the returned handle may name a
// sequence that has already finished. A disabled behaviour may start one; a hidden or destroyed
// one may not, and the coroutine is then freed at once.
SequenceHandle Runtime::start_sequence(Behaviour& b, Sequence seq, std::string_view name) {
    Sequence::Handle h = seq.release();
    if (!h) return {};
    if (!b.object_ || !b.object_->shown_ || b.destroyed_) {
        h.destroy();
        log_.write("Sequence \"" + std::string(name) + "\" of " + std::string(b.class_name()) +
                   " not started: \"" + (b.object_ ? b.object_->name() : std::string("?")) +
                   "\" is not shown");
        return {};
    }
    h.promise().runtime = this;
    const std::uint32_t id = next_sequence_id_++;
    sequences_.push_back(SequenceSlot{h, &b, id, false, false, std::string(name)});
    ++b.sequences_;
    resume_slot(sequences_.size() - 1);
    return SequenceHandle{id};
}

void Runtime::resume_slot(std::size_t i) {
    sequences_[i].running = true;
    // Counts nested resumes. resume_sequences() compacts the slots when this is 0, so index i
    // keeps naming this slot even if the body starts or stops other sequences.
    ++resuming_;
    Sequence::Handle h = sequences_[i].handle;
    h.resume();
    --resuming_;
    // The vector may have grown while the sequence ran; index i is still this slot.
    SequenceSlot& s = sequences_[i];
    s.running = false;
    if (h.done() || s.stop) finish_slot(i);
}

void Runtime::finish_slot(std::size_t i) {
    SequenceSlot& s = sequences_[i];
    if (!s.handle) return;
    Sequence::Handle h = s.handle;
    // Emptied before other code runs, so that whatever the error report or the destructors of the
    // locals reach sees this slot as finished.
    s.handle = {};
    // Rethrowing the stored exception inside guard() reports it under the sequence's name, in the
    // same way as one from a hook.
    if (h.promise().error) {
        std::exception_ptr err = h.promise().error;
        const std::string op = s.name;
        guard(s.owner, op, [&] { std::rethrow_exception(err); });
    }
    // The owner outlives its sequences: destroying it stops them before its memory goes.
    if (s.owner->sequences_) --s.owner->sequences_;
    sequence_holes_ = true;
    // Destroying comes last: destructors of the locals may start sequences and reallocate
    // sequences_, after which s would dangle.
    h.destroy();
}

void Runtime::stop_sequence(SequenceHandle handle) {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        SequenceSlot& s = sequences_[i];
        if (s.id != handle.id || !s.handle) continue;
        // A coroutine must not be destroyed while it executes, and the caller may be that very
        // sequence. It is flagged instead, and resume_slot() finishes it when it next suspends.
        if (s.running) {
            s.stop = true;
        } else {
            finish_slot(i);
        }
        return;
    }
}

void Runtime::stop_sequences(const Behaviour& b) {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        SequenceSlot& s = sequences_[i];
        if (s.owner != &b || !s.handle) continue;
        if (s.running) {
            s.stop = true;
        } else {
            // Destroying the frame runs its locals' destructors; they see the owner intact.
            Sequence::Handle h = s.handle;
            s.handle = {};
            sequence_holes_ = true;
            // The count has to match the live slots, because refresh_tree() and the destroy paths
            // call this method just when it is not 0.
            if (b.sequences_) --const_cast<Behaviour&>(b).sequences_;
            h.destroy();
        }
    }
}

std::size_t Runtime::running_sequences() const {
    std::size_t n = 0;
    for (const auto& s : sequences_)
        if (s.handle) ++n;
    return n;
}

void Runtime::resume_sequences(bool end_of_frame) {
    // arm_wait() reads this to decide whether an end-of-frame wait belongs to this frame or the
    // next.
    in_end_of_frame_ = end_of_frame;
    const std::uint64_t frame = time_.frame;
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        if (!sequences_[i].handle || sequences_[i].running) continue;
        Sequence::promise_type& p = sequences_[i].handle.promise();
        // Holds back a sequence that armed its wait during this frame, so a wait of 0 s still
        // lasts until the next one. It also covers sequences started during this pass, which the
        // loop reaches because it reads the size again.
        if (p.frame > frame) continue;
        bool due = false;
        switch (p.wait) {
            case WaitKind::GameTime:
                due = !end_of_frame && time_.time + kClockSlack >= p.until;
                break;
            case WaitKind::RealTime:
                due = !end_of_frame && time_.unscaled_time + kClockSlack >= p.until;
                break;
            case WaitKind::NextFrame:
                due = !end_of_frame;
                break;
            case WaitKind::EndOfFrame:
                due = end_of_frame;
                break;
            case WaitKind::Until: {
                if (end_of_frame) break;
                Behaviour* owner = sequences_[i].owner;
                bool ok = false;
                // The condition is polled once per frame, outside the end-of-frame pass. If it
                // throws, ok stays false and the sequence goes on waiting.
                guard(owner, sequences_[i].name, [&] { ok = p.condition(p.condition_state); });
                due = ok;
                break;
            }
            case WaitKind::None:
                due = !end_of_frame;
                break;
        }
        if (due) resume_slot(i);
    }
    in_end_of_frame_ = false;
    if (sequence_holes_ && resuming_ == 0) compact_sequences();
}

void Runtime::compact_sequences() {
    sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                    [](const SequenceSlot& s) { return !s.handle; }),
                     sequences_.end());
    sequence_holes_ = false;
}

// ---- scenes ----------------------------------------------------------------------------------

bool Runtime::scene_known(std::string_view name) const {
    return library_ && library_->build_index(name).has_value();
}

bool Runtime::load_scene(std::string_view name, LoadMode mode) {
    if (!scene_known(name)) {
        log_.write("Scene \"" + std::string(name) +
                   "\" couldn't be loaded because it is not in the build list");
        return false;
    }
    // True means queued, not loaded: the caller's scene stays in place until
    // apply_scene_requests() runs.
    requests_.push_back(SceneRequest{std::string(name), mode, nullptr});
    return true;
}

bool Runtime::load_scene(int build_index, LoadMode mode) {
    const std::string* name = library_ ? library_->scene_at(build_index) : nullptr;
    if (!name) {
        log_.write("Scene with build index " + std::to_string(build_index) +
                   " couldn't be loaded because it is not in the build list");
        return false;
    }
    requests_.push_back(SceneRequest{*name, mode, nullptr});
    return true;
}

std::shared_ptr<AsyncLoad> Runtime::load_scene_async(std::string_view name, LoadMode mode) {
    if (!scene_known(name)) {
        log_.write("Scene \"" + std::string(name) +
                   "\" couldn't be loaded because it is not in the build list");
        return nullptr;
    }
    auto op = std::make_shared<AsyncLoad>();
    op->scene_ = std::string(name);
    op->mode_ = mode;
    // The caller shares op and can watch it. Once the load is queued the request holds it as well,
    // and apply_scene_requests() marks it done after the build.
    background_.push_back(op);
    return op;
}

void Runtime::advance_background_loads() {
    // Progress climbs to 0.9 and stops there; with 2 background frames it gains 0.45 per frame.
    // The jump to 1 comes once the scene is built.
    const float step = 0.9f / static_cast<float>(background_load_frames_);
    for (auto& op : background_) {
        if (op->queued_) continue;
        op->progress_ = std::min(0.9f, op->progress_ + step);
        // While allow_ is false the load stays at 0.9 and is looked at again in the next frame.
        if (op->progress_ >= 0.9f && op->allow_) {
            op->queued_ = true;
            requests_.push_back(SceneRequest{op->scene_, op->mode_, op});
        }
    }
    background_.erase(std::remove_if(background_.begin(), background_.end(),
                                     [](const auto& op) { return op->queued_; }),
                      background_.end());
}

void Runtime::apply_scene_requests() {
    if (requests_.empty()) return;
    // Moved out first, since awake hooks run by build_scene() may request further scenes; those
    // wait for the next call.
    std::vector<SceneRequest> reqs = std::move(requests_);
    requests_.clear();
    // The last replacing request wins; only the additive requests made after it follow it.
    std::size_t first = 0;
    for (std::size_t i = 0; i < reqs.size(); ++i)
        if (reqs[i].mode == LoadMode::Single) first = i;
    for (std::size_t i = first; i < reqs.size(); ++i) {
        if (build_scene(reqs[i].name, reqs[i].mode) && reqs[i].async) {
            reqs[i].async->progress_ = 1;
            reqs[i].async->done_ = true;
        }
    }
    // A good moment to fold the save's write-ahead log back: the frame is a load anyway.
    store_->checkpoint();
}

void Runtime::unload_scene(Scene& s) {
    // Cleared first, so that an object which a destroy hook creates in this scene is not woken.
    // The loop below then removes that object too.
    s.loaded_ = false;
    while (!s.roots_.empty())
        destroy_tree_now(*s.roots_.back());
    if (&s == survivors_.get()) {
        survivors_.reset();
        return;
    }
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
        if (it->get() != &s) continue;
        if (active_ == &s) active_ = nullptr;
        scenes_.erase(it);
        break;
    }
    // When the active scene goes, the one loaded first among those left takes its place.
    if (!active_ && !scenes_.empty()) active_ = scenes_.front().get();
}

bool Runtime::build_scene(const std::string& name, LoadMode mode) {
    // The old scenes are gone before the new one is built, so a replacing load that fails does not
    // bring them back.
    if (mode == LoadMode::Single) {
        while (!scenes_.empty())
            unload_scene(*scenes_.front());
    }
    auto scene = std::make_unique<Scene>();
    scene->name_ = name;
    scene->build_index_ = library_->build_index(name).value_or(-1);
    Scene& s = *scene;
    scenes_.push_back(std::move(scene));
    if (mode == LoadMode::Single || !active_) active_ = &s;
    std::vector<SceneProblem> problems;
    const bool built = library_->build(*this, name, s, problems);
    for (const SceneProblem& p : problems)
        log_.write(p.to_string());
    if (!built) {
        unload_scene(s);
        return false;
    }
    // From here on objects may show. Roots wake one after another, and find() skips hidden
    // objects, so an awake hook cannot find roots whose turn is still to come.
    s.loaded_ = true;
    // Roots may be added while waking (a root's awake creating an object); walk by index.
    std::vector<GameObject*> roots = s.roots_;
    for (GameObject* r : roots)
        if (!r->destroyed_) wake_tree(*r);
    return true;
}

// Builds the scene just to collect its problems. It is not entered in scenes_ and loaded_ is not
// set here, so waking is left out. A library must be present. Clearing the graveyard also frees
// objects torn down earlier in the frame, so this belongs between frames.
void Runtime::check_scene(std::string_view name, std::vector<SceneProblem>& problems) {
    auto scene = std::make_unique<Scene>();
    scene->name_ = std::string(name);
    library_->build(*this, name, *scene, problems);
    unload_scene(*scene);
    graveyard_.clear();
}

// Does the same for a prefab, placed in a throwaway scene; the same conditions hold.
void Runtime::check_prefab(std::string_view name, std::vector<SceneProblem>& problems) {
    auto scene = std::make_unique<Scene>();
    scene->name_ = "prefab " + std::string(name);
    library_->instantiate(*this, name, nullptr, scene.get(), problems);
    unload_scene(*scene);
    graveyard_.clear();
}

std::vector<Scene*> Runtime::loaded_scenes() const {
    std::vector<Scene*> out;
    if (survivors_) out.push_back(survivors_.get());
    for (const auto& s : scenes_)
        out.push_back(s.get());
    return out;
}

Scene* Runtime::find_scene(std::string_view name) const {
    // Survivors are checked first; among scenes of equal name, the one loaded first wins.
    if (survivors_ && survivors_->name_ == name) return survivors_.get();
    for (const auto& s : scenes_)
        if (s->name_ == name) return s.get();
    return nullptr;
}

// Created on first use and kept outside scenes_, which is why build_scene() does not unload it
// with the others.
Scene& Runtime::survivors() {
    if (!survivors_) {
        survivors_ = std::make_unique<Scene>();
        survivors_->name_ = "persistent";
        survivors_->loaded_ = true;
        survivors_->survivors_ = true;
    }
    return *survivors_;
}

// Moves the root of the tree that o belongs to, so its ancestors and their other children are kept
// as well. A second call does nothing.
void Runtime::keep_across_loads(GameObject& o) {
    GameObject& root = o.transform_.root().game_object();
    Scene* from = root.scene_;
    Scene& to = survivors();
    if (from == &to) return;
    if (from) {
        auto& roots = from->roots_;
        auto it = std::find(roots.begin(), roots.end(), &root);
        if (it != roots.end()) roots.erase(it);
    }
    root.scene_ = &to;
    to.roots_.push_back(&root);
}

// A plain name matches at any depth, whereas a path starts at a root: "Level/Door/Handle" looks
// for "Door/Handle" below roots named "Level". Hidden objects are not returned either way.
GameObject* Runtime::find(std::string_view name_or_path) const {
    const auto slash = name_or_path.find('/');
    GameObject* found = nullptr;
    if (slash == std::string_view::npos) {
        for_each_object([&](GameObject& o) {
            if (!found && o.shown_ && o.name_ == name_or_path) found = &o;
        });
        return found;
    }
    const std::string_view head = name_or_path.substr(0, slash);
    const std::string_view rest = name_or_path.substr(slash + 1);
    auto in = [&](const Scene& s) {
        for (GameObject* r : s.roots_) {
            if (found || r->name_ != head) continue;
            Transform* t = r->transform_.find(rest);
            if (t && t->object_->shown_) found = t->object_;
        }
    };
    if (survivors_) in(*survivors_);
    for (const auto& s : scenes_)
        in(*s);
    return found;
}

GameObject* Runtime::find_with_tag(std::string_view tag) const {
    GameObject* found = nullptr;
    for_each_object([&](GameObject& o) {
        if (!found && o.shown_ && o.tag_ == tag) found = &o;
    });
    return found;
}

std::vector<GameObject*> Runtime::find_all_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for_each_object([&](GameObject& o) {
        if (o.shown_ && o.tag_ == tag) out.push_back(&o);
    });
    return out;
}

GameObject* Runtime::instantiate(std::string_view prefab, Vec3 position, Quat rotation,
                                 Transform* parent) {
    if (!library_) {
        log_.write("Cannot instantiate \"" + std::string(prefab) + "\": no scene library");
        return nullptr;
    }
    Scene* scene = parent ? parent->game_object().scene() : &ensure_scene();
    std::vector<SceneProblem> problems;
    GameObject* o = library_->instantiate(*this, prefab, parent ? &parent->game_object() : nullptr,
                                          scene, problems);
    for (const SceneProblem& p : problems)
        log_.write(p.to_string());
    if (!o) return nullptr;
    // Placed before waking, so that awake and enable hooks see the requested position and
    // rotation. Under a hidden parent the hooks wait until the object is shown.
    o->transform_.set_position(position);
    o->transform_.set_rotation(rotation);
    wake_tree(*o);
    return o;
}

}  // namespace sortie
