#pragma once
// One running game: the object pool, the lifecycle, time, timed work, scenes and messages.
//
// One frame, in this order:
//   pending scene loads -> pending start()s -> modules' physics step (trigger hooks) ->
//   update() -> due scheduled calls, then due timed sequences -> late_update() ->
//   modules' late pass (mesh rebuilds) -> on_gui() -> end-of-frame sequences ->
//   deferred destroys -> background loads advance -> scene loads requested in this frame.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/class_wide.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/sequence.h"
#include "platform/core/store.h"

namespace sortie {

class SceneLibrary;
class PlanBuild;
struct SceneProblem;

struct Time {
    float time_scale = 1;
    float delta = 0;           // game seconds of this frame (real x scale, real capped)
    float unscaled_delta = 0;  // real seconds of this frame
    double time = 0;           // game clock
    double unscaled_time = 0;  // real clock
    std::uint64_t frame = 0;
    float maximum_delta = 1.0f / 3.0f;  // a long hitch never moves the game clock further
};

enum class LoadMode { Single, Additive };

// A background load. Progress rises over a number of frames, holds at 0.9 while activation is
// not allowed, and the scene is applied at the end of the frame in which it is allowed.
class AsyncLoad {
public:
    float progress() const { return progress_; }
    bool done() const { return done_; }
    bool activation_allowed() const { return allow_; }
    void allow_activation(bool on) { allow_ = on; }
    const std::string& scene() const { return scene_; }

private:
    friend class Runtime;
    std::string scene_;
    LoadMode mode_ = LoadMode::Single;
    float progress_ = 0;
    bool allow_ = true;
    bool done_ = false;
    bool queued_ = false;
};

// Runtime services beyond the core (physics, UI, audio ...) plug in as modules.
class Module {
public:
    virtual ~Module() = default;
    virtual void frame_begin() {}
    virtual void physics_step() {}
    virtual void late_pass() {}
    virtual void gui_begin() {}
    virtual void frame_end() {}

protected:
    explicit Module(Runtime& rt) : runtime_(rt) {}
    Runtime& runtime() const { return runtime_; }

private:
    Runtime& runtime_;
};

struct RuntimeOptions {
    const TypeRegistry* types = nullptr;   // required
    const SceneLibrary* scenes = nullptr;  // optional: code-built games need none
    std::unique_ptr<Store> store;          // default: an empty in-memory store
    std::uint64_t seed = 1;
    int background_load_frames = 30;  // frames a background load takes to reach 0.9
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // ---- frames and time ----------------------------------------------------------------
    // Runs one frame that took `real_seconds` of real time (negative or NaN counts as 0).
    void step(float real_seconds);
    const Time& time() const { return time_; }
    void set_time_scale(float scale);

    // What on_gui() hooks draw on: the module that shows an overlay (the device) lends its own
    // for as long as it lives; without one the hooks draw on an overlay nobody sees.
    void set_gui_overlay(Overlay* overlay) { gui_overlay_ = overlay; }

    Log& log() { return log_; }
    Store& store() { return *store_; }
    Random& random() { return random_; }
    const TypeRegistry& types() const { return types_; }
    const SceneLibrary* library() const { return library_; }

    // ---- objects ---------------------------------------------------------------------------
    // A new root object in `scene` (default: the active scene, created if none is loaded).
    GameObject& create_object(std::string name, Scene* scene = nullptr);
    template <class T>
    T& add_component(GameObject& o) {
        auto* t = new T();
        attach(o, std::unique_ptr<Component>(t), class_of<T>(), hook_bits<T>());
        return *t;
    }
    Component* add_component(GameObject& o, const ClassInfo& cls);
    // Deferred to the end of the frame; the object and its descendants go with their hooks.
    void destroy(GameObject& o);
    void destroy(Component& c);
    // At once (hooks run now); the memory is kept until the frame ends, so a caller still on
    // the stack is safe.
    void destroy_immediate(GameObject& o);
    void set_active(GameObject& o, bool on);
    void set_enabled(Behaviour& b, bool on);
    bool set_parent(Transform& t, Transform* parent, bool keep_world);

