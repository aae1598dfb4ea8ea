#pragma once
// Internal to the physics module: the records its parts share (the grid, the collider entries,
// the trigger pairs), its tuning constants and the broad-phase walk every query uses. Only the
// physics sources include it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/modules/physics.h"
#include "platform/modules/physics_geometry.h"

namespace sortie {
namespace physics_internal {

using geom::Aabb;
using geom::Contact;
using geom::Shape;

constexpr int kBucketBits = 12;
// A collider spanning more cells than this (the ground, a long wall) skips the grid: every query
// tests it directly, which is cheaper than filling hundreds of buckets.
constexpr std::int64_t kMaxCellsPerCollider = 64;
// A query box spanning more cells than this walks the colliders instead of the cells.
constexpr std::int64_t kMaxCellsPerQuery = 1024;
constexpr int kMaxCellCoord = 1 << 20;
// Gap left between a pushed-out shape and what it touched, so the next test starts clear.
constexpr float kSkin = 1e-4f;
// How far below its feet a capsule that did not move down still finds the ground it stands on.
constexpr float kGroundProbe = 0.02f;
constexpr int kMaxMoveSteps = 1024;
constexpr int kMaxBodySteps = 64;
constexpr int kPushIterations = 4;

enum Pass { kPassUp, kPassSide, kPassDown };
// Internal to a move: the lift for a step touched something.
constexpr std::uint32_t kLiftTouched = 0x100;
enum Visit : unsigned {
    kVisitSolid = 1,
    kVisitTrigger = 2,
    kVisitMovingSolid = 4,
    kVisitMovingTrigger = 8,
    kVisitMoving = kVisitMovingSolid | kVisitMovingTrigger,
};
// Static and moving colliders, solids and triggers, each in a grid of their own: the trigger
// pass then walks only triggers, and queries only what they can find.
enum GridIndex : std::uint8_t {
    kSolidGrid,
    kTriggerGrid,
    kMovingSolidGrid,
    kMovingTriggerGrid,
    kGridCount
};
constexpr unsigned kGridVisit[kGridCount] = {kVisitSolid, kVisitTrigger, kVisitMovingSolid,
                                             kVisitMovingTrigger};
// Room made in every bucket when the module starts, so that colliders moving into cells nobody
// used before (a mover, or static geometry moved by code) do not allocate in play.
constexpr std::size_t kBucketRoom = 8;

inline bool finite(Vec3 v) {
    return geom::is_finite(v);
}

inline float length2(Vec3 v) {
    return glm::dot(v, v);
}

// The thinnest a shape gets: a body moving no further than this per sub-step cannot skip
// through anything.
inline float thickness(const Shape& s) {
    if (s.kind == Shape::Kind::Box) return std::min({s.half.x, s.half.y, s.half.z});
    return s.radius;
}

inline Vec3 inverse_direction(Vec3 d) {
    const float inf = Physics::kInfinity;
    return {std::fabs(d.x) > 1e-12f ? 1.0f / d.x : inf, std::fabs(d.y) > 1e-12f ? 1.0f / d.y : inf,
            std::fabs(d.z) > 1e-12f ? 1.0f / d.z : inf};
}

inline const char* hook_name(int h) {
    static const char* const names[] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};
    return names[h];
}

}  // namespace physics_internal

using namespace physics_internal;

// ---- the module's records ------------------------------------------------------------------

// A hashed uniform grid over the ground plane (x, z): a city is wide and flat, so height adds
// little. Buckets shared by distant cells only cost a failed box test.
struct Physics::Grid {
    struct Range {
        int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
        bool in = false;   // inserted
        bool big = false;  // in the list every query tests
    };

    explicit Grid(float cell_size)
        : cell(cell_size), inv_cell(1.0f / cell_size), buckets(std::size_t{1} << kBucketBits) {}

