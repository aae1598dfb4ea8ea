#include "platform/modules/physics_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sortie::geom {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTiny = 1e-12f;

Vec3 to_local(const Shape& box, Vec3 p) {
    const Vec3 d = p - box.center;
    return {glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.axis[2])};
}

Vec3 to_world(const Shape& box, Vec3 l) {
    return box.center + box.axis[0] * l.x + box.axis[1] * l.y + box.axis[2] * l.z;
}

Vec3 clamp_to(Vec3 p, Vec3 half) {
    return glm::clamp(p, -half, half);
}

float length2(Vec3 v) {
    return glm::dot(v, v);
}

// The part of segment a..b (parameters in [0, 1]) inside the box of half extents `half` around
// the origin, by slabs; false when it misses.
bool segment_in_local_box(Vec3 a, Vec3 b, Vec3 half, float& t0, float& t1) {
    const Vec3 d = b - a;
    t0 = 0;
    t1 = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < kTiny) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        float lo = (-half[i] - a[i]) / d[i];
        float hi = (half[i] - a[i]) / d[i];
        if (lo > hi) std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
        if (t0 > t1) return false;
    }
    return true;
}

struct SegmentBox {
    float distance2 = 0;
    Vec3 on_segment{0, 0, 0};  // world
    Vec3 on_box{0, 0, 0};      // world
    bool crosses = false;      // the segment runs through the box
};

// Exact closest points between a segment and a box. When they are apart, the closest pair has
// a segment end on one side or a box edge on the other (a segment interior point facing a face
// interior means the segment is parallel to that face, and then an end or an edge does as well).
SegmentBox segment_box(Vec3 a, Vec3 b, const Shape& box) {
    const Vec3 la = to_local(box, a);
    const Vec3 lb = to_local(box, b);
    const Vec3 h = box.half;
    SegmentBox out;
    float t0 = 0;
    float t1 = 0;
    if (segment_in_local_box(la, lb, h, t0, t1)) {
        out.crosses = true;
        const Vec3 inside = la + (lb - la) * ((t0 + t1) * 0.5f);
        out.on_segment = out.on_box = to_world(box, inside);
        return out;
    }
    Vec3 best_s = la;
    Vec3 best_b = clamp_to(la, h);
    float best = length2(best_s - best_b);
    if (length2(lb - la) < kTiny) {  // a sphere's core: the clamped point is the answer
        out.distance2 = best;
        out.on_segment = a;
        out.on_box = to_world(box, best_b);
        return out;
    }
    auto consider = [&](Vec3 s, Vec3 q) {
        const float d = length2(s - q);
        if (d < best) {
            best = d;
            best_s = s;
            best_b = q;
        }
    };
    consider(lb, clamp_to(lb, h));
    // Along the two axes it does not run, a box edge sits at one fixed value, and the segment
    // covers an interval: their gap there is a floor under the edge's distance, so an edge whose
    // floor is no nearer than the best pair so far cannot win and is skipped. The floor is
    // lowered by more than rounding can move the exact test, so a skipped edge would have lost.
    const Vec3 lo = glm::min(la, lb);
    const Vec3 hi = glm::max(la, lb);
    // floor[m][0] at the -h side of axis m, floor[m][1] at the +h side.
    float floor[3][2];
    for (int m = 0; m < 3; ++m) {
        const float slack = 1e-5f * (std::fabs(lo[m]) + std::fabs(hi[m]) + h[m]) + 1e-30f;
        for (int side = 0; side < 2; ++side) {
            const float at = side ? h[m] : -h[m];
            const float g = std::max({lo[m] - at, at - hi[m], 0.0f}) - slack;
            floor[m][side] = g > 0 ? g * g : 0.0f;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            const int side_j = corner & 1;
            const int side_k = (corner >> 1) & 1;
            if ((floor[j][side_j] + floor[k][side_k]) * 0.999f >= best) continue;
            Vec3 e0{0, 0, 0};
            e0[j] = side_j ? h[j] : -h[j];
            e0[k] = side_k ? h[k] : -h[k];
            Vec3 e1 = e0;
            e0[i] = -h[i];
            e1[i] = h[i];
            Vec3 s;
            Vec3 q;
            closest_between_segments(la, lb, e0, e1, s, q);
            consider(s, q);
        }
    }
    out.distance2 = best;
    out.on_segment = to_world(box, best_s);
    out.on_box = to_world(box, best_b);
    return out;
}

