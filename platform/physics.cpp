/*
 * Answers ray and sphere queries, moves character capsules and rigid bodies against solid
 * colliders, and tells behaviours when colliders enter, stay in or leave triggers. Each collider
 * has a slot in entries_ that caches its world shape; without a rig it sits in one of two grids
 * (solids, triggers), with one it is in moving_ and tested directly. A query first brings stale
 * entries up to date, then collects candidates by box or by ray, then runs the exact shape test.
 * physics_step() syncs everything, moves the bodies, finds the overlapping pairs and compares them
 * with the last step's. Hooks may remove colliders during that, so pairs are only flagged then and
 * erased once depth_ is back at 0.
 */
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/physics_geometry.h"

namespace sortie {

using geom::Aabb;
using geom::Contact;
using geom::Shape;

namespace {

// 12 bits give 4096 buckets per grid.
constexpr int kBucketBits = 12;
// A collider spanning more cells than this (the ground, a long wall) skips the grid: every query
// tests it directly, which is cheaper than filling hundreds of buckets.
constexpr std::int64_t kMaxCellsPerCollider = 64;
// A query box spanning more cells than this walks the colliders instead of the cells.
constexpr std::int64_t kMaxCellsPerQuery = 1024;
// Cell coordinates are clamped to plus or minus 1,048,576, which is about 4,194 km with cells of 4
// m. The widest range then still fits an int, and its cell count an int64.
constexpr int kMaxCellCoord = 1 << 20;
// Gap left between a pushed-out shape and what it touched, so the next test starts clear.
constexpr float kSkin = 1e-4f;
// How far below its feet a capsule that did not move down still finds the ground it stands on.
constexpr float kGroundProbe = 0.02f;
// Bounds the loop in slide(): a move cut short by it ends where the last step left it.
constexpr int kMaxMoveSteps = 1024;
// A body's travel is cut into at most this many sub-steps; beyond that the sub-steps get longer,
// not more numerous.
constexpr int kMaxBodySteps = 64;
// Each push clears only the deepest contact, so a shape in a corner between two walls needs more
// than one.
constexpr int kPushIterations = 4;

// How slide() treats a contact: the down pass comes to rest on support, the side pass takes slopes
// too steep to walk as upright walls, the up pass is pushed out along the plain normal.
enum Pass { kPassUp, kPassSide, kPassDown };
// Internal to a move: the lift for a step touched something.
constexpr std::uint32_t kLiftTouched = 0x100;
// What visit_box() looks through, as bits to combine. The moving list holds solids and triggers
// alike, so whoever asks for it must sort them out.
enum Visit : unsigned { kVisitSolid = 1, kVisitTrigger = 2, kVisitMoving = 4 };

bool finite(Vec3 v) {
    return geom::is_finite(v);
}

float length2(Vec3 v) {
    return glm::dot(v, v);
}

// The thinnest a shape gets: a body moving no further than this per sub-step cannot skip
// through anything.
float thickness(const Shape& s) {
    // Half the smallest side for a box, so one of 1 x 2 x 0.2 m counts as 0.1; the radius for a
    // round shape.
    if (s.kind == Shape::Kind::Box) return std::min({s.half.x, s.half.y, s.half.z});
    return s.radius;
}

// One over each component, for the box tests. A component of nearly zero gives plus infinity
// whatever its sign; cast_ray() looks for that value and then takes no steps along the axis.
Vec3 inverse_direction(Vec3 d) {
    const float inf = Physics::kInfinity;
    return {std::fabs(d.x) > 1e-12f ? 1.0f / d.x : inf, std::fabs(d.y) > 1e-12f ? 1.0f / d.y : inf,
            std::fabs(d.z) > 1e-12f ? 1.0f / d.z : inf};
}

// The index is a Hook cast to int, so the names must stay in the order of that enum.
const char* hook_name(int h) {
    static const char* const names[] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};
    return names[h];
}

}  // namespace

// ---- the module's records ------------------------------------------------------------------

// A hashed uniform grid over the ground plane (x, z): a city is wide and flat, so height adds
// little. Buckets shared by distant cells only cost a failed box test.
struct Physics::Grid {
    // The cells a collider was put into, both ends included. The default is empty (x1 below x0, so
    // cells() gives 0) and not inserted, which makes erase() do nothing.
    struct Range {
        int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
        bool in = false;   // inserted
        bool big = false;  // in the list every query tests
    };

    // Divides by the cell size, so it must be above 0; the Physics constructor replaces anything
    // else by 4.
    explicit Grid(float cell_size)
        : cell(cell_size), inv_cell(1.0f / cell_size), buckets(std::size_t{1} << kBucketBits) {}

    int coord(float v) const {
        // Rounds down, not towards zero: with cells of 4 m, -1 lies in cell -1 and 1 in cell 0.
        // Truncating would make the cells around the origin twice as wide.
        const float c = std::floor(v * inv_cell);
        // Clamped while still a float, because converting a float outside the range of int is
        // undefined.
        return static_cast<int>(std::clamp(c, -float(kMaxCellCoord), float(kMaxCellCoord)));
    }
    // Multiplies each coordinate by a large odd number in unsigned arithmetic, where wrapping is
    // defined and negative cells work too, and mixes the two.
    static std::size_t hash(int x, int z) {
        const std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                                static_cast<std::uint32_t>(z) * 0x85EBCA77u;
        // Keeps the top 12 of 32 bits, so the result is 0 to 4095, an index into buckets.
        return h >> (32 - kBucketBits);
    }
    Range range(const Aabb& b) const {
        Range r;
        r.x0 = coord(b.min.x);
        r.z0 = coord(b.min.z);
        r.x1 = coord(b.max.x);
        r.z1 = coord(b.max.z);
        return r;
    }
    // Both ends count: x 2 to 4 and z 0 to 1 make 3 * 2 = 6 cells. The product is taken in 64
    // bits, as two wide sides would overflow an int.
    static std::int64_t cells(const Range& r) {
        return std::int64_t(r.x1 - r.x0 + 1) * std::int64_t(r.z1 - r.z0 + 1);
    }
    const std::vector<std::uint32_t>& bucket(int x, int z) const { return buckets[hash(x, z)]; }

    // Enters a slot and returns where it went. The caller must keep that range and give the same
    // one to erase(), since the box may have moved by then.
    Range insert(std::uint32_t slot, const Aabb& b) {
        Range r = range(b);
        r.in = true;
        // 8 by 8 cells still go into buckets; 9 by 8 make 72 and go to the big list.
        if (cells(r) > kMaxCellsPerCollider) {
            r.big = true;
            big.push_back(slot);
        } else {
            // Two cells of one collider can share a bucket, which then holds the slot twice.
            // erase() removes one copy per cell, so the counts match.
            for (int x = r.x0; x <= r.x1; ++x)
                for (int z = r.z0; z <= r.z1; ++z)
                    buckets[hash(x, z)].push_back(slot);
        }
        grow(b);
        return r;
    }
    void erase(std::uint32_t slot, const Range& r) {
        if (!r.in) return;
        if (r.big) {
            erase_one(big, slot);
            return;
        }
        for (int x = r.x0; x <= r.x1; ++x)
            for (int z = r.z0; z <= r.z1; ++z)
                erase_one(buckets[hash(x, z)], slot);
    }
    // Whether a collider is big follows from its number of cells alone, so equal cells also mean
    // the same list.
    bool same_cells(const Range& r, const Aabb& b) const {
        const Range n = range(b);
        return n.x0 == r.x0 && n.z0 == r.z0 && n.x1 == r.x1 && n.z1 == r.z1;
    }
    // The area rays walk through only ever grows; a ray crossing a little empty space costs
    // less than keeping it tight.
    void grow(const Aabb& b) {
        // The first box is taken as it is; there is nothing to merge it with yet.
        bounds = has_bounds ? geom::merged(bounds, b) : b;
        has_bounds = true;
    }
    // Fills the hole with the last element, so the order of the list is not kept. Removes one copy
    // only, and does nothing when the slot is not there.
    static void erase_one(std::vector<std::uint32_t>& v, std::uint32_t slot) {
        auto it = std::find(v.begin(), v.end(), slot);
        if (it == v.end()) return;
        *it = v.back();
        v.pop_back();
    }

    float cell;
    float inv_cell;
    std::vector<std::vector<std::uint32_t>> buckets;
    std::vector<std::uint32_t> big;
    Aabb bounds;
    bool has_bounds = false;
};

