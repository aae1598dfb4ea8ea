#include "platform/modules/physics_internal.h"

// Solid contacts: how a character capsule slides and steps, and how a rigid body moves.

namespace sortie {

// ---- solid contacts ------------------------------------------------------------------------

// The solid colliders near `box` that do not move with `rig`, into scratch_. Nothing is added or
// re-placed while a move reads them, so their shapes stay where they are.
void Physics::gather_solids(const Aabb& box, const Object* rig) {
    scratch_.clear();
    const std::uint32_t stamp = next_stamp();
    visit_box(box, kVisitSolid | kVisitMovingSolid, [&](std::uint32_t slot) {
        Entry& e = entries_[slot];
        if (e.stamp == stamp) return;
        e.stamp = stamp;
        if (!e.placed || e.trigger || (e.rig && e.rig == rig)) return;
        if (geom::overlaps(box, e.box)) scratch_.push_back({e.box, &e.shape});
    });
}

std::optional<Contact> Physics::deepest(const Shape& s) const {
    const Aabb box = geom::bounds(s);
    std::optional<Contact> best;
    for (const Candidate& k : scratch_) {
        if (!geom::overlaps(box, k.box)) continue;
        auto c = geom::penetration(s, *k.shape);
        if (c && (!best || c->depth > best->depth)) best = c;
    }
    return best;
}

// How far the shape can travel along `dir` (unit) before its box meets the box of any candidate:
// nothing can touch it before then, so the free part of a long move is crossed in one go.
float Physics::free_distance(const Shape& s, Vec3 dir, float limit) const {
    const Aabb box = geom::bounds(s);
    const Vec3 centre = (box.min + box.max) * 0.5f;
    const Vec3 half = (box.max - box.min) * 0.5f + Vec3(kSkin);
    const Vec3 inv = inverse_direction(dir);
    float free = limit;
    for (const Candidate& k : scratch_) {
        const Aabb& other = k.box;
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
    const float max_step = std::max(base.radius * 0.5f, 0.01f);
    // One copy of the capsule, put at each offset in turn: only its core moves.
    Shape at = base;
    auto put = [&](Vec3 by) -> const Shape& {
        at.center = base.center + by;
        at.p0 = base.p0 + by;
        at.p1 = base.p1 + by;
        return at;
    };
    Vec3 remaining = delta;
    for (int i = 0; i < kMaxMoveSteps && length2(remaining) > 1e-14f; ++i) {
        const float left = glm::length(remaining);
        const Vec3 dir = remaining / left;
        const float free = free_distance(put(offset), dir, left);
        const float step = std::min(left, std::max(free, max_step));
        offset += dir * step;
        remaining -= dir * step;
        bool landed = false;
        for (int it = 0; it < kPushIterations; ++it) {
            const auto c = deepest(put(offset));
            if (!c) break;
            const Vec3 n = c->normal;
            const bool walkable = n.y >= cos_limit;
            const bool support =
                walkable || (c->surface.y >= cos_limit && n.y > 0 && c->point.y <= support_top);
            if (pass == kPassDown && support) {
                // Straight up, so that standing on a slope or an edge does not creep off it.
                offset.y += (c->depth + kSkin) / std::max(n.y, 0.25f);
                flags |= kCollidedBelow;
                landed = true;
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
                    push /= std::max(fl, 0.2f);
                }
            }
            offset += out * push;
            const float into = glm::dot(remaining, out);
            if (into < 0) remaining -= out * into;
            flags |= walkable ? kCollidedBelow : (n.y < -0.5f ? kCollidedAbove : kCollidedSides);
        }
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
    const float foot = std::min(base.p0.y, base.p1.y) - base.radius;
    const float support_top = foot + step + 1e-3f;
    std::uint32_t up_flags = kCollidedNone;
    Vec3 offset =
        slide(base, Vec3(0), Vec3(0, up + step, 0), kPassUp, cos_limit, support_top, up_flags);
    // A ceiling met while only lifting for the step is not a bump of the head.
    flags |= up_flags & (up > 0 ? ~0u : ~std::uint32_t{kCollidedAbove});
    if (up_flags && step > 0) flags |= kLiftTouched;
    const float lifted = std::clamp(offset.y - up, 0.0f, step);
    offset = slide(base, offset, across, kPassSide, cos_limit, support_top, flags);
    return slide(base, offset, Vec3(0, -(down + lifted), 0), kPassDown, cos_limit, support_top,
                 flags);
}

// The listing a move makes would only have the colliders on the moved object placed again at
// the next look, where they already are: once the move has placed every one of them itself (the
// capsule alone, or all that ride the body), the listing is taken back.
void Physics::settle(Transform& t, const RigidBody* body, std::uint32_t slot) {
    for (auto s = static_cast<std::int32_t>(t.watch_id()) - 1; s >= 0;
         s = entries_[static_cast<std::size_t>(s)].next_on_object) {
        const Entry& e = entries_[static_cast<std::size_t>(s)];
        if (body ? e.body != body : static_cast<std::uint32_t>(s) != slot) return;
    }
    runtime().forget_moved(t);
}

std::uint32_t Physics::move_character(CharacterController& cc, Vec3 d) {
    // Every change that moves the capsule's shape either lists its transform, which this takes
    // up, or re-places it at once (a new size or centre), so its entry is current here.
    prepare_query();
    const std::uint32_t slot = cc.slot_;
    const Shape base = entries_[slot].shape;
    Transform& t = cc.transform();
    const Vec3 start = t.position();
    const float cos_limit = std::cos(glm::radians(std::clamp(cc.slope_limit_, 0.0f, 90.0f)));
    const Vec3 across(d.x, 0, d.z);
    const float core = glm::length(base.p1 - base.p0) + 2 * base.radius;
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
        bool take_flat = flat_stands && !lifted_stands;
        if (flat_stands == lifted_stands)
            take_flat =
                (flags & kLiftTouched) || glm::dot(flat, across) > glm::dot(offset, across) + 1e-6f;
        if (take_flat) {
            offset = flat;
            flags = flat_flags;
        }
    }
    flags &= ~std::uint32_t{kLiftTouched};
    if (!(flags & kCollidedBelow) && d.y <= 0) {
        const Shape probe = geom::translated(base, offset + Vec3(0, -kGroundProbe, 0));
        const float foot = std::min(base.p0.y, base.p1.y) - base.radius + offset.y;
        for (const Candidate& k : scratch_) {
            const auto c = geom::penetration(probe, *k.shape);
            if (c && (c->normal.y >= cos_limit || (c->surface.y >= cos_limit && c->normal.y > 0 &&
                                                   c->point.y <= foot + 1e-3f))) {
                flags |= kCollidedBelow;
                break;
            }
        }
    }

    t.set_position(start + offset);
    refresh(slot);
    settle(t, nullptr, slot);
    const float dt = runtime().time().delta;
    cc.velocity_ = dt > 0 ? offset / dt : Vec3(0);
    cc.grounded_ = (flags & kCollidedBelow) != 0;
    cc.flags_ = flags;
    return flags;
}

void Physics::step_body(RigidBody& b, float dt) {
    if (b.kinematic_) {
        b.force_ = Vec3(0);
        return;
    }
    Vec3 v = b.velocity_ + (b.force_ + (b.use_gravity_ ? gravity_ : Vec3(0))) * dt;
    b.force_ = Vec3(0);
    v *= std::max(0.0f, 1.0f - b.drag_ * dt);
    if (!finite(v)) v = Vec3(0);
    const Vec3 travel = v * dt;
    Transform& t = b.transform();

    shapes_.clear();
    Aabb box;
    float thin = kInfinity;
    for (std::uint32_t slot : b.colliders_) {
        const Entry& e = entries_[slot];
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
        gather_solids(geom::inflated(box, len + 0.01f), &b);
        const int steps = static_cast<int>(
            std::clamp(std::ceil(len / std::max(thin, 0.01f)), 1.0f, float(kMaxBodySteps)));
        const float h = dt / float(steps);
        for (int i = 0; i < steps; ++i) {
            offset += v * h;
            for (int it = 0; it < kPushIterations; ++it) {
                std::optional<Contact> best;
                for (const Shape& s : shapes_) {
                    auto c = deepest(geom::translated(s, offset));
                    if (c && (!best || c->depth > best->depth)) best = c;
                }
                if (!best) break;
                offset += best->normal * (best->depth + kSkin);
                const float into = glm::dot(v, best->normal);
                if (into < 0) v -= best->normal * into;
            }
        }
    }
    b.velocity_ = v;
    if (length2(offset) > 0) {
        t.set_position(t.position() + offset);
        for (std::uint32_t slot : b.colliders_)
            refresh(slot);
        settle(t, &b, 0);
    }
}

}  // namespace sortie