    // Instantiates a prefab of the scene library, shown at once unless the prefab's root is
    // inactive. Returns nullptr (logged) for an unknown prefab.
    GameObject* instantiate(std::string_view prefab, Vec3 position, Quat rotation,
                            Transform* parent = nullptr);

    // ---- scenes ----------------------------------------------------------------------------
    // Requests are applied at the end of the frame (or at the start of the next one when made
    // between frames). Unknown names and indices are logged and change nothing.
    bool load_scene(std::string_view name, LoadMode mode = LoadMode::Single);
    bool load_scene(int build_index, LoadMode mode = LoadMode::Single);
    // Applies pending requests now rather than at the frame's edge: the application's launch,
    // which loads its first scene before the first frame.
    void apply_scene_requests_now() {
        apply_scene_requests();
        if (room_wanted_) make_room_ahead();
    }
    std::shared_ptr<AsyncLoad> load_scene_async(std::string_view name,
                                                LoadMode mode = LoadMode::Single);
    // Loaded scenes in load order; the survivors' scene (if any) comes first.
    std::vector<Scene*> loaded_scenes() const;
    Scene* active_scene() const { return active_; }
    Scene* find_scene(std::string_view name) const;
    // How many scenes this runtime has built (a measure can tell a loading frame by it).
    std::uint64_t scenes_built() const { return scenes_built_; }
    // Builds the scene ahead of a load the game expects to make: a bounded number of its plan's
    // steps at the end of each frame that loads nothing, into a scene that nothing finds, shows,
    // wakes or walks. A load of that name takes the staged build (finished first if need be)
    // and wakes it as it would wake a fresh one. Staged builds no load took wait for a later
    // load; beyond kStagedScenes the least lately hinted is let go, a slice a frame, without a
    // hook. False when nothing is staged: a name not in the build list, or a scene without a
    // clean plan yet (its load builds it whole, so that a scene with problems reports them at
    // every load). A second hint for a staged scene is one.
    bool build_ahead(std::string_view name);
    bool build_ahead(int build_index);
    // Makes ready, in this frame, what building the scene ahead will need, for a hint that
    // comes in frames that must not touch the heap (a mission's outcome panels): the staged
    // build's own lists, and at the end of the frame room in the pool and the runtime's tables
    // for everything the build makes. Meant for a frame that may allocate, a load's; what a
    // hint does not take by the next load goes then. Ignored for what build_ahead would refuse
    // and for a scene already staged or made ready.
    void prepare_ahead(std::string_view name);
    // Frames in which a staged build advanced or was let go (a measure tells those frames by it).
    std::uint64_t ahead_frames() const { return ahead_frames_; }
    // Plan steps a frame gives to building ahead, staged builds kept, objects (with their
    // components counted) a frame lets go of, and how many may wait. See runtime_scenes.cpp.
    static constexpr std::size_t kAheadSteps = 400;
    static constexpr std::size_t kStagedScenes = 8;
    static constexpr std::size_t kReleaseUnits = 1024;
    static constexpr std::size_t kReleaseBacklog = 8192;
    // Objects and components the runtime's tables hold before they first grow.
    static constexpr std::size_t kTableRoom = std::size_t{1} << 15;
    // Moves the object's root into the scene that no load replaces.
    void keep_across_loads(GameObject& o);

    // The first shown object with this name (or "a/b" path), searching scenes in load order.
    GameObject* find(std::string_view name_or_path) const;
    GameObject* find_with_tag(std::string_view tag) const;
    std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
    // Every object of every loaded scene, depth first, in load order.
    template <class F>
    void for_each_object(F&& f) const {
        // Without building the scene list: finds may run every frame and must not allocate.
        if (survivors_)
            for (GameObject* r : survivors_->roots())
                visit(*r, f);
        for (const auto& s : scenes_)
            for (GameObject* r : s->roots())
                visit(*r, f);
    }
    // The first component of type T (or derived from it) in the order for_each_object walks,
    // on a shown object unless hidden ones are asked for; then the object's first such component.
    template <class T>
    T* find_first(bool include_hidden = false) const {
        // Few candidates (the usual case: a manager, the player) are placed in that order one by
        // one; many are found faster by the walk itself.
        if (candidates_within<T>(kFewCandidates)) {
            Component* best = nullptr;
            each_candidate<T>([&](Component* c) {
                if (findable(*c, include_hidden) && (!best || walks_before(*c, *best))) best = c;
            });
            return best ? best->as<T>() : nullptr;
        }
        T* found = nullptr;
        for_each_object([&](GameObject& o) {
            if (found || (!include_hidden && !o.active_in_hierarchy())) return;
            found = o.get_component<T>();
        });
        return found;
    }
    template <class T>
    std::vector<T*> find_all(bool include_hidden = false) const {
        std::vector<T*> out;
        if (candidates_within<T>(kFewCandidates)) {
            Component* found[kFewCandidates];
            std::size_t n = 0;
            each_candidate<T>([&](Component* c) {
                if (findable(*c, include_hidden)) found[n++] = c;
            });
            std::sort(found, found + n,
                      [this](Component* a, Component* b) { return walks_before(*a, *b); });
            out.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                out.push_back(found[i]->as<T>());
            return out;
        }
        for_each_object([&](GameObject& o) {
            if (!include_hidden && !o.active_in_hierarchy()) return;
            for (T* t : o.get_components<T>())
                out.push_back(t);
        });
        return out;
    }