// What the module knows of one collider. A slot is reused after a removal while an id is not, so
// the id is what tells old from new and settles ties.
struct Physics::Entry {
    Collider* collider = nullptr;
    const GameObject* object = nullptr;
    // What the collider moves with: a rigid body or a character capsule (itself, for the capsule).
    // Colliders with a rig are "moving": they live in moving_, outside the grids.
    Object* rig = nullptr;
    RigidBody* body = nullptr;  // the rig when it is a body
    Shape shape;
    Aabb box;
    // What insert() returned; empty while the entry is in moving_ or not placed.
    Grid::Range cells;
    // The transform's version when the shape was taken; a different one now means the cached shape
    // is stale.
    std::uint64_t version = 0;
    std::uint32_t id = 0;  // never reused, so pair keys stay unique
    // The number of the last query that tested this entry. Searches can hand out a slot several
    // times, and the stamp drops the repeats.
    std::uint32_t stamp = 0;
    LayerMask layer = 1;
    // The layer as the object gives it, kept beside the mask bit so that a changed layer is
    // noticed.
    int layer_value = 0;
    // Its place in moving_, or -1 while it has no rig.
    std::int32_t moving_index = -1;
    // 0 for the grid of solids, 1 for the grid of triggers.
    std::uint8_t grid = 0;
    bool character = false;
    bool trigger = false;
    bool placed = false;  // the shape is finite, so queries can reach it
    bool live = false;
};

// Two overlapping colliders of which at least one is a trigger. Records from one step to the next
// are matched by key.
struct Physics::Pair {
    // The lower id in the upper 32 bits, the higher id below: ids 3 and 7 give 3 * 2^32 + 7,
    // whichever of the two was found first.
    std::uint64_t key = 0;
    Collider* a = nullptr;  // the lower id
    Collider* b = nullptr;
    GameObject* a_rig = nullptr;  // a's body's object, when it is not a's own
    GameObject* b_rig = nullptr;
    // True until the enter has been told; after that the pair hears stays.
    bool fresh = true;
    // Ended, but perhaps still in a list that a loop is walking; compact_pairs() drops it later.
    bool gone = false;
    std::uint8_t told = 0;  // bit 0: a's side heard the enter; bit 1: b's side
};

// ---- module lifetime -----------------------------------------------------------------------

Physics::Physics(Runtime& rt, float cell_size)
    : Module(rt), cell_size_(std::isfinite(cell_size) && cell_size > 0 ? cell_size : 4.0f) {
    // Grid 0 takes solids, grid 1 triggers. Both have the same cell size, so one walk along a ray
    // serves the two.
    grids_.emplace_back(cell_size_);
    grids_.emplace_back(cell_size_);
    // Whatever was shown before the module was added joins now, bodies first so that colliders
    // find their rigs.
    std::vector<RigidBody*> bodies;
    std::vector<Collider*> colliders;
    rt.for_each_object([&](GameObject& o) {
        for (std::size_t i = 0; i < o.component_count(); ++i) {
            Component& c = o.component(i);
            if (auto* b = dynamic_cast<RigidBody*>(&c); b && b->is_active_and_enabled())
                bodies.push_back(b);
            if (auto* k = dynamic_cast<Collider*>(&c); k && k->is_active_and_enabled())
                colliders.push_back(k);
        }
    });
    for (RigidBody* b : bodies)
        add_body(*b);
    for (Collider* c : colliders)
        add_collider(*c);
}

// Clears the back pointers of components that may outlive the module: with physics_ null, their
// on_disable() and shape changes leave it alone. No exits are told here.
Physics::~Physics() {
    for (Entry& e : entries_)
        if (e.live) e.collider->physics_ = nullptr;
    for (RigidBody* b : bodies_) {
        b->physics_ = nullptr;
        b->colliders_.clear();
    }
}

// A gravity that is not finite is ignored and the old one stays; otherwise step_body() would reset
// the velocity of each body that uses gravity.
void Physics::set_gravity(Vec3 g) {
    if (finite(g)) gravity_ = g;
}

// ---- registration --------------------------------------------------------------------------

void Physics::add_collider(Collider& c) {
    if (c.physics_ == this) return;
    std::uint32_t slot;
    // Takes a freed slot if there is one, so the slots of other colliders stay as they are. A new
    // one may reallocate entries_, hence the reference to the entry is taken only afterwards.
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    Entry& e = entries_[slot];
    e = Entry{};
    e.collider = &c;
    e.object = &c.game_object();
    // A new id at each registration: a collider turned off and on between two steps hears an exit
    // and then an enter, not a stay.
    e.id = next_id_++;
    e.character = dynamic_cast<CharacterController*>(&c) != nullptr;
    e.live = true;
    // Must be set before find_rig() below, which accepts only capsules registered here; a capsule
    // without a body has to find itself as its rig.
    c.physics_ = this;
    c.slot_ = slot;
    ++live_count_;
    // The rig is still null at this point, so a finite shape goes into a grid first; set_rig()
    // takes it out again when there is a rig.
    refresh(slot);
    set_rig(slot, find_rig(c));
    // A new capsule carries the colliders below it.
    if (e.character) reattach_below(c.game_object());
    // It may be moved by code before the next step; the first query looks again.
    needs_full_sync_ = true;
}

void Physics::remove_collider(Collider& c) {
    if (c.physics_ != this) return;
    const std::uint32_t slot = c.slot_;
    // Its pairs end now; the exits are told once it is out of the world, so that queries made
    // from the hooks no longer find it.
    for (Pair& p : pairs_)
        if (!p.gone && (p.a == &c || p.b == &c)) end_pair(p, p.told);
    // Covers a removal from within a hook while dispatch_pairs() is still telling exits. Flagging
    // the pair there keeps the exit from being told twice.
    for (Pair& p : ending_)
        if (!p.gone && (p.a == &c || p.b == &c)) end_pair(p, p.told);
    Entry& e = entries_[slot];
    const bool character = e.character;
    // Only the slot's own lists are touched here; the component itself stays and may be added
    // again later.
    if (e.body) Grid::erase_one(e.body->colliders_, slot);
    if (e.rig) {
        drop_moving(slot);
    } else {
        grids_[e.grid].erase(slot, e.cells);
    }
    e = Entry{};
    free_slots_.push_back(slot);
    --live_count_;
    // Cleared before reattach_below(), so that find_rig() no longer picks this capsule and what
    // hung below it gets the next rig up, or none.
    c.physics_ = nullptr;
    if (character) reattach_below(c.game_object());
    // Runs hooks, which may remove further colliders, so it comes after all the bookkeeping above.
    drain_exits();
    if (depth_ == 0) compact_pairs();
}

void Physics::refresh_collider(Collider& c) {
    if (c.physics_ == this) refresh(c.slot_);
}

// Registers the body, then gives it the colliders on its object and below. physics_ has to be set
// first, or find_rig() would pass the body over.
void Physics::add_body(RigidBody& b) {
    if (b.physics_ == this) return;
    b.physics_ = this;
    b.slot_ = static_cast<std::uint32_t>(bodies_.size());
    b.colliders_.clear();
    bodies_.push_back(&b);
    reattach_below(b.game_object());
}

void Physics::remove_body(RigidBody& b) {
    if (b.physics_ != this) return;
    // The last body takes the freed place and its slot_ follows. This also holds when b is itself
    // the last.
    RigidBody* last = bodies_.back();
    bodies_[b.slot_] = last;
    last->slot_ = b.slot_;
    bodies_.pop_back();
    // From here on find_rig() skips b, which the loop below depends on.
    b.physics_ = nullptr;
    // Its colliders fall back to a rig further up, or become static.
    while (!b.colliders_.empty()) {
        const std::uint32_t slot = b.colliders_.back();
        Object* rig = find_rig(*entries_[slot].collider);
        // Since the rig differs from b, set_rig() removes the slot from b.colliders_; that
        // shortens the list and ends the loop.
        set_rig(slot, rig);
        if (entries_[slot].body == &b) b.colliders_.pop_back();  // never: find_rig skips b
    }
}