// The most upward face of the box that `on_box` (a point of its surface) lies on.
Vec3 box_surface(const Shape& box, Vec3 on_box, Vec3 fallback) {
    const Vec3 l = to_local(box, on_box);
    Vec3 best = fallback;
    bool found = false;
    for (int i = 0; i < 3; ++i) {
        for (float side : {1.0f, -1.0f}) {
            if (l[i] * side < box.half[i] - kInsideTolerance) continue;
            const Vec3 n = box.axis[i] * side;
            if (!found || n.y > best.y) best = n;
            found = true;
        }
    }
    return best;
}

// A round shape whose core runs through a box: push it out along the box face that needs the
// least travel.
Contact round_inside_box(const Shape& round, const Shape& box) {
    const Vec3 la = to_local(box, round.p0);
    const Vec3 lb = to_local(box, round.p1);
    Contact best;
    best.depth = kInf;
    for (int i = 0; i < 3; ++i) {
        const float lo = std::min(la[i], lb[i]);
        const float hi = std::max(la[i], lb[i]);
        const float up = box.half[i] + round.radius - lo;
        const float down = box.half[i] + round.radius + hi;
        if (up < best.depth) {
            best.normal = box.axis[i];
            best.depth = up;
        }
        if (down < best.depth) {
            best.normal = -box.axis[i];
            best.depth = down;
        }
    }
    best.surface = best.normal;
    best.point = round.center - best.normal * round.radius;
    return best;
}

std::optional<Contact> round_box(const Shape& round, const Shape& box) {
    const SegmentBox sb = segment_box(round.p0, round.p1, box);
    if (!sb.crosses) {
        const float r = round.radius;
        if (sb.distance2 >= r * r) return std::nullopt;
        const float d = std::sqrt(sb.distance2);
        if (d > 1e-6f) {
            const Vec3 n = (sb.on_segment - sb.on_box) / d;
            return Contact{n, r - d, sb.on_box, box_surface(box, sb.on_box, n)};
        }
    }
    return round_inside_box(round, box);
}

std::optional<Contact> round_round(const Shape& a, const Shape& b) {
    Vec3 pa;
    Vec3 pb;
    closest_between_segments(a.p0, a.p1, b.p0, b.p1, pa, pb);
    const float r = a.radius + b.radius;
    const float d2 = length2(pa - pb);
    if (d2 >= r * r) return std::nullopt;
    const float d = std::sqrt(d2);
    Vec3 n;
    if (d > 1e-6f) {
        n = (pa - pb) / d;
    } else {
        // Cores cross: any way out will do; prefer the one between the centres, else up.
        const Vec3 between = a.center - b.center;
        const float bl = glm::length(between);
        n = bl > 1e-6f ? between / bl : Vec3(0, 1, 0);
    }
    return Contact{n, r - d, pb + n * b.radius, n};
}