    int coord(float v) const {
        const float c = std::floor(v * inv_cell);
        return static_cast<int>(std::clamp(c, -float(kMaxCellCoord), float(kMaxCellCoord)));
    }
    static std::size_t hash(int x, int z) {
        const std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                                static_cast<std::uint32_t>(z) * 0x85EBCA77u;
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
    static std::int64_t cells(const Range& r) {
        return std::int64_t(r.x1 - r.x0 + 1) * std::int64_t(r.z1 - r.z0 + 1);
    }
    const std::vector<std::uint32_t>& bucket(int x, int z) const { return buckets[hash(x, z)]; }

    Range insert(std::uint32_t slot, const Aabb& b) {
        Range r = range(b);
        r.in = true;
        if (cells(r) > kMaxCellsPerCollider) {
            r.big = true;
            big.push_back(slot);
        } else {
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
    bool same_cells(const Range& r, const Aabb& b) const {
        const Range n = range(b);
        return n.x0 == r.x0 && n.z0 == r.z0 && n.x1 == r.x1 && n.z1 == r.z1;
    }
    // The area rays walk through only ever grows; a ray crossing a little empty space costs
    // less than keeping it tight. Its cells are kept with it: every query clips to them, and
    // the area seldom grows once a scene has settled.
    void grow(const Aabb& b) {
        const Aabb before = bounds;
        bounds = has_bounds ? geom::merged(bounds, b) : b;
        if (!has_bounds || !same_box(before, bounds)) all = range(bounds);
        has_bounds = true;
    }
    static bool same_box(const Aabb& a, const Aabb& b) { return a.min == b.min && a.max == b.max; }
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
    Range all;  // the cells of `bounds`
    bool has_bounds = false;
};

struct Physics::Entry {
    // What every broad-phase visit reads first, together at the front of the entry so that a
    // candidate turned away costs one cache line.
    std::uint32_t stamp = 0;
    LayerMask layer = 1;
    bool trigger = false;
    bool placed = false;  // the shape is finite, so queries can reach it
    bool live = false;
    std::uint8_t grid = 0;
    // What the collider moves with: a rigid body or a character capsule (itself, for the capsule).
    // Colliders with a rig are "moving": they are listed in moving_ and live in a moving grid,
    // which follows them every time they move.
    Object* rig = nullptr;
    Aabb box;

    Collider* collider = nullptr;
    const GameObject* object = nullptr;
    RigidBody* body = nullptr;  // the rig when it is a body
    Shape shape;
    Grid::Range cells;
    std::uint32_t id = 0;  // never reused, so pair keys stay unique
    int layer_value = 0;
    std::int32_t moving_index = -1;
    std::int32_t next_on_object = -1;  // the next collider on the same object
    bool pending = false;              // in pending_
    bool character = false;
};

// One candidate of a move, its box and shape at hand: a move tests its candidates over and over,
// and they sit together instead of across the collider table.
struct Physics::Candidate {
    Aabb box;
    const Shape* shape = nullptr;
};

struct Physics::Pair {
    std::uint64_t key = 0;
    Collider* a = nullptr;  // the lower id
    Collider* b = nullptr;
    GameObject* a_rig = nullptr;  // a's body's object, when it is not a's own
    GameObject* b_rig = nullptr;
    bool fresh = true;
    bool gone = false;
    std::uint8_t told = 0;  // bit 0: a's side heard the enter; bit 1: b's side
};

// ---- broad phase ---------------------------------------------------------------------------

// Calls f(slot) for every collider that may touch `box`, some more than once.
template <class F>
void Physics::visit_box(const Aabb& box, unsigned what, F&& f) {
    // Every grid has the module's cell size, so the box covers the same cells in each.
    const Grid::Range cover = grids_[0].range(box);
    for (std::uint8_t gi = 0; gi < kGridCount; ++gi) {
        if (!(what & kGridVisit[gi])) continue;
        const Grid& g = grids_[gi];
        for (std::uint32_t slot : g.big)
            f(slot);
        if (!g.has_bounds) continue;
        Grid::Range r = cover;
        const Grid::Range& all = g.all;
        r.x0 = std::max(r.x0, all.x0);
        r.z0 = std::max(r.z0, all.z0);
        r.x1 = std::min(r.x1, all.x1);
        r.z1 = std::min(r.z1, all.z1);
        if (r.x0 > r.x1 || r.z0 > r.z1) continue;
        if (Grid::cells(r) > kMaxCellsPerQuery) {
            for (std::uint32_t slot = 0; slot < entries_.size(); ++slot) {
                const Entry& e = entries_[slot];
                if (e.live && e.grid == gi && e.cells.in && !e.cells.big) f(slot);
            }
            continue;
        }
        for (int x = r.x0; x <= r.x1; ++x)
            for (int z = r.z0; z <= r.z1; ++z)
                for (std::uint32_t slot : g.bucket(x, z))
                    f(slot);
    }
}

// Walks the cells the ray crosses, nearest first. on_hit(slot, hit) returns the distance beyond
// which nothing more is wanted.
template <class F>
void Physics::cast_ray(Vec3 origin, Vec3 dir, float max_distance, LayerMask mask, bool triggers,
                       F&& on_hit) {
    const std::uint32_t stamp = next_stamp();
    const Vec3 inv = inverse_direction(dir);
    float cutoff = max_distance;
    auto test = [&](std::uint32_t slot) {
        Entry& e = entries_[slot];
        if (e.stamp == stamp) return;
        e.stamp = stamp;
        if (!e.placed || !(e.layer & mask) || (e.trigger && !triggers)) return;
        float t0;
        float t1;
        if (!geom::ray_aabb(e.box, origin, inv, cutoff, t0, t1)) return;
        if (auto h = geom::ray_cast(e.shape, origin, dir, cutoff)) cutoff = on_hit(slot, *h);
    };
    const std::uint8_t with_triggers[] = {kSolidGrid, kTriggerGrid, kMovingSolidGrid,
                                          kMovingTriggerGrid};
    const std::uint8_t solid_only[] = {kSolidGrid, kMovingSolidGrid};
    const std::uint8_t* walked = triggers ? with_triggers : solid_only;
    const int grid_count = triggers ? 4 : 2;
    Aabb area;
    bool any = false;
    for (int k = 0; k < grid_count; ++k) {
        const Grid& g = grids_[walked[k]];
        for (std::uint32_t slot : g.big)
            test(slot);
        if (!g.has_bounds) continue;
        area = any ? geom::merged(area, g.bounds) : g.bounds;
        any = true;
    }
    if (!any) return;
    float t_enter;
    float t_exit;
    if (!geom::ray_aabb(geom::inflated(area, 1e-3f), origin, inv, cutoff, t_enter, t_exit)) return;
    const Grid& g0 = grids_[0];
    const Vec3 p = origin + dir * t_enter;
    int ix = g0.coord(p.x);
    int iz = g0.coord(p.z);
    const int sx = dir.x > 0 ? 1 : (dir.x < 0 ? -1 : 0);
    const int sz = dir.z > 0 ? 1 : (dir.z < 0 ? -1 : 0);
    const float cell = cell_size_;
    float next_x = sx ? ((ix + (sx > 0)) * cell - origin.x) * inv.x : kInfinity;
    float next_z = sz ? ((iz + (sz > 0)) * cell - origin.z) * inv.z : kInfinity;
    const float step_x = sx ? cell * std::fabs(inv.x) : kInfinity;
    const float step_z = sz ? cell * std::fabs(inv.z) : kInfinity;
    if (std::isinf(inv.x)) next_x = kInfinity;
    if (std::isinf(inv.z)) next_z = kInfinity;
    for (int guard = 0; guard < (1 << 22); ++guard) {
        for (int k = 0; k < grid_count; ++k)
            for (std::uint32_t slot : grids_[walked[k]].bucket(ix, iz))
                test(slot);
        // Everything hit before the next cell has been seen: a hit point lies in a cell the ray
        // has already crossed, and each collider sits in every cell its box covers.
        const float t_next = std::min(next_x, next_z);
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

}  // namespace sortie