// The nearest body or capsule on the collider's object or above; on one object the body wins, so
// that a capsule on a body's object is that body's collider too.
Object* Physics::find_rig(Collider& c) const {
    for (Transform* t = &c.transform(); t; t = t->parent()) {
        GameObject& o = t->game_object();
        CharacterController* capsule = nullptr;
        for (std::size_t i = 0; i < o.component_count(); ++i) {
            Component& k = o.component(i);
            // A destroyed component can still be on the object, but must not become a rig again.
            if (k.destroyed()) continue;
            if (auto* b = dynamic_cast<RigidBody*>(&k); b && b->physics_ == this) return b;
            if (auto* cc = dynamic_cast<CharacterController*>(&k);
                cc && cc->physics_ == this && !capsule)
                capsule = cc;
        }
        // Returned only after all components of the object were seen, because a body standing
        // later in the list goes first.
        if (capsule) return capsule;
    }
    // No rig: the collider is static and belongs in a grid.
    return nullptr;
}

// Moves an entry between its homes: a grid without a rig, moving_ and perhaps a body's list with
// one. All changes of rig go through here, so that the lists and the entry agree.
void Physics::set_rig(std::uint32_t slot, Object* rig) {
    Entry& e = entries_[slot];
    if (e.rig == rig) return;
    if (e.body) Grid::erase_one(e.body->colliders_, slot);
    if (e.rig) {
        drop_moving(slot);
    } else {
        grids_[e.grid].erase(slot, e.cells);
        // Forgets the cells, so that a later erase() with them does nothing.
        e.cells = {};
    }
    e.rig = rig;
    // Null for a capsule as well as for no rig, so body is set only when a rigid body carries the
    // collider.
    e.body = dynamic_cast<RigidBody*>(rig);
    if (e.body) e.body->colliders_.push_back(slot);
    if (rig) {
        e.moving_index = static_cast<std::int32_t>(moving_.size());
        moving_.push_back(slot);
    } else if (e.placed) {
        // A shape that is not finite stays out of the grids until refresh() finds it usable.
        e.grid = e.trigger ? 1 : 0;
        e.cells = grids_[e.grid].insert(slot, e.box);
    }
}

// Fills the hole with the last slot and corrects that entry's index. The -1 is written last
// because the slot may itself be the last one.
void Physics::drop_moving(std::uint32_t slot) {
    Entry& e = entries_[slot];
    const auto i = static_cast<std::size_t>(e.moving_index);
    const std::uint32_t last = moving_.back();
    moving_[i] = last;
    entries_[last].moving_index = e.moving_index;
    moving_.pop_back();
    e.moving_index = -1;
}

// Looks up the rig anew for each collider on root or below it. It goes through all entries, so
// adding or removing a body or capsule costs time in proportion to the colliders in the world.
void Physics::reattach_below(GameObject& root) {
    for (std::uint32_t slot = 0; slot < entries_.size(); ++slot) {
        Entry& e = entries_[slot];
        if (!e.live) continue;
        if (e.object != &root && !e.object->transform().is_child_of(root.transform())) continue;
        set_rig(slot, find_rig(*e.collider));
    }
}

// ---- keeping shapes current ----------------------------------------------------------------

void Physics::refresh(std::uint32_t slot) {
    // Takes shape, box, layer and trigger state from the component and, for a static collider,
    // moves it to the right cells. Entries in moving_ need only the cached values.
    Entry& e = entries_[slot];
    e.version = e.object->transform().version();
    e.layer_value = e.object->layer();
    e.layer = layer_bit(e.layer_value);
    e.collider->world_shape(e.shape);
    e.box = geom::bounds(e.shape);
    // A character capsule counts as solid even when its trigger flag is set.
    e.trigger = e.collider->is_trigger_ && !e.character;
    const bool was_placed = e.placed;
    // A box that is not finite takes the collider out of queries and grids; the next refresh with
    // a finite one brings it back.
    e.placed = geom::is_finite(e.box);
    if (e.rig) return;  // moving colliders are tested directly
    const std::uint8_t grid = e.trigger ? 1 : 0;
    if (was_placed && e.placed && e.cells.in && e.grid == grid &&
        grids_[grid].same_cells(e.cells, e.box)) {
        // The cells are the same, so the buckets can stay, but the box may reach further within
        // them and the area that rays walk must cover it.
        grids_[grid].grow(e.box);
        return;
    }
    // Uses the old grid number, so it must run before e.grid changes; this is how a collider
    // turned into a trigger gets from one grid to the other.
    grids_[e.grid].erase(slot, e.cells);
    e.cells = {};
    e.grid = grid;
    if (e.placed) e.cells = grids_[grid].insert(slot, e.box);
}

// Compares each live collider with its object and refreshes those whose transform or layer
// changed, static ones included.
void Physics::sync_all() {
    for (std::uint32_t slot = 0; slot < entries_.size(); ++slot) {
        const Entry& e = entries_[slot];
        if (!e.live) continue;
        if (e.version != e.object->transform().version() || e.layer_value != e.object->layer())
            refresh(slot);
    }
    needs_full_sync_ = false;
}

// Looks only at colliders with a rig. A static one moved by code keeps its old place in queries
// until the next sync_all(), which runs at each step, in sync_transforms() and in the first query
// after a collider was added.
void Physics::sync_moving() {
    for (std::uint32_t slot : moving_) {
        const Entry& e = entries_[slot];
        if (e.version != e.object->transform().version() || e.layer_value != e.object->layer())
            refresh(slot);
    }
}

void Physics::prepare_query() {
    if (needs_full_sync_) {
        sync_all();
    } else {
        sync_moving();
    }
}

// For code that has moved a static collider and wants queries to see it before the next step.
void Physics::sync_transforms() {
    sync_all();
}

// Gives each search a number of its own. When the counter wraps to 0, all entries are reset and
// counting restarts at 1, so a stamp from long ago cannot pass for the current one.
std::uint32_t Physics::next_stamp() {
    if (++stamp_ == 0) {
        for (Entry& e : entries_)
            e.stamp = 0;
        stamp_ = 1;
    }
    return stamp_;
}

// ---- broad phase ---------------------------------------------------------------------------

// Calls f(slot) for every collider that may touch `box`, some more than once.
template <class F>
void Physics::visit_box(const Aabb& box, unsigned what, F&& f) {
    for (std::uint8_t gi = 0; gi < 2; ++gi) {
        if (!(what & (gi == 0 ? kVisitSolid : kVisitTrigger))) continue;
        const Grid& g = grids_[gi];
        // Handed out without looking at the box, as are the moving ones below, so f has to test
        // the boxes itself.
        for (std::uint32_t slot : g.big)
            f(slot);
        if (!g.has_bounds) continue;
        Grid::Range r = g.range(box);
        // Cuts the query down to the area the grid has held: a huge box over a small town visits
        // the town's cells and no more.
        const Grid::Range all = g.range(g.bounds);
        r.x0 = std::max(r.x0, all.x0);
        r.z0 = std::max(r.z0, all.z0);
        r.x1 = std::min(r.x1, all.x1);
        r.z1 = std::min(r.z1, all.z1);
        if (r.x0 > r.x1 || r.z0 > r.z1) continue;
        // 32 by 32 cells, about 128 m a side with cells of 4 m, is the most that is walked cell by
        // cell.
        if (Grid::cells(r) > kMaxCellsPerQuery) {
            for (std::uint32_t slot = 0; slot < entries_.size(); ++slot) {
                const Entry& e = entries_[slot];
                // The big ones were handed out above already, and those with a rig come from
                // moving_.
                if (e.live && !e.rig && e.grid == gi && e.cells.in && !e.cells.big) f(slot);
            }
            continue;
        }
        for (int x = r.x0; x <= r.x1; ++x)
            for (int z = r.z0; z <= r.z1; ++z)
                for (std::uint32_t slot : g.bucket(x, z))
                    f(slot);
    }
    if (what & kVisitMoving)
        for (std::uint32_t slot : moving_)
            f(slot);
}