// Separating axes: three face axes of each box and the nine edge cross products.
std::optional<Contact> box_box(const Shape& a, const Shape& b) {
    const Vec3 between = b.center - a.center;
    Contact best;
    best.depth = kInf;
    auto test = [&](Vec3 axis, float bias) {
        const float len = glm::length(axis);
        if (len < 1e-6f) return true;  // parallel edges: the face axes cover it
        axis /= len;
        float ra = 0;
        float rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += std::fabs(glm::dot(a.axis[i], axis)) * a.half[i];
            rb += std::fabs(glm::dot(b.axis[i], axis)) * b.half[i];
        }
        const float dist = glm::dot(between, axis);
        const float depth = ra + rb - std::fabs(dist);
        if (depth <= 0) return false;
        // Edge axes win only when clearly shallower, so resting boxes push out along faces.
        if (depth * bias < best.depth) {
            best.normal = dist > 0 ? -axis : axis;
            best.depth = depth;
        }
        return true;
    };
    for (int i = 0; i < 3; ++i) {
        if (!test(a.axis[i], 1.0f)) return std::nullopt;
        if (!test(b.axis[i], 1.0f)) return std::nullopt;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!test(glm::cross(a.axis[i], b.axis[j]), 1.05f)) return std::nullopt;
    best.surface = best.normal;
    best.point = closest_on_box(b, a.center);
    return best;
}

std::optional<float> ray_sphere(Vec3 origin, Vec3 dir, Vec3 centre, float r) {
    const Vec3 oc = origin - centre;
    const float b = glm::dot(dir, oc);
    const float c = length2(oc) - r * r;
    const float h = b * b - c;
    if (h < 0) return std::nullopt;
    const float t = -b - std::sqrt(h);
    if (t < 0) return std::nullopt;
    return t;
}

std::optional<RayHit> ray_box(const Shape& box, Vec3 origin, Vec3 direction, float max_distance) {
    const Vec3 o = to_local(box, origin);
    const Vec3 d{glm::dot(direction, box.axis[0]), glm::dot(direction, box.axis[1]),
                 glm::dot(direction, box.axis[2])};
    const Vec3 h = box.half;
    bool inside = true;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(o[i]) > h[i] + kInsideTolerance) inside = false;
    if (inside) return std::nullopt;
    float t_near = -kInf;
    float t_far = kInf;
    int face = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < kTiny) {
            if (o[i] < -h[i] || o[i] > h[i]) return std::nullopt;
            continue;
        }
        const float inv = 1.0f / d[i];
        float t0 = (-h[i] - o[i]) * inv;
        float t1 = (h[i] - o[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > t_near) {
            t_near = t0;
            face = i;
        }
        t_far = std::min(t_far, t1);
        if (t_near > t_far) return std::nullopt;
    }
    if (face < 0 || t_near < 0 || t_near > max_distance) return std::nullopt;
    return RayHit{t_near, d[face] > 0 ? -box.axis[face] : box.axis[face]};
}

// A capsule is the union of its cylinder and its two end spheres, so the ray enters it at the
// earliest entry into any of the three (the cylinder's end caps lie inside the spheres).
std::optional<RayHit> ray_round(const Shape& s, Vec3 origin, Vec3 direction, float max_distance) {
    const float r = s.radius;
    const Vec3 on_core = closest_on_segment(s.p0, s.p1, origin);
    if (length2(origin - on_core) <= (r + kInsideTolerance) * (r + kInsideTolerance))
        return std::nullopt;
    float best = kInf;
    if (auto t = ray_sphere(origin, direction, s.p0, r)) best = *t;
    const Vec3 core = s.p1 - s.p0;
    const float core_len = glm::length(core);
    if (core_len > 1e-6f) {
        if (auto t = ray_sphere(origin, direction, s.p1, r)) best = std::min(best, *t);
        const Vec3 u = core / core_len;
        const Vec3 oc = origin - s.p0;
        const Vec3 d_perp = direction - u * glm::dot(direction, u);
        const Vec3 o_perp = oc - u * glm::dot(oc, u);
        const float a = length2(d_perp);
        if (a > kTiny) {
            const float b = glm::dot(o_perp, d_perp);
            const float c = length2(o_perp) - r * r;
            const float h = b * b - a * c;
            if (h >= 0) {
                const float t = (-b - std::sqrt(h)) / a;
                const float y = glm::dot(oc + direction * t, u);
                if (t >= 0 && y >= 0 && y <= core_len) best = std::min(best, t);
            }
        }
    }
    if (std::isinf(best) || best > max_distance) return std::nullopt;
    const Vec3 p = origin + direction * best;
    Vec3 n = p - closest_on_segment(s.p0, s.p1, p);
    const float nl = glm::length(n);
    n = nl > 1e-6f ? n / nl : -direction;
    return RayHit{best, n};
}

}  // namespace