    // ---- messages and calls ----------------------------------------------------------------
    // Calls the operation on every behaviour of the object that binds it (no receiver is fine).
    // Returns how many received it. Hidden objects receive nothing.
    int send_message(GameObject& o, std::string_view operation, const Arg& arg = {});
    int send_message_upwards(GameObject& o, std::string_view operation, const Arg& arg = {});
    // Calls a bound operation through the callback boundary. False when it is refused (wrong
    // argument) or failed.
    bool call(Object& target, const MethodInfo& m, const Arg& arg);

    // Runs `f` as a callback of `who`'s `operation`: a missing reference or any other error
    // stops it there, is logged once, and the caller goes on. Returns false when it stopped.
    template <class F>
    bool guard(const Object* who, std::string_view operation, F&& f) {
        try {
            f();
            return true;
        } catch (const MissingReference& e) {
            report_missing(who, operation, e);
        } catch (const std::exception& e) {
            report_error(who, operation, e.what());
        }
        return false;
    }

    // ---- timed work ------------------------------------------------------------------------
    void invoke(Behaviour& b, std::string_view operation, double delay, double repeat = 0);
    void cancel_invoke(const Behaviour& b, std::string_view operation = {});
    bool is_invoking(const Behaviour& b, std::string_view operation = {}) const;
    SequenceHandle start_sequence(Behaviour& b, Sequence seq, std::string_view name);
    void stop_sequence(SequenceHandle h);
    void stop_sequences(const Behaviour& b);
    std::size_t running_sequences() const;
    // Whether that sequence is still under way (false once it finished or was stopped).
    bool sequence_running(SequenceHandle h) const;
    std::size_t pending_invokes() const { return invokes_.size() + new_invokes_.size(); }

    // ---- modules ---------------------------------------------------------------------------
    template <class M, class... A>
    M& add_module(A&&... args) {
        auto m = std::make_unique<M>(*this, std::forward<A>(args)...);
        M& ref = *m;
        modules_.push_back(ModuleSlot{&module_key<M>, std::move(m)});
        return ref;
    }
    template <class M>
    M* module() const {
        for (const auto& s : modules_)
            if (s.key == &module_key<M>) return static_cast<M*>(s.module.get());
        return nullptr;
    }

    // Calls f(Transform&) for every watched transform that moved since the last call (see
    // Transform::watch_id), once each, and forgets them. Moves made by f are taken as well.
    template <class F>
    void take_moved(F&& f) {
        for (std::size_t i = 0; i < moved_.size(); ++i) {
            Transform* t = moved_[i];
            t->listed_ = false;
            f(*t);
        }
        moved_.clear();
    }
    // Takes back t's listing when it is the last one made: for the module that has just taken up
    // t's move itself, so that the next take_moved does not take it up again. Returns whether
    // it did; a listing made before others stays (they may be moves t's listing stands for).
    bool forget_moved(Transform& t) {
        if (moved_.empty() || moved_.back() != &t) return false;
        moved_.pop_back();
        t.listed_ = false;
        return true;
    }

    // How many changes of layout-watched transforms there were (see Transform::layout_watched).
    std::uint64_t layout_moves() const { return layout_moves_; }