// Walks the cells the ray crosses, nearest first. on_hit(slot, hit) returns the distance beyond
// which nothing more is wanted.
template <class F>
void Physics::cast_ray(Vec3 origin, Vec3 dir, float max_distance, LayerMask mask, bool triggers,
                       F&& on_hit) {
    const std::uint32_t stamp = next_stamp();
    const Vec3 inv = inverse_direction(dir);
    // The distance up to which hits still matter. It can shrink with each hit, which saves later
    // shape tests and ends the walk early.
    float cutoff = max_distance;
    auto test = [&](std::uint32_t slot) {
        Entry& e = entries_[slot];
        if (e.stamp == stamp) return;
        e.stamp = stamp;
        if (!e.placed || !(e.layer & mask) || (e.trigger && !triggers)) return;
        float t0;
        float t1;
        // The box test is the cheaper one, so it comes before the exact shape.
        if (!geom::ray_aabb(e.box, origin, inv, cutoff, t0, t1)) return;
        if (auto h = geom::ray_cast(e.shape, origin, dir, cutoff)) cutoff = on_hit(slot, *h);
    };
    // Moving and big colliders come before the walk; a near hit among them shortens it.
    for (std::uint32_t slot : moving_)
        test(slot);
    const int grid_count = triggers ? 2 : 1;
    Aabb area;
    bool any = false;
    for (int gi = 0; gi < grid_count; ++gi) {
        const Grid& g = grids_[gi];
        for (std::uint32_t slot : g.big)
            test(slot);
        if (!g.has_bounds) continue;
        // One area around both grids, since the walk below reads both at each cell.
        area = any ? geom::merged(area, g.bounds) : g.bounds;
        any = true;
    }
    if (!any) return;
    float t_enter;
    float t_exit;
    // Starts the walk where the ray enters the area, so a ray from far away does not cross empty
    // cells one by one. The small margin absorbs rounding at the border.
    if (!geom::ray_aabb(geom::inflated(area, 1e-3f), origin, inv, cutoff, t_enter, t_exit)) return;
    const Grid& g0 = grids_[0];
    const Vec3 p = origin + dir * t_enter;
    int ix = g0.coord(p.x);
    int iz = g0.coord(p.z);
    const int sx = dir.x > 0 ? 1 : (dir.x < 0 ? -1 : 0);
    const int sz = dir.z > 0 ? 1 : (dir.z < 0 ? -1 : 0);
    const float cell = cell_size_;
    // The distance along the ray, from its origin, to the next cell border. With cells of 4 m,
    // origin x = 1 and cell 0: going +x it is (4 - 1) * 1 = 3, going -x it is (0 - 1) * -1 = 1.
    float next_x = sx ? ((ix + (sx > 0)) * cell - origin.x) * inv.x : kInfinity;
    float next_z = sz ? ((iz + (sz > 0)) * cell - origin.z) * inv.z : kInfinity;
    // The distance between two borders of one axis: with cells of 4 m and dir.x = 0.5 the ray
    // needs 8 m per cell.
    const float step_x = sx ? cell * std::fabs(inv.x) : kInfinity;
    const float step_z = sz ? cell * std::fabs(inv.z) : kInfinity;
    // A tiny component has a sign but an infinite inverse, and the product above can then be minus
    // infinity or not a number. Plus infinity means the border is not reached.
    if (std::isinf(inv.x)) next_x = kInfinity;
    if (std::isinf(inv.z)) next_z = kInfinity;
    // The count is only a stop for the loop; normally the distance test below ends it.
    for (int guard = 0; guard < (1 << 22); ++guard) {
        for (int gi = 0; gi < grid_count; ++gi)
            for (std::uint32_t slot : grids_[gi].bucket(ix, iz))
                test(slot);
        // Everything hit before the next cell has been seen: a hit point lies in a cell the ray
        // has already crossed, and each collider sits in every cell its box covers.
        const float t_next = std::min(next_x, next_z);
        // Written as a negation so that a distance that is not a number ends the walk too.
        if (!(t_next <= std::min(cutoff, t_exit))) break;
        if (next_x < next_z) {
            ix += sx;
            next_x += step_x;
        } else {
            iz += sz;
            next_z += step_z;
        }
    }
}

// ---- queries -------------------------------------------------------------------------------

namespace {

// Checks a ray and scales the caller's direction to length 1, so that distances come out in
// metres. The negated tests also turn away NaN; an infinite max_distance is allowed.
bool ray_inputs(Vec3 origin, Vec3& direction, float max_distance) {
    if (!finite(origin) || !finite(direction) || !(max_distance > 0)) return false;
    const float len = glm::length(direction);
    // Turns away a direction of no length, and one so long that its length overflows.
    if (!(len > 1e-12f) || !std::isfinite(len)) return false;
    direction /= len;
    return true;
}

}  // namespace

// The nearest hit, or none for unusable input. Each hit moves the cutoff of cast_ray() to just
// above the best distance: after one at 5 m, another at exactly 5 m is still tested and the lower
// id wins.
std::optional<RaycastHit> Physics::raycast(Vec3 origin, Vec3 direction, float max_distance,
                                           LayerMask mask, QueryTriggers triggers) {
    if (!ray_inputs(origin, direction, max_distance)) return std::nullopt;
    prepare_query();
    std::optional<RaycastHit> best;
    std::uint32_t best_id = 0;
    cast_ray(origin, direction, max_distance, mask, triggers == QueryTriggers::Include,
             [&](std::uint32_t slot, const geom::RayHit& h) {
                 const Entry& e = entries_[slot];
                 // Equal distances go to the older collider, whatever order the cells gave.
                 if (!best || h.distance < best->distance ||
                     (h.distance == best->distance && e.id < best_id)) {
                     best = RaycastHit{e.collider, origin + direction * h.distance, h.normal,
                                       h.distance};
                     best_id = e.id;
                 }
                 // Ties at the best distance are still wanted.
                 return std::nextafter(best->distance, kInfinity);
             });
    return best;
}

std::size_t Physics::raycast_all(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& out,
                                 float max_distance, LayerMask mask, QueryTriggers triggers) {
    // Cleared before the input is checked, so a refused ray leaves no hits of an earlier call
    // behind.
    out.clear();
    if (!ray_inputs(origin, direction, max_distance)) return 0;
    prepare_query();
    cast_ray(origin, direction, max_distance, mask, triggers == QueryTriggers::Include,
             [&](std::uint32_t slot, const geom::RayHit& h) {
                 out.push_back(RaycastHit{entries_[slot].collider, origin + direction * h.distance,
                                          h.normal, h.distance});
                 // The cutoff stays where it was, because farther hits are wanted as well.
                 return max_distance;
             });
    // Hits come in the order of lists and cells, so they are sorted here, with the older collider
    // first among equal distances.
    std::sort(out.begin(), out.end(), [this](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return entries_[a.collider->slot_].id < entries_[b.collider->slot_].id;
    });
    return out.size();
}

// The same query with a vector of its own; the version above lets a caller reuse one.
std::vector<RaycastHit> Physics::raycast_all(Vec3 origin, Vec3 direction, float max_distance,
                                             LayerMask mask, QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    raycast_all(origin, direction, out, max_distance, mask, triggers);
    return out;
}

std::size_t Physics::overlap_sphere(Vec3 centre, float radius, std::vector<Collider*>& out,
                                    LayerMask mask, QueryTriggers triggers) {
    out.clear();
    // A radius of 0 is allowed and asks what lies at the point.
    if (!finite(centre) || !std::isfinite(radius) || !(radius >= 0)) return 0;
    prepare_query();
    // A sphere is a round shape whose two ends are the same point.
    const Shape probe = geom::make_round(centre, centre, radius);
    const Aabb box = geom::bounds(probe);
    const bool with_triggers = triggers == QueryTriggers::Include;
    const std::uint32_t stamp = next_stamp();
    visit_box(box, kVisitSolid | kVisitMoving | (with_triggers ? kVisitTrigger : 0u),
              [&](std::uint32_t slot) {
                  Entry& e = entries_[slot];
                  if (e.stamp == stamp) return;
                  e.stamp = stamp;
                  if (!e.placed || !(e.layer & mask) || (e.trigger && !with_triggers)) return;
                  if (!geom::overlaps(box, e.box) || !geom::overlap(probe, e.shape)) return;
                  // In the order found, which is not sorted by distance or age.
                  out.push_back(e.collider);
              });
    return out.size();
}

std::vector<Collider*> Physics::overlap_sphere(Vec3 centre, float radius, LayerMask mask,
                                               QueryTriggers triggers) {
    std::vector<Collider*> out;
    overlap_sphere(centre, radius, out, mask, triggers);
    return out;
}

// ---- solid contacts ------------------------------------------------------------------------

