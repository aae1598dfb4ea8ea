#pragma once
// Physics: colliders, trigger volumes, rigid bodies, the character capsule and scene queries.
//
// Add the module once per game (`rt.add_module<Physics>()`); colliders, bodies and capsules find
// it when they are enabled on a shown object and leave it when disabled, hidden or destroyed.
//
// The physics step runs once per frame before update(), on game time (nothing happens while the
// clock is stopped): bodies integrate and collide, then trigger pairs are found and their hooks
// run. A pair is a trigger and a moving collider (one that moves with a rigid body or a
// character capsule) that overlap; both objects' behaviours hear about it:
//   on_trigger_enter(other) the first step they overlap, on_trigger_stay(other) every later step,
//   on_trigger_exit(other) the step they stop overlapping -- or at once, when either collider is
//   disabled, hidden or destroyed; a hidden or destroyed object's behaviours hear nothing.
//
// Queries see static colliders where they were at the last physics step (moving colliders are
// always current, and the first query after a collider is enabled looks at everything again);
// call sync_transforms() after moving static geometry by code when a query in the same frame must
// see it. A collider finds the body or capsule it moves with when it is enabled, or when a body or
// capsule above it is enabled or disabled; reparenting alone does not change it.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/core/binding.h"
#include "platform/core/object.h"
#include "platform/core/runtime.h"

namespace sortie {

namespace geom {
struct Shape;
struct Aabb;
struct Contact;
}  // namespace geom

class Physics;
class RigidBody;

// Bit n stands for layer n (0 to 31); a layer outside that range counts as layer 0.
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;
constexpr LayerMask layer_bit(int layer) {
    return (layer >= 0 && layer < 32) ? (LayerMask{1} << layer) : LayerMask{1};
}

enum class QueryTriggers { Include, Ignore };

// How add_force reads its vector: a force over this step (mass matters) or an acceleration, or
// an instant push (mass matters) or an instant change of velocity.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

enum class CapsuleDirection { X, Y, Z };
constexpr auto enum_names(CapsuleDirection) {
    return std::array{EnumName<CapsuleDirection>{"X", CapsuleDirection::X},
                      EnumName<CapsuleDirection>{"Y", CapsuleDirection::Y},
                      EnumName<CapsuleDirection>{"Z", CapsuleDirection::Z}};
}

// A world-space axis-aligned box.
struct Bounds {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    bool contains(Vec3 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
               p.z <= max.z;
    }
};

// A solid shape or, with is_trigger, a volume that reports what moves through it. Its layer is
// its object's. Shapes follow the object's world position, rotation and (lossy) scale.
class Collider : public Behaviour {
public:
    static void bind(Binder<Collider>& b);

    bool is_trigger() const { return is_trigger_; }
    void set_trigger(bool on);
    // Offset of the shape's centre in the object's own axes.
    Vec3 center() const { return center_; }
    void set_center(Vec3 c);
    int layer() const { return game_object().layer(); }

    // The rigid body this collider moves with (on its object or an ancestor), if any.
    RigidBody* attached_rigid_body() const;
    // The world box around the shape at the object's current placement.
    Bounds bounds() const;

    void on_enable() override;
    void on_disable() override;

    // The world shape at the object's current placement (used by the physics module).
    virtual void world_shape(geom::Shape& out) const = 0;

protected:
    Collider() = default;
    // A shape setting changed: the module picks the new shape up at once.
    void shape_changed();
    Physics* physics_module() const { return physics_; }

private:
    friend class Physics;
    bool is_trigger_ = false;
    Vec3 center_{0, 0, 0};
    Physics* physics_ = nullptr;  // while registered
    std::uint32_t slot_ = 0;
};

class BoxCollider : public Collider {
public:
    static void bind(Binder<BoxCollider>& b);
    // Edge lengths in the object's own axes (before scale).
    Vec3 size() const { return size_; }
    void set_size(Vec3 s);
    void world_shape(geom::Shape& out) const override;

private:
    Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    static void bind(Binder<SphereCollider>& b);
    float radius() const { return radius_; }
    void set_radius(float r);
    void world_shape(geom::Shape& out) const override;

private:
    float radius_ = 0.5f;
};

// A capsule along one of the object's axes; `height` is end to end, caps included.
class CapsuleCollider : public Collider {
public:
    static void bind(Binder<CapsuleCollider>& b);
    float radius() const { return radius_; }
    void set_radius(float r);
    float height() const { return height_; }
    void set_height(float h);
    CapsuleDirection direction() const { return direction_; }
    void set_direction(CapsuleDirection d);
    void world_shape(geom::Shape& out) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2;
    CapsuleDirection direction_ = CapsuleDirection::Y;
};

// What a character's last move ran into.
enum CollisionFlags : std::uint32_t {
    kCollidedNone = 0,
    kCollidedSides = 1,
    kCollidedAbove = 2,
    kCollidedBelow = 4,
};

// An upright capsule moved by explicit displacements: it stops at solid colliders and slides
// along them, steps up ledges no higher than step_offset and treats slopes steeper than
// slope_limit as walls. It is a collider itself (never a trigger) and counts as moving for
// trigger volumes; it pushes nothing.
class CharacterController : public Collider {
public:
    static void bind(Binder<CharacterController>& b);

