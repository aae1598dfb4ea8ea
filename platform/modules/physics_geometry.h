#pragma once
// The physics module's narrow phase: world shapes and the exact tests between them. Internal to
// platform/physics.cpp (and its tests); game code talks to platform/physics.h.
//
// Two kinds of shape cover every collider: an oriented box, and a "round" shape -- every point
// within `radius` of the segment p0..p1, which is a capsule, or a sphere when p0 == p1.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/core/math.h"

namespace sortie::geom {

struct Aabb {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
};

// Touching boxes overlap. Inline: the broad phase asks it of every candidate.
inline bool overlaps(const Aabb& a, const Aabb& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
           a.min.z <= b.max.z && a.max.z >= b.min.z;
}
// Inline, as the two below: every re-placed collider and every step of a move asks them.
inline bool is_finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool is_finite(const Aabb& a) {
    return is_finite(a.min) && is_finite(a.max);
}
Aabb inflated(const Aabb& a, float by);
Aabb merged(const Aabb& a, const Aabb& b);

struct Shape {
    enum class Kind : std::uint8_t { Box, Round };
    Kind kind = Kind::Round;
    Vec3 center{0, 0, 0};
    Vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // box: unit world axes
    Vec3 half{0, 0, 0};                                // box: half extents along them
    Vec3 p0{0, 0, 0};                                  // round: the core segment
    Vec3 p1{0, 0, 0};
    float radius = 0;
};

Shape make_box(Vec3 center, Quat rotation, Vec3 half_extents);
Shape make_round(Vec3 p0, Vec3 p1, float radius);
// These two run for every step of every move: inline, so that a slide does not pay a call and
// a copy through memory for each.
inline Shape translated(const Shape& s, Vec3 by) {
    Shape t = s;
    t.center += by;
    t.p0 += by;
    t.p1 += by;
    return t;
}
inline Aabb bounds(const Shape& s) {
    if (s.kind == Shape::Kind::Box) {
        Vec3 ext{0, 0, 0};
        for (int i = 0; i < 3; ++i)
            ext += glm::abs(s.axis[i]) * s.half[i];
        return {s.center - ext, s.center + ext};
    }
    const Vec3 r(s.radius);
    return {glm::min(s.p0, s.p1) - r, glm::max(s.p0, s.p1) + r};
}

// Origins closer than this to a shape count as inside it.
inline constexpr float kInsideTolerance = 1e-4f;

struct RayHit {
    float distance = 0;
    Vec3 normal{0, 0, 0};
};
// The ray's first entry into the shape within max_distance. A ray that starts inside the shape
// (or on its surface) does not hit it, so a cast from within a collider looks past it.
// `direction` must be unit length.
std::optional<RayHit> ray_cast(const Shape& s, Vec3 origin, Vec3 direction, float max_distance);

// Slab test against a box, for rays with precomputed 1/direction (infinite where the direction
// has no component). On success `t_enter`/`t_exit` bound the part of [0, max_distance] inside.
inline bool ray_aabb(const Aabb& box, Vec3 origin, Vec3 inv_direction, float max_distance,
                     float& t_enter, float& t_exit) {
    float t0 = 0;
    float t1 = max_distance;
    for (int i = 0; i < 3; ++i) {
        if (std::isinf(inv_direction[i])) {
            if (origin[i] < box.min[i] || origin[i] > box.max[i]) return false;
            continue;
        }
        float lo = (box.min[i] - origin[i]) * inv_direction[i];
        float hi = (box.max[i] - origin[i]) * inv_direction[i];
        if (lo > hi) std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
        if (t0 > t1) return false;
    }
    t_enter = t0;
    t_exit = t1;
    return true;
}

// Touching shapes overlap.
bool overlap(const Shape& a, const Shape& b);

// How far and which way `a` must move to stop overlapping `b` (normal is unit and points away
// from b). Shapes that only touch have no contact.
struct Contact {
    Vec3 normal{0, 1, 0};
    float depth = 0;
    // Where b is touched, and the outward normal of b's own surface there: for a box, the face
    // with the most upward normal among those the point lies on. Over a box edge the contact
    // normal leans, but the surface is still the top face a foot can stand on.
    Vec3 point{0, 0, 0};
    Vec3 surface{0, 1, 0};
};
std::optional<Contact> penetration(const Shape& a, const Shape& b);

// Building blocks, exposed for the tests.
Vec3 closest_on_segment(Vec3 a, Vec3 b, Vec3 p);
// Closest points between segments p0..p1 and q0..q1.
void closest_between_segments(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1, Vec3& on_p, Vec3& on_q);
Vec3 closest_on_box(const Shape& box, Vec3 p);

}  // namespace sortie::geom