// The solid colliders near `box` that do not move with `rig`, into scratch_.
void Physics::gather_solids(const Aabb& box, const Object* rig) {
    // deepest(), free_distance() and the ground probe all read this list, so box must cover the
    // whole move and no other gathering may come between. Layers play no part here.
    scratch_.clear();
    const std::uint32_t stamp = next_stamp();
    visit_box(box, kVisitSolid | kVisitMoving, [&](std::uint32_t slot) {
        Entry& e = entries_[slot];
        if (e.stamp == stamp) return;
        e.stamp = stamp;
        // A static collider has a null rig, so the first half of the test keeps it in even when
        // the mover's own rig is null.
        if (!e.placed || e.trigger || (e.rig && e.rig == rig)) return;
        if (geom::overlaps(box, e.box)) scratch_.push_back(slot);
    });
}

// The contact with the largest depth among the gathered solids, or none. Callers push the shape
// out by it and ask again, as the push may lead into something else.
std::optional<Contact> Physics::deepest(const Shape& s) const {
    const Aabb box = geom::bounds(s);
    std::optional<Contact> best;
    for (std::uint32_t slot : scratch_) {
        const Entry& e = entries_[slot];
        if (!geom::overlaps(box, e.box)) continue;
        auto c = geom::penetration(s, e.shape);
        if (c && (!best || c->depth > best->depth)) best = c;
    }
    return best;
}

// How far the shape can travel along `dir` (unit) before its box meets the box of any candidate:
// nothing can touch it before then, so the free part of a long move is crossed in one go.
float Physics::free_distance(const Shape& s, Vec3 dir, float limit) const {
    // Treats the box as a point: the others are grown by its half size and its centre is cast as a
    // ray. A box 1 m wide at x = 0 facing a wall at x = 5 meets the grown wall at 5 - 0.5 - 0.0001
    // = 4.4999.
    const Aabb box = geom::bounds(s);
    const Vec3 centre = (box.min + box.max) * 0.5f;
    const Vec3 half = (box.max - box.min) * 0.5f + Vec3(kSkin);
    const Vec3 inv = inverse_direction(dir);
    float free = limit;
    for (std::uint32_t slot : scratch_) {
        const Aabb& other = entries_[slot].box;
        float t0;
        float t1;
        if (geom::ray_aabb({other.min - half, other.max + half}, centre, inv, free, t0, t1))
            free = std::min(free, t0);
    }
    return free;
}

// Moves the capsule `base` (already displaced by `offset`) by `delta`: across free space in one
// go, near anything in steps of half its radius, pushing it out of whatever it runs into and
// keeping only the motion along the surface. Coming down, it stands on walkable ground, and on
// the edge of walkable ground no higher than `support_top` (a ledge being stepped onto, or one
// it overhangs).
Vec3 Physics::slide(const Shape& base, Vec3 offset, Vec3 delta, int pass, float cos_limit,
                    float support_top, std::uint32_t& flags) const {
    // Half the radius per step, 0.25 m for a radius of 0.5, but at least 1 cm so that a capsule of
    // no radius still gets on.
    const float max_step = std::max(base.radius * 0.5f, 0.01f);
    Vec3 remaining = delta;
    for (int i = 0; i < kMaxMoveSteps && length2(remaining) > 1e-14f; ++i) {
        const float left = glm::length(remaining);
        const Vec3 dir = remaining / left;
        const float free = free_distance(geom::translated(base, offset), dir, left);
        // Takes the free stretch when it is longer than a normal step, and no more than what is
        // left. With 3 m to go and 2 m free it goes 2 m at once, then 0.25 m at a time near the
        // obstacle.
        const float step = std::min(left, std::max(free, max_step));
        offset += dir * step;
        remaining -= dir * step;
        bool landed = false;
        for (int it = 0; it < kPushIterations; ++it) {
            const auto c = deepest(geom::translated(base, offset));
            if (!c) break;
            const Vec3 n = c->normal;
            const bool walkable = n.y >= cos_limit;
            // On an edge the contact normal leans although the face itself is level enough. That
            // counts as support only when the touch point is not above support_top; otherwise the
            // side of a high ledge would carry the capsule.
            const bool support =
                walkable || (c->surface.y >= cos_limit && n.y > 0 && c->point.y <= support_top);
            if (pass == kPassDown && support) {
                // Straight up, so that standing on a slope or an edge does not creep off it.
                offset.y += (c->depth + kSkin) / std::max(n.y, 0.25f);
                flags |= kCollidedBelow;
                landed = true;
                // Tests again, because the lift may have brought the capsule against something
                // else.
                continue;
            }
            Vec3 out = n;
            float push = c->depth + kSkin;
            if (pass == kPassSide && !walkable && n.y >= 0) {
                // Too steep to walk: a wall, whatever its tilt, so walking never climbs it.
                const Vec3 flat(n.x, 0, n.z);
                const float fl = glm::length(flat);
                if (fl > 1e-3f) {
                    out = flat / fl;
                    // A flattened push must be longer to clear the same depth: with a flat part of
                    // 0.5 it doubles. The bound of 0.2 limits it to five times.
                    push /= std::max(fl, 0.2f);
                }
            }
            offset += out * push;
            // Takes away only the part that runs into the surface: (1, 0, 1) against a wall with
            // normal (-1, 0, 0) goes on as (0, 0, 1).
            const float into = glm::dot(remaining, out);
            if (into < 0) remaining -= out * into;
            // A normal pointing clearly down is a ceiling; what is neither that nor walkable
            // counts as a side.
            flags |= walkable ? kCollidedBelow : (n.y < -0.5f ? kCollidedAbove : kCollidedSides);
        }
        // Once it stands, the rest of the way down is dropped.
        if (landed) break;
    }
    return offset;
}

// Up by the step height, across, then down again: climbs a ledge no higher than the step and
// otherwise ends where one straight move would.
Vec3 Physics::walk(const Shape& base, Vec3 d, float step, float cos_limit,
                   std::uint32_t& flags) const {
    const Vec3 across(d.x, 0, d.z);
    const float up = std::max(d.y, 0.0f);
    const float down = std::max(-d.y, 0.0f);
    // The lowest point of the capsule before the move. Ledges count as support up to the step
    // height above it, plus a millimetre for rounding.
    const float foot = std::min(base.p0.y, base.p1.y) - base.radius;
    const float support_top = foot + step + 1e-3f;
    std::uint32_t up_flags = kCollidedNone;
    Vec3 offset =
        slide(base, Vec3(0), Vec3(0, up + step, 0), kPassUp, cos_limit, support_top, up_flags);
    // A ceiling met while only lifting for the step is not a bump of the head.
    flags |= up_flags & (up > 0 ? ~0u : ~std::uint32_t{kCollidedAbove});
    if (up_flags && step > 0) flags |= kLiftTouched;
    // How much of the lift really happened. With a step of 0.3 and a ceiling 0.1 above, the
    // capsule rose 0.1, and only that much is added to the way down.
    const float lifted = std::clamp(offset.y - up, 0.0f, step);
    offset = slide(base, offset, across, kPassSide, cos_limit, support_top, flags);
    // Undoes the lift along with the fall, so on level ground the capsule ends at the height it
    // started from.
    return slide(base, offset, Vec3(0, -(down + lifted), 0), kPassDown, cos_limit, support_top,
                 flags);
}