    // Moves by `displacement` (world units) and returns what it ran into. Long moves are cut into
    // short steps, so no displacement carries it through a wall. Does nothing while disabled or
    // hidden; moves freely when the game has no physics module.
    std::uint32_t move(Vec3 displacement);
    // Standing on walkable ground after the last move.
    bool is_grounded() const { return grounded_; }
    // Distance actually travelled by the last move over that frame's game time.
    Vec3 velocity() const { return velocity_; }
    std::uint32_t collision_flags() const { return flags_; }

    float height() const { return height_; }
    void set_height(float h);
    float radius() const { return radius_; }
    void set_radius(float r);
    float step_offset() const { return step_offset_; }
    void set_step_offset(float s);
    // Degrees from horizontal.
    float slope_limit() const { return slope_limit_; }
    void set_slope_limit(float degrees);

    void world_shape(geom::Shape& out) const override;

private:
    friend class Physics;
    float height_ = 2;
    float radius_ = 0.5f;
    float step_offset_ = 0.3f;
    float slope_limit_ = 45;
    bool grounded_ = false;
    Vec3 velocity_{0, 0, 0};
    std::uint32_t flags_ = kCollidedNone;
};

// A body the physics step moves: velocity, gravity, drag and forces; it stops at solid colliders
// and slides along them (no bounce, no spin, no friction: drag alone slows it). Its solid
// colliders are those on its object and below. A kinematic body is moved by code only: it
// ignores gravity, velocity and forces, but still counts as moving for trigger volumes.
class RigidBody : public Behaviour {
public:
    static void bind(Binder<RigidBody>& b);

    Vec3 velocity() const { return velocity_; }
    void set_velocity(Vec3 v);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool on) { use_gravity_ = on; }
    bool is_kinematic() const { return kinematic_; }
    // Turning kinematic drops the velocity and any pending force.
    void set_kinematic(bool on);
    float mass() const { return mass_; }
    // Positive and finite; anything else is ignored.
    void set_mass(float m);
    // Velocity lost per second, as a fraction (0: none).
    float drag() const { return drag_; }
    void set_drag(float d);

    // Non-finite vectors are ignored, as is everything while kinematic.
    void add_force(Vec3 force, ForceMode mode = ForceMode::Force);
    // A push of `force` along the line from the explosion point (lowered by upwards_modifier, so
    // bodies beside it are thrown up as well as away) to the body's centre, falling off linearly
    // from full at the point to nothing at `radius` (no falloff for a radius of 0). Bodies whose
    // centre lies beyond the radius are not pushed.
    void add_explosion_force(float force, Vec3 position, float radius, float upwards_modifier = 0,
                             ForceMode mode = ForceMode::Force);
    // The centre of its solid colliders, or its position when it has none.
    Vec3 world_center_of_mass() const;

    void on_enable() override;
    void on_disable() override;

private:
    friend class Physics;
    Vec3 velocity_{0, 0, 0};
    Vec3 force_{0, 0, 0};  // accumulated for the next step, as an acceleration
    bool use_gravity_ = true;
    bool kinematic_ = false;
    float mass_ = 1;
    float drag_ = 0;
    Physics* physics_ = nullptr;
    std::uint32_t slot_ = 0;
    std::vector<std::uint32_t> colliders_;  // the module's slots of the colliders it carries
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;

    GameObject& game_object() const { return collider->game_object(); }
    Transform& transform() const { return collider->transform(); }
    RigidBody* rigid_body() const { return collider->attached_rigid_body(); }
};

class Physics : public Module {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // `cell_size`: edge of the broad phase's ground-plane cells, in world units.
    explicit Physics(Runtime& rt, float cell_size = 4.0f);
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    void physics_step() override;

