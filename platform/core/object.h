#pragma once
// The object model: scene objects with a transform and an ordered list of components;
// behaviours are components with an enabled flag and lifecycle hooks.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/component_pool.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace sortie {

class Runtime;
class GameObject;
template <class T>
class Binder;
class Scene;
class Collider;
class Overlay;
struct ClassInfo;

// Common base of everything a Ref can point at.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // The running game this object belongs to. Valid from the moment it is attached.
    Runtime& runtime() const { return *runtime_; }
    // True once destroy was requested (the object may still be in memory until the frame end).
    bool destroyed() const { return destroyed_; }
    // What it is, told without a cast (references are resolved by the thousand in a load).
    bool is_game_object() const { return kind_ == Kind::GameObject; }
    bool is_component() const { return kind_ == Kind::Component; }

protected:
    enum class Kind : std::uint8_t { Other, GameObject, Component };
    Object() = default;
    explicit Object(Kind kind) : kind_(kind) {}
    // Attached to a running game (objects made with `new` outside one are not).
    bool attached() const { return table_ != nullptr; }

private:
    friend class Runtime;
    template <class T>
    friend class Ref;
    Runtime* runtime_ = nullptr;
    std::uint32_t handle_index_ = 0;
    std::uint32_t handle_gen_ = 0;
    const HandleTable* table_ = nullptr;
    bool destroyed_ = false;
    Kind kind_ = Kind::Other;
};

template <class T>
Ref<T>::Ref(T* obj) {
    static_assert(std::is_base_of_v<Object, T>, "Ref<T> needs T derived from Object");
    if (obj && obj->table_ && !obj->destroyed_) {
        table_ = obj->table_;
        index_ = obj->handle_index_;
        gen_ = obj->handle_gen_;
    }
}

enum class Space { Self, World };

namespace detail {

std::uint32_t next_cast_kind();
// A small number for each C++ type that components are looked up by.
template <class T>
std::uint32_t cast_kind() {
    static const std::uint32_t kind = next_cast_kind();
    return kind;
}

// What one bound class answers to "is this a T?", for each T asked about. A component's bound
// class is its exact type, so the answer depends on the class alone: the first lookup asks the
// language (dynamic_cast) and every later one reads the table. Lookups by more kinds of type than
// the table holds keep asking the language. Games on several threads may share a class: the
// entries are atomic, and two threads that learn the same answer write the same value.
class CastTable {
public:
    enum Answer : std::uint8_t { kUnknown = 0, kYes = 1, kNo = 2 };
    static constexpr std::uint32_t kKinds = 512;

    Answer get(std::uint32_t kind) const {
        return kind < kKinds ? static_cast<Answer>(answers_[kind].load(std::memory_order_relaxed))
                             : kUnknown;
    }
    void set(std::uint32_t kind, bool yes) const {
        if (kind < kKinds) answers_[kind].store(yes ? kYes : kNo, std::memory_order_relaxed);
    }

private:
    std::unique_ptr<std::atomic<std::uint8_t>[]> answers_ =
        std::make_unique<std::atomic<std::uint8_t>[]>(kKinds);
};

}  // namespace detail

// Placement of an object and its place in the hierarchy. World values are cached and
// recomputed lazily; the modules that follow moves are told of them (watch_id, layout_watched).
class Transform {
public:
    GameObject& game_object() const { return *object_; }

    Vec3 local_position() const { return local_position_; }
    void set_local_position(Vec3 p);
    Quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(Quat q);
    Vec3 local_euler_angles() const;
    void set_local_euler_angles(Vec3 degrees);
    Vec3 local_scale() const { return local_scale_; }
    void set_local_scale(Vec3 s);

    Vec3 position() const;
    void set_position(Vec3 p);
    Quat rotation() const;
    void set_rotation(Quat q);
    Vec3 euler_angles() const;
    void set_euler_angles(Vec3 degrees);
    Vec3 lossy_scale() const;
    void set_position_and_rotation(Vec3 p, Quat q);