// Moves a capsule by d as far as the solids allow, then writes position, velocity, grounded state
// and flags back to the controller. It acts at once, not at the next step.
std::uint32_t Physics::move_character(CharacterController& cc, Vec3 d) {
    prepare_query();
    const std::uint32_t slot = cc.slot_;
    refresh(slot);
    // A copy, because refresh() overwrites the entry after the move.
    const Shape base = entries_[slot].shape;
    Transform& t = cc.transform();
    const Vec3 start = t.position();
    // The smallest upward part of a normal that counts as walkable: 0.707 for a limit of 45
    // degrees. Limits above 90 are treated as 90 here.
    const float cos_limit = std::cos(glm::radians(std::clamp(cc.slope_limit_, 0.0f, 90.0f)));
    const Vec3 across(d.x, 0, d.z);
    // The full height of the capsule, from the ends of its core plus a radius at each. A step is
    // not taken to be higher than that.
    const float core = glm::length(base.p1 - base.p0) + 2 * base.radius;
    // Without sideways motion there is no ledge to climb, so no lift is tried.
    const float step =
        length2(across) > 1e-12f ? std::clamp(cc.step_offset_, 0.0f, std::max(core, 0.0f)) : 0.0f;
    // Sliding turns the move, but never takes it further than its length.
    gather_solids(geom::inflated(geom::bounds(base), glm::length(d) + step + kGroundProbe + 0.01f),
                  entries_[slot].rig);

    std::uint32_t flags = kCollidedNone;
    Vec3 offset = walk(base, d, step, cos_limit, flags);
    // The lift can hurt: it catches on a low ceiling, or sets the capsule down on a slope too
    // steep to stand on (repeated steps would climb it). When the lifted walk ran into something,
    // walk again without the lift and keep the better: standing beats falling; then a lift that
    // touched something loses, and otherwise the one that got further wins.
    if (step > 0 && cc.grounded_ &&
        ((flags & (kCollidedSides | kLiftTouched)) || !(flags & kCollidedBelow))) {
        std::uint32_t flat_flags = kCollidedNone;
        const Vec3 flat = walk(base, d, 0, cos_limit, flat_flags);
        const bool lifted_stands = flags & kCollidedBelow;
        const bool flat_stands = flat_flags & kCollidedBelow;
        // Standing decides first. Only when both or neither stand do the touched lift and the way
        // gained along the wanted direction count, with a tiny margin so that rounding does not
        // switch between the two.
        bool take_flat = flat_stands && !lifted_stands;
        if (flat_stands == lifted_stands)
            take_flat =
                (flags & kLiftTouched) || glm::dot(flat, across) > glm::dot(offset, across) + 1e-6f;
        if (take_flat) {
            offset = flat;
            flags = flat_flags;
        }
    }
    // The bit serves only the choice above and must not reach the caller.
    flags &= ~std::uint32_t{kLiftTouched};
    // A move with no downward part, such as plain walking, may touch nothing below, so the ground
    // is looked for 2 cm under the feet. An upward move is left out, so a jump does not count as
    // grounded while it rises.
    if (!(flags & kCollidedBelow) && d.y <= 0) {
        const Shape probe = geom::translated(base, offset + Vec3(0, -kGroundProbe, 0));
        const float foot = std::min(base.p0.y, base.p1.y) - base.radius + offset.y;
        for (std::uint32_t s : scratch_) {
            const auto c = geom::penetration(probe, entries_[s].shape);
            if (c && (c->normal.y >= cos_limit || (c->surface.y >= cos_limit && c->normal.y > 0 &&
                                                   c->point.y <= foot + 1e-3f))) {
                flags |= kCollidedBelow;
                break;
            }
        }
    }

    t.set_position(start + offset);
    // Queries later in the same frame then find the capsule where it now stands.
    refresh(slot);
    const float dt = runtime().time().delta;
    // From the way really covered, so a capsule stopped by a wall reports less than it was asked
    // for. A frame of no length gives 0.
    cc.velocity_ = dt > 0 ? offset / dt : Vec3(0);
    cc.grounded_ = (flags & kCollidedBelow) != 0;
    cc.flags_ = flags;
    return flags;
}

// Advances one body by dt: speed first, then position, pushing its shapes out of solids on the
// way. The other side of a contact gets no push, and nothing bounces.
void Physics::step_body(RigidBody& b, float dt) {
    if (b.kinematic_) {
        // Forces given to a kinematic body are dropped, not saved for later.
        b.force_ = Vec3(0);
        return;
    }
    // force_ is an acceleration already, as add_force() divides by the mass. From rest with a
    // gravity of -9.81 and dt 0.02 the speed becomes -0.1962 m/s and the travel about -0.0039 m.
    Vec3 v = b.velocity_ + (b.force_ + (b.use_gravity_ ? gravity_ : Vec3(0))) * dt;
    b.force_ = Vec3(0);
    // A drag of 2 at dt 0.02 keeps 0.96 of the speed. The bound at 0 makes a very large drag stop
    // the body instead of turning it round.
    v *= std::max(0.0f, 1.0f - b.drag_ * dt);
    if (!finite(v)) v = Vec3(0);
    const Vec3 travel = v * dt;
    Transform& t = b.transform();

    // The shapes stay where the step began; each test moves them by offset instead.
    shapes_.clear();
    Aabb box;
    float thin = kInfinity;
    for (std::uint32_t slot : b.colliders_) {
        const Entry& e = entries_[slot];
        // Triggers do not hold a body back: with nothing but triggers it moves freely.
        if (e.trigger || !e.placed) continue;
        box = shapes_.empty() ? e.box : geom::merged(box, e.box);
        shapes_.push_back(e.shape);
        thin = std::min(thin, thickness(e.shape));
    }
    Vec3 offset(0);
    if (shapes_.empty()) {
        offset = travel;
    } else if (length2(travel) > 0) {
        const float len = glm::length(travel);
        // Gathers once for the whole travel, with a small margin. Giving b as the rig leaves out
        // its own colliders.
        gather_solids(geom::inflated(box, len + 0.01f), &b);
        // Enough sub-steps that none is longer than the thinnest part: 1 m of travel with a
        // thickness of 0.25 makes 4. The 1 cm floor keeps a flat shape from dividing by 0.
        const int steps = static_cast<int>(
            std::clamp(std::ceil(len / std::max(thin, 0.01f)), 1.0f, float(kMaxBodySteps)));
        const float h = dt / float(steps);
        for (int i = 0; i < steps; ++i) {
            // Uses v as the contacts have left it, so after a hit the remaining sub-steps follow
            // the surface.
            offset += v * h;
            for (int it = 0; it < kPushIterations; ++it) {
                std::optional<Contact> best;
                // A body may have several shapes; the deepest contact among them all is cleared
                // first.
                for (const Shape& s : shapes_) {
                    auto c = deepest(geom::translated(s, offset));
                    if (c && (!best || c->depth > best->depth)) best = c;
                }
                if (!best) break;
                offset += best->normal * (best->depth + kSkin);
                const float into = glm::dot(v, best->normal);
                // Drops only the speed into the surface; the rest stays, so the body slides along.
                if (into < 0) v -= best->normal * into;
            }
        }
    }
    b.velocity_ = v;
    if (length2(offset) > 0) {
        t.set_position(t.position() + offset);
        // Refreshed at once, because the bodies that step after this one test against these
        // entries.
        for (std::uint32_t slot : b.colliders_)
            refresh(slot);
    }
}

// ---- the step and trigger pairs ------------------------------------------------------------

void Physics::physics_step() {
    const float dt = runtime().time().delta;
    // While time stands still nothing moves and no trigger hook runs, stays included.
    if (!(dt > 0)) return;
    sync_all();
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        step_body(*bodies_[i], dt);
    find_pairs();
    dispatch_pairs();
}

void Physics::find_pairs() {
    found_.clear();
    // Records a pair with the lower id as a, so the same two colliders give the same key at each
    // step.
    auto add = [&](const Entry& x, const Entry& y) {
        const bool x_low = x.id < y.id;
        const Entry& lo = x_low ? x : y;
        const Entry& hi = x_low ? y : x;
        Pair p;
        p.key = (std::uint64_t{lo.id} << 32) | hi.id;
        p.a = lo.collider;
        p.b = hi.collider;
        auto rig_object = [](const Entry& e) -> GameObject* {
            // Null when the body is on the collider's own object, so that tell() does not tell one
            // object twice.
            if (!e.body || &e.body->game_object() == e.object) return nullptr;
            return &e.body->game_object();
        };
        p.a_rig = rig_object(lo);
        p.b_rig = rig_object(hi);
        found_.push_back(p);
    };
    // Starts from the moving colliders only: two static ones do not make a pair, even when they
    // overlap.
    for (std::size_t i = 0; i < moving_.size(); ++i) {
        const Entry& m = entries_[moving_[i]];
        if (!m.placed) continue;
        const std::uint32_t stamp = next_stamp();
        visit_box(m.box, kVisitTrigger, [&](std::uint32_t slot) {
            Entry& t = entries_[slot];
            if (t.stamp == stamp) return;
            t.stamp = stamp;
            if (!t.placed || !geom::overlaps(m.box, t.box) || !geom::overlap(m.shape, t.shape))
                return;
            add(m, t);
        });
        // Begins after i, so two moving colliders are compared once.
        for (std::size_t j = i + 1; j < moving_.size(); ++j) {
            const Entry& n = entries_[moving_[j]];
            // At least one must be a trigger, and parts of the same rig do not trigger each other.
            if (!n.placed || (!m.trigger && !n.trigger) || m.rig == n.rig) continue;
            if (!geom::overlaps(m.box, n.box) || !geom::overlap(m.shape, n.shape)) continue;
            add(m, n);
        }
    }
    // The merge in dispatch_pairs() needs both lists in ascending order of key.
    std::sort(found_.begin(), found_.end(),
              [](const Pair& x, const Pair& y) { return x.key < y.key; });
}