    // The nearest collider the ray enters within max_distance. The direction need not be unit
    // length; a zero or non-finite direction, a non-finite origin or a max distance that is not
    // above 0 finds nothing. A ray starting inside a collider does not report that collider.
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance = kInfinity,
                                      LayerMask mask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Include);
    // Every collider the ray enters, nearest first, into `out` (cleared first; no allocation once
    // it has grown). Returns how many.
    std::size_t raycast_all(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& out,
                            float max_distance = kInfinity, LayerMask mask = kAllLayers,
                            QueryTriggers triggers = QueryTriggers::Include);
    std::vector<RaycastHit> raycast_all(Vec3 origin, Vec3 direction, float max_distance = kInfinity,
                                        LayerMask mask = kAllLayers,
                                        QueryTriggers triggers = QueryTriggers::Include);
    // Every collider whose shape touches the sphere, into `out` (cleared first). A radius of 0
    // tests the point; a negative or non-finite radius or centre finds nothing.
    std::size_t overlap_sphere(Vec3 centre, float radius, std::vector<Collider*>& out,
                               LayerMask mask = kAllLayers,
                               QueryTriggers triggers = QueryTriggers::Include);
    std::vector<Collider*> overlap_sphere(Vec3 centre, float radius, LayerMask mask = kAllLayers,
                                          QueryTriggers triggers = QueryTriggers::Include);

    Vec3 gravity() const { return gravity_; }
    void set_gravity(Vec3 g);
    // Picks up every collider moved by code since the last physics step.
    void sync_transforms();
    std::size_t collider_count() const { return live_count_; }

private:
    friend class Collider;
    friend class RigidBody;
    friend class CharacterController;
    struct Entry;
    struct Candidate;
    struct Grid;
    struct Pair;
    enum class Hook : std::uint8_t { Enter, Stay, Exit };

    void add_collider(Collider& c);
    void remove_collider(Collider& c);
    void refresh_collider(Collider& c);
    void add_body(RigidBody& b);
    void remove_body(RigidBody& b);
    std::uint32_t move_character(CharacterController& cc, Vec3 displacement);

    void refresh(std::uint32_t slot);
    void take_moves();
    void sync_static();
    void frame_end() override;
    void prepare_query();
    Object* find_rig(Collider& c) const;
    void set_rig(std::uint32_t slot, Object* rig);
    void drop_moving(std::uint32_t slot);
    void unchain(Transform& t, std::uint32_t slot);
    static std::uint8_t grid_of(const Entry& e);
    void reattach_below(GameObject& root);
    std::uint32_t next_stamp();

    template <class F>
    void visit_box(const geom::Aabb& box, unsigned what, F&& f);
    template <class F>
    void cast_ray(Vec3 origin, Vec3 dir, float max_distance, LayerMask mask, bool triggers,
                  F&& on_hit);
    void gather_solids(const geom::Aabb& box, const Object* rig);
    std::optional<geom::Contact> deepest(const geom::Shape& s) const;
    float free_distance(const geom::Shape& s, Vec3 dir, float limit) const;
    Vec3 slide(const geom::Shape& base, Vec3 offset, Vec3 delta, int pass, float cos_limit,
               float support_top, std::uint32_t& flags) const;
    Vec3 walk(const geom::Shape& base, Vec3 d, float step, float cos_limit,
              std::uint32_t& flags) const;
    void step_body(RigidBody& b, float dt);
    void settle(Transform& t, const RigidBody* body, std::uint32_t slot);

    void find_pairs();
    void dispatch_pairs();
    void end_pair(Pair& p, std::uint8_t told);
    void drain_exits();
    void compact_pairs();
    void tell(Hook h, Collider& self, GameObject* rig_object, Collider& other);
    void tell_object(Hook h, GameObject& o, Collider& other);

    float cell_size_;
    Vec3 gravity_{0, -9.81f, 0};
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> free_slots_;
    std::size_t live_count_ = 0;
    std::uint32_t next_id_ = 1;
    std::uint32_t stamp_ = 0;
    bool needs_full_sync_ = false;
    std::vector<Grid> grids_;             // [0] static solid, [1] static trigger, [2] moving
    std::vector<std::uint32_t> moving_;   // slots of colliders that move with a rig
    std::vector<std::uint32_t> pending_;  // static colliders moved since the last step
    std::vector<RigidBody*> bodies_;
    std::vector<Candidate> scratch_;   // the current move's candidates
    std::vector<geom::Shape> shapes_;  // the solid shapes of the body being stepped
    std::vector<Pair> pairs_;          // sorted by key
    std::vector<Pair> found_;
    std::vector<Pair> next_pairs_;
    std::vector<Pair> ending_;
    std::vector<Pair> exit_queue_;
    int depth_ = 0;  // > 0 while hooks run: pairs are only flagged, not erased
    bool draining_ = false;
};

// Registers Collider, BoxCollider, SphereCollider, CapsuleCollider, CharacterController and
// RigidBody.
void register_physics_types(TypeRegistry& types);

}  // namespace sortie