    // Used by the sequence awaiters.
    void arm_wait(Sequence::promise_type& p, WaitKind kind, double seconds);

    // Validation: builds the scene or prefab without waking anything, then drops it; no game
    // code runs.
    void check_scene(std::string_view name, std::vector<SceneProblem>& problems);
    void check_prefab(std::string_view name, std::vector<SceneProblem>& problems);

    // Builds scene content (the scene loader, tests). The object is not woken: call wake_tree()
    // on the finished subtree, so that no hook sees it half built. A builder that knows how many
    // children and components the object will get passes them, so that its lists are made once
    // rather than grown one step at a time.
    GameObject& create_child(std::string name, GameObject* parent, Scene* scene,
                             std::size_t children = 0, std::size_t components = 0);
    void wake_tree(GameObject& root);
    void unload_scene(Scene& s);

private:
    struct Invoke {
        Ref<Behaviour> target;
        const MethodInfo* method;
        double due;
        double repeat;
        std::uint64_t order;
    };
    struct SequenceSlot {
        Sequence::Handle handle;
        Behaviour* owner;
        std::uint32_t id;
        bool running;
        bool stop;
        std::string name;
    };
    struct SceneRequest {
        std::string name;
        LoadMode mode;
        std::shared_ptr<AsyncLoad> async;
    };
    // A scene built ahead: detached (in no list of scenes, not loaded), its components listed
    // nowhere until a load takes it. Once let go, `released` counts the objects gone so far.
    struct StagedScene {
        std::string name;
        std::unique_ptr<Scene> scene;
        std::unique_ptr<PlanBuild> build;
        std::size_t released = 0;
    };
    // A module is known by the address of a variable of its own: components look their module up
    // as they are enabled, thousands of times in a load, and comparing type_info may compare
    // the type names.
    template <class M>
    static constexpr char module_key = 0;
    struct ModuleSlot {
        const void* key;
        std::unique_ptr<Module> module;
    };

    // Live components by bound class: finds by type look at the components of the classes that
    // are a T instead of walking every scene. Classes the registry does not know (and any
    // beyond the table) share the last list and are asked one by one.
    // The registry's class for T, remembered once found (the registry only grows).
    template <class T>
    const ClassInfo* class_of() {
        const std::uint32_t kind = detail::cast_kind<T>();
        if (kind < classes_by_kind_.size() && classes_by_kind_[kind]) return classes_by_kind_[kind];
        const ClassInfo* cls = types_.find<T>();
        if (cls && kind < detail::CastTable::kKinds) {
            if (classes_by_kind_.size() <= kind) classes_by_kind_.resize(kind + 1, nullptr);
            classes_by_kind_[kind] = cls;
        }
        return cls;
    }
    static constexpr std::size_t kFewCandidates = 24;
    static constexpr std::uint32_t kLivePlaces = 4096;
    std::uint32_t live_place(const ClassInfo* cls) const;
    void list_live(Component& c);
    void unlist_live(Component& c);
    // The components of one class, in no order. A component that goes leaves a hole rather than
    // moving the last one into its place: a scene that unloads lets go of all of its components
    // without reaching into any other. Holes go when the list empties or is half holes.
    struct LiveList {
        std::vector<Component*> members;
        std::size_t holes = 0;
        std::size_t live() const { return members.size() - holes; }
        Component* any() const {
            for (Component* c : members)
                if (c) return c;
            return nullptr;
        }
    };
    // Whether the components that may be a T number at most `n`.
    template <class T>
    bool candidates_within(std::size_t n) const {
        std::size_t total = 0;
        for (std::uint32_t place : occupied_) {
            const LiveList& list = live_[place];
            if (place != kLivePlaces && !list.any()->as<T>()) continue;
            total += list.live();
            if (total > n) return false;
        }
        return true;
    }
    template <class T, class F>
    void each_candidate(F&& f) const {
        for (std::uint32_t place : occupied_) {
            const LiveList& list = live_[place];
            if (place == kLivePlaces) {
                for (Component* c : list.members)
                    if (c && c->as<T>()) f(c);
            } else if (list.any()->as<T>()) {
                for (Component* c : list.members)
                    if (c) f(c);
            }
        }
    }
    // What for_each_object would offer a find: not destroyed, in a loaded scene, not in a
    // subtree on its way out, and shown unless hidden ones count.
    bool findable(const Component& c, bool include_hidden) const;
    // Whether a comes before b in the walk of for_each_object (then in its object's list).
    bool walks_before(const Component& a, const Component& b) const;
    bool walks_before(const GameObject& a, const GameObject& b) const;
    std::size_t scene_rank(const Scene* s) const;