void Physics::dispatch_pairs() {
    // Merge last step's pairs with this step's: only in the old list -> exit, in both -> stay,
    // only in the new one -> enter.
    next_pairs_.clear();
    ending_.clear();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < pairs_.size() || j < found_.size()) {
        // Its collider was removed, and remove_collider() has seen to the exit.
        if (i < pairs_.size() && pairs_[i].gone) {
            ++i;
        } else if (j == found_.size() || (i < pairs_.size() && pairs_[i].key < found_[j].key)) {
            ending_.push_back(pairs_[i++]);
        } else if (i == pairs_.size() || found_[j].key < pairs_[i].key) {
            next_pairs_.push_back(found_[j++]);
        } else {
            // Takes the new record, whose rigs are current, and carries over who has already heard
            // the enter.
            Pair p = found_[j++];
            p.fresh = false;
            p.told = pairs_[i++].told;
            next_pairs_.push_back(p);
        }
    }
    pairs_.swap(next_pairs_);

    // Above 0, compact_pairs() does nothing, so the indices in the loops below stay valid when a
    // hook removes a collider.
    ++depth_;
    for (std::size_t k = 0; k < ending_.size(); ++k) {
        if (ending_[k].gone) continue;
        // Flagged before the hooks run, so that a removal from within them does not queue this
        // exit again.
        ending_[k].gone = true;
        const Pair p = ending_[k];
        // An exit goes only to a side that has heard the enter.
        if (p.told & 1) tell(Hook::Exit, *p.a, p.a_rig, *p.b);
        if (p.told & 2) tell(Hook::Exit, *p.b, p.b_rig, *p.a);
    }
    // Hooks may disable or destroy colliders: that flags their pairs as gone (and tells the
    // exits) but never resizes pairs_ while this loop runs.
    for (std::size_t k = 0; k < pairs_.size(); ++k) {
        if (pairs_[k].gone) continue;
        const Hook h = pairs_[k].fresh ? Hook::Enter : Hook::Stay;
        pairs_[k].fresh = false;
        const Pair p = pairs_[k];
        // Noted before the call: if the hook itself disables a collider, this side has heard its
        // enter and gets the matching exit.
        pairs_[k].told |= 1;
        tell(h, *p.a, p.a_rig, *p.b);
        // When the first side's hook ended the pair, the second is not told; if it had not heard
        // the enter, it gets no exit either.
        if (pairs_[k].gone) continue;
        pairs_[k].told |= 2;
        tell(h, *p.b, p.b_rig, *p.a);
    }
    ending_.clear();
    --depth_;
    compact_pairs();
}

// Flags the pair and queues a copy, since the pair itself may be erased or overwritten before its
// exit is told.
void Physics::end_pair(Pair& p, std::uint8_t told) {
    p.gone = true;
    Pair q = p;
    q.told = told;
    exit_queue_.push_back(q);
}

void Physics::drain_exits() {
    if (draining_) return;  // the outer drain picks up what nested removals queue
    draining_ = true;
    ++depth_;
    // By index and with a copy of each pair, because a hook can remove a collider, which adds to
    // the queue and may reallocate it.
    for (std::size_t k = 0; k < exit_queue_.size(); ++k) {
        const Pair p = exit_queue_[k];
        if (p.told & 1) tell(Hook::Exit, *p.a, p.a_rig, *p.b);
        if (p.told & 2) tell(Hook::Exit, *p.b, p.b_rig, *p.a);
    }
    exit_queue_.clear();
    --depth_;
    draining_ = false;
}

void Physics::compact_pairs() {
    if (depth_ != 0) return;
    std::erase_if(pairs_, [](const Pair& p) { return p.gone; });
}

// Tells the collider's own object first, then the object of its body when that is another one, so
// a script beside the body hears of colliders further down.
void Physics::tell(Hook h, Collider& self, GameObject* rig_object, Collider& other) {
    tell_object(h, self.game_object(), other);
    if (rig_object) tell_object(h, *rig_object, other);
}