    const Mat4& local_to_world() const;
    Mat4 world_to_local() const;
    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;
    Vec3 transform_point(Vec3 p) const;
    Vec3 inverse_transform_point(Vec3 p) const;
    Vec3 transform_direction(Vec3 d) const;
    Vec3 inverse_transform_direction(Vec3 d) const;

    void translate(Vec3 delta, Space space = Space::Self);
    void rotate(Vec3 euler_degrees, Space space = Space::Self);
    void rotate(Vec3 axis, float degrees, Space space = Space::Self);
    // Rotates the object about the world axis through `point`, moving and turning it.
    void rotate_around(Vec3 point, Vec3 axis, float degrees);
    // Turns the forward axis at `target`; nothing happens when target is the position itself.
    void look_at(Vec3 target, Vec3 world_up = kUp);

    Transform* parent() const { return parent_; }
    // Reparents; keeps the world placement when keep_world is true. Refused (returns false) for a
    // parent that is this transform or one of its descendants.
    bool set_parent(Transform* parent, bool keep_world = true);
    std::size_t child_count() const { return children_.size(); }
    Transform& child(std::size_t i) const { return *children_[i]; }
    using Children = PoolVector<Transform*>;
    const Children& children() const { return children_; }
    // Room for one child more than it has: for an object that will move here in play (a wreck
    // taking its broken original's place), so that the move does not allocate. It grows the way
    // adding a child would, so that a few such calls in a row make room once.
    void make_room_for_child() {
        if (children_.size() == children_.capacity()) children_.reserve(2 * children_.size() + 1);
    }
    std::size_t sibling_index() const;
    void set_sibling_index(std::size_t i);
    // Descendant by a "a/b/c" path of names, or nullptr.
    Transform* find(std::string_view path) const;
    bool is_child_of(const Transform& other) const;
    Transform& root();

    // For the one module that follows moves (physics): a number of its choosing, 0 for none.
    // While it is not 0, every change of this transform's placement (or of an ancestor's) or of
    // its object's layer lists the transform with the runtime once, until the module takes the
    // list (Runtime::take_moved), so the module looks at what moved instead of at everything.
    std::uint32_t watch_id() const { return watch_; }
    void set_watch_id(std::uint32_t id);
    // For the UI, which keeps placements between frames: once set, every change of this
    // transform's placement (or of an ancestor's, or of its parent) counts in
    // Runtime::layout_moves, so an unchanged count means no laid-out element moved, and sets
    // layout_stamp to the count it made, so that an element tells whether it moved since it was
    // last laid out without looking above it.
    bool layout_watched() const { return layout_watch_; }
    void set_layout_watched();
    // The low 32 bits of the count: compare stamps by their difference, which stays right across
    // a wrap as long as fewer than 2^32 changes lie between them.
    std::uint32_t layout_stamp() const { return layout_stamp_; }
    // A change of layout that is not a move (a UI element's anchors or size): counted and
    // stamped as a move of this transform would be, for it and the layout-watched below it.
    void note_layout_change();

private:
    friend class GameObject;
    friend class Runtime;
    void mark_dirty();
    void note_moved();
    void update_world() const;
    bool hears() const { return watch_ != 0 || layout_watch_; }
    // Adds to the count of hearing transforms of every ancestor (not of this one).
    void count_above(std::int64_t n);

    GameObject* object_ = nullptr;
    Transform* parent_ = nullptr;
    Children children_;
    Vec3 local_position_{0, 0, 0};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1, 1, 1};
    mutable Mat4 world_{1.0f};
    mutable Quat world_rotation_{1, 0, 0, 0};
    mutable bool dirty_ = true;
    bool needs_sweep_ = false;  // a destroyed child waits to leave children_
    bool listed_ = false;       // in the runtime's list of moved transforms
    bool layout_watch_ = false;
    std::uint32_t watch_ = 0;
    std::uint32_t layout_stamp_ = 0;  // fits beside heard_, leaving the transform its size
    // How many transforms in this subtree (this one included) hear of moves: a change of a
    // transform that is dirty already walks down only when someone below it listens.
    std::uint32_t heard_ = 0;
};