    template <class F>
    static void visit(GameObject& o, F& f) {
        if (o.leaving_) return;
        f(o);
        for (std::size_t i = 0; i < o.transform().child_count(); ++i)
            visit(o.transform().child(i).game_object(), f);
    }

    static void collect(GameObject& root, std::vector<GameObject*>& out);
    void collect_doomed(GameObject& root, std::vector<GameObject*>& out);
    static void collect_shown(GameObject& o, bool parent_shown, std::vector<GameObject*>& out);
    Scene& ensure_scene();
    void register_object(Object& o);
    void unregister_object(Object& o);
    void attach(GameObject& o, std::unique_ptr<Component> c, const ClassInfo* cls,
                std::uint32_t hooks);
    GameObject& new_object(std::string name);
    void refresh(Behaviour& b);
    void refresh_tree(GameObject& root);
    void add_to_lists(Behaviour& b);
    void remove_from_lists(Behaviour& b);
    void run_list(int which);
    void compact_list(int which);
    void run_pending_starts();
    void run_invokes();
    void resume_sequences(bool end_of_frame);
    void resume_slot(std::size_t i);
    void finish_slot(std::size_t i);
    void compact_sequences();
    void flush_destroys();
    void destroy_tree_now(GameObject& o, bool sweep_later = false);
    void sweep_leavers();
    void destroy_component_now(Component& c);
    void advance_background_loads();
    void apply_scene_requests();
    bool build_scene(const std::string& name, LoadMode mode);
    std::unique_ptr<StagedScene> take_staged(const std::string& name);
    void advance_ahead();
    // Lets go of up to `budget` units of the staged build's objects; returns the units used.
    std::size_t let_go(StagedScene& st, std::size_t budget);
    // Makes a staged build of the scene, or nothing (see build_ahead).
    std::unique_ptr<StagedScene> make_staged(std::string_view name);
    // Room for what the builds made ready will make, at the end of the frame that readied them.
    void make_room_ahead();
    void release_memory();
    // Subtrees never shown of an unloaded scene, let go of after its load frame (see
    // GameObject::ever_shown_). Returns the units of `budget` used.
    struct Unshown {
        std::uint32_t index;  // the subtree's root, by handle, so nothing reads it until then
        std::uint32_t gen;
        std::uint32_t group;
    };
    bool set_aside(GameObject& o);
    std::size_t let_go_unshown(std::size_t budget);
    bool let_go_tree(GameObject& o, std::size_t& budget);
    std::size_t let_go_unwoken(GameObject& o);
    void give_group(Scene& s) { s.group_ = handles_.new_group(); }
    std::uint32_t group_of(const Object& o) const { return handles_.group(o.handle_index_); }
    void regroup(GameObject& root, std::uint32_t group);
    bool scene_known(std::string_view name) const;
    void report_missing(const Object* who, std::string_view operation, const MissingReference& e);
    void report_error(const Object* who, std::string_view operation, std::string_view what);
    void report_once(std::string key, std::string line);
    static std::string who_name(const Object* who);
    Scene& survivors();

    const TypeRegistry& types_;
    const SceneLibrary* library_;
    std::unique_ptr<Store> store_;
    Log log_;
    Random random_;
    Time time_;
    int background_load_frames_;
    std::uint64_t scenes_built_ = 0;
    HandleTable handles_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::uint32_t> free_objects_;
    std::vector<std::unique_ptr<Scene>> scenes_;  // loaded, in load order
    std::unique_ptr<Scene> survivors_;
    Scene* active_ = nullptr;

    // Frame lists: update, late update, gui. Holes (nullptr) are swept before and after each pass.
    std::vector<Behaviour*> lists_[3];
    bool list_holes_[3] = {false, false, false};
    int iterating_list_ = -1;
    std::vector<Ref<Behaviour>> pending_starts_;