// Every enabled behaviour of a shown, living object hears it; the components added by a hook
// wait for the next step.
void Physics::tell_object(Hook h, GameObject& o, Collider& other) {
    if (o.destroyed() || !o.active_in_hierarchy()) return;
    const std::size_t n = o.component_count();
    // The count is checked again at each turn, as a hook may remove components or destroy the
    // object.
    for (std::size_t i = 0; i < n && i < o.component_count() && !o.destroyed(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(&o.component(i));
        if (!b || !b->is_active_and_enabled()) continue;
        runtime().guard(b, hook_name(static_cast<int>(h)), [&] {
            switch (h) {
                case Hook::Enter:
                    b->on_trigger_enter(other);
                    break;
                case Hook::Stay:
                    b->on_trigger_stay(other);
                    break;
                case Hook::Exit:
                    b->on_trigger_exit(other);
                    break;
            }
        });
    }
}

// ---- components ----------------------------------------------------------------------------

void Collider::bind(Binder<Collider>& b) {
    b.property("isTrigger", &Collider::is_trigger_, &Collider::set_trigger);
    b.property("center", &Collider::center_, &Collider::set_center);
}

// Refreshing also moves a static collider to the other grid, as solids and triggers are kept
// apart.
void Collider::set_trigger(bool on) {
    if (is_trigger_ == on) return;
    is_trigger_ = on;
    shape_changed();
}

void Collider::set_center(Vec3 c) {
    if (!finite(c)) return;
    center_ = c;
    shape_changed();
}

// Without a module there is nothing to refresh: add_collider() takes the shape when the collider
// is registered.
void Collider::shape_changed() {
    if (physics_) physics_->refresh_collider(*this);
}

// Null while the collider is not registered, when it is static, and when a character capsule is
// its rig.
RigidBody* Collider::attached_rigid_body() const {
    return physics_ ? physics_->entries_[slot_].body : nullptr;
}

// Worked out from the transform as it is now and not from the cached entry, so it also holds for a
// disabled collider or one just moved.
Bounds Collider::bounds() const {
    Shape s;
    world_shape(s);
    const Aabb b = geom::bounds(s);
    return {b.min, b.max};
}

// With no physics module yet this does nothing; the module's constructor collects the colliders
// enabled before it.
void Collider::on_enable() {
    if (Physics* p = runtime().module<Physics>()) p->add_collider(*this);
}

void Collider::on_disable() {
    if (physics_) physics_->remove_collider(*this);
}

void BoxCollider::bind(Binder<BoxCollider>& b) {
    b.property("size", &BoxCollider::size_, &BoxCollider::set_size);
}

// Negative sides are taken as positive; a size that is not finite is ignored.
void BoxCollider::set_size(Vec3 s) {
    if (!finite(s)) return;
    size_ = glm::abs(s);
    shape_changed();
}

void BoxCollider::world_shape(Shape& out) const {
    const Transform& t = transform();
    // Half extents in world units: a size of 1 at scale 2 gives 0.5 * 2 = 1 to each side of the
    // centre.
    out = geom::make_box(t.transform_point(center()), t.rotation(),
                         glm::abs(size_ * t.lossy_scale()) * 0.5f);
}

void SphereCollider::bind(Binder<SphereCollider>& b) {
    b.property("radius", &SphereCollider::radius_, &SphereCollider::set_radius);
}

void SphereCollider::set_radius(float r) {
    if (!std::isfinite(r)) return;
    radius_ = std::max(0.0f, r);
    shape_changed();
}

void SphereCollider::world_shape(Shape& out) const {
    const Transform& t = transform();
    const Vec3 s = glm::abs(t.lossy_scale());
    const Vec3 c = t.transform_point(center());
    // A sphere stays a sphere, so the largest scale decides: a radius of 0.5 at scale (1, 3, 2)
    // becomes 1.5.
    out = geom::make_round(c, c, radius_ * std::max({s.x, s.y, s.z}));
}

void CapsuleCollider::bind(Binder<CapsuleCollider>& b) {
    b.property("radius", &CapsuleCollider::radius_, &CapsuleCollider::set_radius);
    b.property("height", &CapsuleCollider::height_, &CapsuleCollider::set_height);
    b.property("direction", &CapsuleCollider::direction_, &CapsuleCollider::set_direction);
}

void CapsuleCollider::set_radius(float r) {
    if (!std::isfinite(r)) return;
    radius_ = std::max(0.0f, r);
    shape_changed();
}

void CapsuleCollider::set_height(float h) {
    if (!std::isfinite(h)) return;
    height_ = std::max(0.0f, h);
    shape_changed();
}

void CapsuleCollider::set_direction(CapsuleDirection d) {
    direction_ = d;
    shape_changed();
}

void CapsuleCollider::world_shape(Shape& out) const {
    const Transform& t = transform();
    const Vec3 s = glm::abs(t.lossy_scale());
    // The direction serves as an axis index, and the other two follow in a circle: for 1 they are
    // 2 and 0. The larger scale of those two stretches the radius.
    const int along = static_cast<int>(direction_);
    const int a = (along + 1) % 3;
    const int b = (along + 2) % 3;
    const float r = radius_ * std::max(s[a], s[b]);
    // Half the length of the core between the round ends: a height of 2 with a radius of 0.5
    // leaves 0.5. A height below twice the radius gives 0, and the capsule becomes a sphere.
    const float half = std::max(0.0f, height_ * s[along] * 0.5f - r);
    Vec3 axis(0);
    axis[along] = 1;
    axis = t.rotation() * axis;
    const Vec3 c = t.transform_point(center());
    out = geom::make_round(c - axis * half, c + axis * half, r);
}

void CharacterController::bind(Binder<CharacterController>& b) {
    b.property("height", &CharacterController::height_, &CharacterController::set_height);
    b.property("radius", &CharacterController::radius_, &CharacterController::set_radius);
    b.property("stepOffset", &CharacterController::step_offset_,
               &CharacterController::set_step_offset);
    b.property("slopeLimit", &CharacterController::slope_limit_,
               &CharacterController::set_slope_limit);
}

// Moves the capsule and returns what it touched. A disabled controller does not move, and its
// velocity and grounded state stay as they were.
std::uint32_t CharacterController::move(Vec3 displacement) {
    if (!is_active_and_enabled()) return kCollidedNone;
    // A displacement that is not finite becomes a move by nothing, which still updates the
    // grounded state.
    if (!finite(displacement)) displacement = Vec3(0);
    if (Physics* p = physics_module()) return p->move_character(*this, displacement);
    // Without physics the whole displacement is taken, and the capsule counts as not grounded,
    // having touched nothing.
    transform().set_position(transform().position() + displacement);
    const float dt = time().delta;
    velocity_ = dt > 0 ? displacement / dt : Vec3(0);
    grounded_ = false;
    flags_ = kCollidedNone;
    return flags_;
}

void CharacterController::set_height(float h) {
    if (!std::isfinite(h)) return;
    height_ = std::max(0.0f, h);
    shape_changed();
}

void CharacterController::set_radius(float r) {
    if (!std::isfinite(r)) return;
    radius_ = std::max(0.0f, r);
    shape_changed();
}

// Not part of the shape, so nothing is refreshed; the next move reads it.
void CharacterController::set_step_offset(float s) {
    if (std::isfinite(s)) step_offset_ = std::max(0.0f, s);
}

void CharacterController::set_slope_limit(float degrees) {
    if (std::isfinite(degrees)) slope_limit_ = std::clamp(degrees, 0.0f, 180.0f);
}

// Always upright, whatever the object's rotation; the centre follows the object's axes.
void CharacterController::world_shape(Shape& out) const {
    const Transform& t = transform();
    const Vec3 s = glm::abs(t.lossy_scale());
    // Only the sideways scales widen the capsule, and only the vertical one stretches its height.
    const float r = radius_ * std::max(s.x, s.z);
    const float half = std::max(0.0f, height_ * s.y * 0.5f - r);
    const Vec3 c = t.transform_point(center());
    out = geom::make_round(c - Vec3(0, half, 0), c + Vec3(0, half, 0), r);
}

void RigidBody::bind(Binder<RigidBody>& b) {
    b.property("velocity", &RigidBody::velocity_, &RigidBody::set_velocity);
    b.property("useGravity", &RigidBody::use_gravity_, &RigidBody::set_use_gravity);
    b.property("kinematic", &RigidBody::kinematic_, &RigidBody::set_kinematic);
    b.property("mass", &RigidBody::mass_, &RigidBody::set_mass);
    b.property("drag", &RigidBody::drag_, &RigidBody::set_drag);
}

void RigidBody::set_velocity(Vec3 v) {
    if (finite(v)) velocity_ = v;
}

// Turning a body kinematic clears its speed and waiting forces, so it does not carry on with them
// when turned back.
void RigidBody::set_kinematic(bool on) {
    kinematic_ = on;
    if (on) {
        velocity_ = Vec3(0);
        force_ = Vec3(0);
    }
}

// add_force() divides by the mass, so 0, negative and non-finite values are refused and the old
// mass stays.
void RigidBody::set_mass(float m) {
    if (std::isfinite(m) && m > 0) mass_ = m;
}

void RigidBody::set_drag(float d) {
    if (std::isfinite(d)) drag_ = std::max(0.0f, d);
}

// The first two modes add up in force_ until the next step applies them over its time; the last
// two change the speed at once. With mass 2, a Force of 10 gives 0.1 m/s over a step of 0.02, an
// Impulse of 10 gives 5 m/s.
void RigidBody::add_force(Vec3 force, ForceMode mode) {
    if (kinematic_ || !finite(force)) return;
    switch (mode) {
        case ForceMode::Force:
            force_ += force / mass_;
            break;
        case ForceMode::Acceleration:
            force_ += force;
            break;
        case ForceMode::Impulse:
            velocity_ += force / mass_;
            break;
        case ForceMode::VelocityChange:
            velocity_ += force;
            break;
    }
}

void RigidBody::add_explosion_force(float force, Vec3 position, float radius,
                                    float upwards_modifier, ForceMode mode) {
    if (kinematic_ || !std::isfinite(force) || !finite(position) || !std::isfinite(radius) ||
        !std::isfinite(upwards_modifier))
        return;
    const Vec3 centre = world_center_of_mass();
    const float distance = glm::length(centre - position);
    // A radius of 0 or less means no limit and no falloff.
    if (radius > 0 && distance > radius) return;
    // Falls in a straight line to 0 at the edge: 2 m away with a radius of 8 leaves 0.75 of the
    // force.
    const float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    // Lowering the origin tilts the push upwards; the distance and falloff above still use the
    // true position.
    const Vec3 from = position - Vec3(0, upwards_modifier, 0);
    Vec3 dir = centre - from;
    const float len = glm::length(dir);
    // A body right at the origin has no direction of its own and is thrown straight up.
    dir = len > 1e-6f ? dir / len : Vec3(0, 1, 0);
    add_force(dir * (force * falloff), mode);
}

// The plain average of the centres of its solid shapes, not weighted by size. Shapes are computed
// anew, as the cached ones may be older than the transform. With no solid collider it is the
// object's position.
Vec3 RigidBody::world_center_of_mass() const {
    if (physics_) {
        Vec3 sum(0);
        int n = 0;
        for (std::uint32_t slot : colliders_) {
            const Physics::Entry& e = physics_->entries_[slot];
            if (e.trigger) continue;
            Shape s;
            e.collider->world_shape(s);
            sum += s.center;
            ++n;
        }
        if (n > 0) return sum / float(n);
    }
    return transform().position();
}

void RigidBody::on_enable() {
    if (Physics* p = runtime().module<Physics>()) p->add_body(*this);
}

// remove_body() hands the body's colliders to a rig further up or turns them static, so they stay
// in the world.
void RigidBody::on_disable() {
    if (physics_) physics_->remove_body(*this);
}

void register_physics_types(TypeRegistry& types) {
    types.add<Collider>("Collider");
    types.add<BoxCollider, Collider>("BoxCollider");
    types.add<SphereCollider, Collider>("SphereCollider");
    types.add<CapsuleCollider, Collider>("CapsuleCollider");
    types.add<CharacterController, Collider>("CharacterController");
    types.add<RigidBody>("RigidBody");
}

}  // namespace sortie