Aabb inflated(const Aabb& a, float by) {
    return {a.min - Vec3(by), a.max + Vec3(by)};
}

Aabb merged(const Aabb& a, const Aabb& b) {
    return {glm::min(a.min, b.min), glm::max(a.max, b.max)};
}

Shape make_box(Vec3 center, Quat rotation, Vec3 half_extents) {
    Shape s;
    s.kind = Shape::Kind::Box;
    s.center = center;
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    s.axis[0] = m[0];
    s.axis[1] = m[1];
    s.axis[2] = m[2];
    s.half = glm::abs(half_extents);
    return s;
}

Shape make_round(Vec3 p0, Vec3 p1, float radius) {
    Shape s;
    s.kind = Shape::Kind::Round;
    s.p0 = p0;
    s.p1 = p1;
    s.center = (p0 + p1) * 0.5f;
    s.radius = std::max(0.0f, radius);
    return s;
}

std::optional<RayHit> ray_cast(const Shape& s, Vec3 origin, Vec3 direction, float max_distance) {
    return s.kind == Shape::Kind::Box ? ray_box(s, origin, direction, max_distance)
                                      : ray_round(s, origin, direction, max_distance);
}

bool overlap(const Shape& a, const Shape& b) {
    using K = Shape::Kind;
    if (a.kind == K::Round && b.kind == K::Round) {
        Vec3 pa;
        Vec3 pb;
        closest_between_segments(a.p0, a.p1, b.p0, b.p1, pa, pb);
        const float r = a.radius + b.radius;
        return length2(pa - pb) <= r * r;
    }
    if (a.kind == K::Box && b.kind == K::Box) {
        // Touching counts: run the separating-axis test on slightly grown boxes.
        Shape ga = a;
        ga.half += Vec3(1e-6f);
        return box_box(ga, b).has_value();
    }
    const Shape& round = a.kind == K::Round ? a : b;
    const Shape& box = a.kind == K::Box ? a : b;
    const SegmentBox sb = segment_box(round.p0, round.p1, box);
    return sb.crosses || sb.distance2 <= round.radius * round.radius;
}

std::optional<Contact> penetration(const Shape& a, const Shape& b) {
    using K = Shape::Kind;
    if (a.kind == K::Round && b.kind == K::Round) return round_round(a, b);
    if (a.kind == K::Round && b.kind == K::Box) return round_box(a, b);
    if (a.kind == K::Box && b.kind == K::Round) {
        auto c = round_box(b, a);
        if (c) {
            c->normal = -c->normal;
            c->surface = c->normal;
            c->point = closest_on_segment(b.p0, b.p1, c->point) + c->normal * b.radius;
        }
        return c;
    }
    return box_box(a, b);
}

Vec3 closest_on_segment(Vec3 a, Vec3 b, Vec3 p) {
    const Vec3 ab = b - a;
    const float l2 = length2(ab);
    if (l2 < kTiny) return a;
    const float t = std::clamp(glm::dot(p - a, ab) / l2, 0.0f, 1.0f);
    return a + ab * t;
}

void closest_between_segments(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1, Vec3& on_p, Vec3& on_q) {
    const Vec3 d1 = p1 - p0;
    const Vec3 d2 = q1 - q0;
    const Vec3 r = p0 - q0;
    const float a = length2(d1);
    const float e = length2(d2);
    const float f = glm::dot(d2, r);
    float s = 0;
    float t = 0;
    if (a <= kTiny && e <= kTiny) {
        // two points
    } else if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    on_p = p0 + d1 * s;
    on_q = q0 + d2 * t;
}

Vec3 closest_on_box(const Shape& box, Vec3 p) {
    return to_world(box, clamp_to(to_local(box, p), box.half));
}

}  // namespace sortie::geom