    std::vector<Invoke> invokes_;      // sorted by (due, order)
    std::vector<Invoke> new_invokes_;  // scheduled while the invoke pass runs
    bool running_invokes_ = false;
    std::uint64_t invoke_order_ = 0;

    std::vector<SequenceSlot> sequences_;
    std::uint32_t next_sequence_id_ = 1;
    int resuming_ = 0;
    bool in_end_of_frame_ = false;
    bool sequence_holes_ = false;

    std::vector<Ref<GameObject>> destroy_objects_;
    std::vector<Ref<Component>> destroy_components_;
    std::vector<Ref<GameObject>> flushing_objects_;
    std::vector<Ref<Component>> flushing_components_;
    // Subtrees being walked, stacked: a walk appends its subtree, works by index (hooks may
    // stack more above it) and truncates back, so walks in steady play reuse one buffer.
    std::vector<GameObject*> trees_;
    friend class Transform;
    std::vector<Transform*> moved_;  // see take_moved
    std::uint64_t layout_moves_ = 0;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    // Lists holding destroyed objects that are still to be swept out (see GameObject::leaving_).
    std::vector<Scene*> sweep_scenes_;
    std::vector<Transform*> sweep_parents_;
    std::vector<std::unique_ptr<Component>> component_graveyard_;

    // Destroyed objects whose memory is let go a slice a frame (destructors do nothing the game
    // sees), so that an unload costs its hooks in its frame and not its frees as well.
    std::vector<std::unique_ptr<GameObject>> releasing_;
    std::vector<Unshown> unshown_;
    std::uint64_t unshown_frame_ = 0;    // the frame that last set a subtree aside
    std::uint32_t unloading_group_ = 0;  // the group of the scene being unloaded, if any
    std::vector<std::unique_ptr<StagedScene>> staged_;    // in the order of the hints
    std::vector<std::unique_ptr<StagedScene>> dropping_;  // let go, a slice a frame
    std::vector<std::unique_ptr<StagedScene>> prepared_;  // made ready, waiting for a hint
    bool room_wanted_ = false;                            // see make_room_ahead
    bool staging_ = false;                                // components made now are not listed
    // Cleared once every staged build is found finished: most frames then ask none of them.
    bool ahead_unfinished_ = false;
    bool built_this_frame_ = false;
    std::uint64_t ahead_frames_ = 0;

    std::vector<SceneRequest> requests_;
    std::vector<std::shared_ptr<AsyncLoad>> background_;

    std::unordered_set<std::string> reported_;
    std::vector<ModuleSlot> modules_;
    Overlay* gui_overlay_ = nullptr;

    // See live_place(): by place, the last for unknown classes; and the places with members.
    std::vector<LiveList> live_;
    std::vector<std::uint32_t> occupied_;
    std::vector<std::uint32_t> occupied_index_;
    std::uint32_t first_serial_ = 0;
    std::vector<const ClassInfo*> classes_by_kind_;
    // This game's class-wide values; the destructor unloads every scene before members go, so
    // destroy hooks still read them.
    friend ClassWideTable& class_wide_table(Runtime& rt);
    ClassWideTable class_wide_;
};

template <class T>
T& GameObject::add_component() {
    return runtime().add_component<T>(*this);
}

inline void Behaviour::invoke(std::string_view operation, double delay, double repeat) {
    runtime().invoke(*this, operation, delay, repeat);
}
inline void Behaviour::cancel_invoke(std::string_view operation) {
    runtime().cancel_invoke(*this, operation);
}
inline bool Behaviour::is_invoking(std::string_view operation) const {
    return runtime().is_invoking(*this, operation);
}
inline SequenceHandle Behaviour::start_sequence(Sequence sequence, std::string_view name) {
    return runtime().start_sequence(*this, std::move(sequence), name);
}
inline void Behaviour::stop_sequence(SequenceHandle handle) {
    runtime().stop_sequence(handle);
}
inline void Behaviour::stop_all_sequences() {
    runtime().stop_sequences(*this);
}
inline const Time& Behaviour::time() const {
    return runtime().time();
}
inline Store& Behaviour::store() const {
    return runtime().store();
}
inline void Behaviour::log(std::string_view line) const {
    runtime().log().write(line);
}

}  // namespace sortie