class Component : public Object {
public:
    // Components of one size share slabs (see component_pool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    GameObject& game_object() const { return *object_; }
    Transform& transform() const;
    // The bound class, or nullptr for a class the registry does not know.
    const ClassInfo* class_info() const { return class_info_; }
    std::string_view class_name() const;

    template <class T>
    T* get_component() const;

    // This component as a T, or nullptr: what dynamic_cast<T*> gives, mostly without its cost.
    template <class T>
    T* as() {
        if constexpr (std::is_same_v<T, Component> || std::is_same_v<T, Object>) {
            return this;
        } else if constexpr (std::is_base_of_v<Component, T>) {
            if (!casts_) return dynamic_cast<T*>(this);
            const std::uint32_t kind = detail::cast_kind<T>();
            switch (casts_->get(kind)) {
                case detail::CastTable::kYes:
                    return static_cast<T*>(this);
                case detail::CastTable::kNo:
                    return nullptr;
                default: {
                    T* t = dynamic_cast<T*>(this);
                    casts_->set(kind, t != nullptr);
                    return t;
                }
            }
        } else {
            return dynamic_cast<T*>(this);
        }
    }

    template <class T>
    const T* as() const {
        return const_cast<Component*>(this)->as<T>();
    }

    // A behaviour (every class of the game is one), told without a cast.
    bool is_behaviour() const { return behaviour_; }

protected:
    Component() : Object(Kind::Component) {}

private:
    friend class Runtime;
    friend class GameObject;
    friend class Behaviour;
    // In the order the runtime's walks read them, the flag in the base's spare bytes: what a
    // walk through a cold scene touches of a component stays in as few lines as it can.
    bool behaviour_ = false;
    // Where the runtime lists it among the live components of its class (finds by type).
    std::int32_t live_index_ = -1;
    std::uint32_t live_place_ = 0;
    GameObject* object_ = nullptr;
    const ClassInfo* class_info_ = nullptr;
    // The bound class's answers (see CastTable); null for a class the registry does not know.
    const detail::CastTable* casts_ = nullptr;
};

// Which hooks a class overrides, worked out at compile time so that the frame loops only visit
// behaviours that have something to do.
enum HookBits : std::uint32_t {
    kHookUpdate = 1,
    kHookLateUpdate = 2,
    kHookGui = 4,
};

class Sequence;
struct SequenceHandle;
struct Time;
class Log;
class Store;

class Behaviour : public Component {
public:
    static void bind(Binder<Behaviour>& b);

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled and on a shown object: its frame hooks run.
    bool is_active_and_enabled() const { return active_; }

    // The lifecycle, in the order the runtime calls it (see Runtime).
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_trigger_stay(Collider&) {}
    virtual void on_trigger_exit(Collider&) {}
    virtual void on_pointer_down() {}
    virtual void on_gui(Overlay&) {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    // Timed work (defined in runtime.h). An operation scheduled by name runs after `delay`
    // seconds of game time, and every `repeat` seconds after that when repeat > 0; it is
    // cancelled when this behaviour is destroyed, not when it is disabled or hidden.
    void invoke(std::string_view operation, double delay, double repeat = 0);
    void cancel_invoke(std::string_view operation = {});
    bool is_invoking(std::string_view operation = {}) const;
    SequenceHandle start_sequence(Sequence sequence, std::string_view name = "sequence");
    void stop_sequence(SequenceHandle handle);
    void stop_all_sequences();

    // Shortcuts to the running game's services.
    const Time& time() const;
    Store& store() const;
    void log(std::string_view line) const;

protected:
    Behaviour() { behaviour_ = true; }

private:
    friend class Runtime;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool start_pending_ = false;
    bool active_ = false;
    std::uint32_t hooks_ = 0;
    std::int32_t list_slot_[3] = {-1, -1, -1};
    std::uint32_t sequences_ = 0;
};

template <class T>
constexpr std::uint32_t hook_bits() {
    std::uint32_t bits = 0;
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        if constexpr (!std::is_same_v<decltype(&T::update), decltype(&Behaviour::update)>)
            bits |= kHookUpdate;
        if constexpr (!std::is_same_v<decltype(&T::late_update), decltype(&Behaviour::late_update)>)
            bits |= kHookLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::on_gui), decltype(&Behaviour::on_gui)>)
            bits |= kHookGui;
    }
    return bits;
}

class GameObject final : public Object {
public:
    // Objects share the components' slabs: a scene's objects are made and let go of together.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer) {
        if (layer_ == layer) return;
        layer_ = layer;
        transform_.note_moved();
    }

    // Its own flag, and whether it is shown (itself and every ancestor active).
    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return shown_; }
    void set_active(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    // The scene it belongs to (its root's scene).
    Scene* scene() const;
    // "Root/Child/This".
    std::string path() const;

    std::size_t component_count() const { return components_.size(); }
    // Moves on whenever a component is added, marked destroyed or removed: what a behaviour
    // found with get_component() stays what it would find while this stays the same.
    std::uint32_t components_version() const { return components_version_; }
    Component& component(std::size_t i) const { return *components_[i]; }
    // The first component whose bound class is `class_name` (or derives from it).
    Component* get_component(std::string_view class_name) const;

    template <class T>
    T* get_component() const {
        for (const auto& c : components_)
            if (T* t = c->template as<T>(); t && !c->destroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (T* t = c->template as<T>(); t && !c->destroyed()) out.push_back(t);
        return out;
    }
    // Searches this object, then its descendants depth-first; hidden ones only when asked.
    template <class T>
    T* get_component_in_children(bool include_hidden = false) {
        if (T* t = get_component<T>()) return t;
        for (Transform* c : transform_.children()) {
            GameObject& o = c->game_object();
            if (!include_hidden && !o.active_in_hierarchy()) continue;
            if (T* t = o.get_component_in_children<T>(include_hidden)) return t;
        }
        return nullptr;
    }
    template <class T>
    T* get_component_in_parent() {
        for (Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->game_object().get_component<T>()) return c;
        return nullptr;
    }
    // Defined in runtime.h: the component is attached, and woken at once if this is shown.
    template <class T>
    T& add_component();

private:
    friend class Runtime;
    friend class Transform;
    GameObject() : Object(Kind::GameObject) { transform_.object_ = this; }

    // What the runtime's walks over a tree read and write (waking, hiding, unloading) comes
    // first, beside the base's flags, so that a walk through a scene long out of the caches
    // fetches two lines of each object rather than five. The names are read by finds only.
    bool active_self_ = true;
    bool shown_ = false;
    // Destroyed, and still in its parent's (or scene's) list until the runtime sweeps the
    // destroyed out of that list in one go.
    bool leaving_ = false;
    // Shown at some time, or something now below it was. Nothing in a subtree whose root was
    // never shown ever woke: it has no hook to run and no module knows it, so a scene's unload
    // lets such a subtree go later, without a walk through it in the load frame.
    bool ever_shown_ = false;
    int layer_ = 0;
    PoolVector<std::unique_ptr<Component>> components_;
    std::uint32_t components_version_ = 0;
    std::uint32_t pool_index_ = 0;
    Scene* scene_ = nullptr;  // set on roots; children ask their root
    Transform transform_;
    std::string name_;
    std::string tag_ = "Untagged";
};

template <class T>
T* Component::get_component() const {
    return object_->get_component<T>();
}

inline Transform& Component::transform() const {
    return object_->transform();
}

// What dynamic_cast<T*>(o) gives, mostly without its cost.
template <class T>
T* object_cast(Object* o) {
    if constexpr (std::is_same_v<T, Object>) {
        return o;
    } else if constexpr (std::is_same_v<T, GameObject>) {
        return o && o->is_game_object() ? static_cast<GameObject*>(o) : nullptr;
    } else if constexpr (std::is_base_of_v<Component, T>) {
        return o && o->is_component() ? static_cast<Component*>(o)->as<T>() : nullptr;
    } else {
        return dynamic_cast<T*>(o);
    }
}

}  // namespace sortie
