/*
 * Answers ray casts and sphere overlaps against the placed colliders. A query first turns away
 * unusable input, then calls prepare_query, and only then reads entries_ through the broad phase,
 * either cast_ray or visit_box. What survives the layer, trigger and box filters gets the exact
 * shape test. The vector-returning overloads forward to the ones that fill a caller's vector.
 */
#include "platform/modules/physics_internal.h"

// Ray casts and overlaps.

namespace sortie {

// ---- queries -------------------------------------------------------------------------------

namespace {

// Scales `direction` to unit length in place, as geom::ray_cast requires, so distances are in
// world units: (3, 0, 4) becomes (0.6, 0, 0.8). An infinite max_distance passes; zero, negative or
// NaN does not.
bool ray_inputs(Vec3 origin, Vec3& direction, float max_distance) {
    if (!finite(origin) || !finite(direction) || !(max_distance > 0)) return false;
    const float len = glm::length(direction);
    // Finite components can still square to infinity or underflow to zero, so the length needs its
    // own test before the division.
    if (!(len > 1e-12f) || !std::isfinite(len)) return false;
    direction /= len;
    return true;
}

}  // namespace

// Each hit pulls the cutoff in to just past the best distance: after a hit at 5, a collider first
// met at 6 is no longer reported and the cell walk can stop early.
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

// `out` is emptied even when the input is refused, so old hits never linger.
std::size_t Physics::raycast_all(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& out,
                                 float max_distance, LayerMask mask, QueryTriggers triggers) {
    out.clear();
    if (!ray_inputs(origin, direction, max_distance)) return 0;
    prepare_query();
    cast_ray(origin, direction, max_distance, mask, triggers == QueryTriggers::Include,
             [&](std::uint32_t slot, const geom::RayHit& h) {
                 out.push_back(RaycastHit{entries_[slot].collider, origin + direction * h.distance,
                                          h.normal, h.distance});
                 // The cutoff stays at full length, so farther hits are still reported.
                 return max_distance;
             });
    // Hits arrive in grid order, with the oversized colliders first, so they need sorting; unique
    // ids settle equal distances the same way every time.
    std::sort(out.begin(), out.end(), [this](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return entries_[a.collider->slot_].id < entries_[b.collider->slot_].id;
    });
    return out.size();
}

std::vector<RaycastHit> Physics::raycast_all(Vec3 origin, Vec3 direction, float max_distance,
                                             LayerMask mask, QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    raycast_all(origin, direction, out, max_distance, mask, triggers);
    return out;
}

// A zero radius is a valid point test. Results come in visiting order, unsorted.
std::size_t Physics::overlap_sphere(Vec3 centre, float radius, std::vector<Collider*>& out,
                                    LayerMask mask, QueryTriggers triggers) {
    out.clear();
    if (!finite(centre) || !std::isfinite(radius) || !(radius >= 0)) return 0;
    prepare_query();
    const Shape probe = geom::make_round(centre, centre, radius);
    const Aabb box = geom::bounds(probe);
    const bool with_triggers = triggers == QueryTriggers::Include;
    const std::uint32_t stamp = next_stamp();
    visit_box(box,
              kVisitSolid | kVisitMovingSolid |
                  (with_triggers ? kVisitTrigger | kVisitMovingTrigger : 0u),
              [&](std::uint32_t slot) {
                  Entry& e = entries_[slot];
                  if (e.stamp == stamp) return;
                  // Stamped before the filters, so a collider listed in several cells is judged
                  // once, even when rejected.
                  e.stamp = stamp;
                  if (!e.placed || !(e.layer & mask) || (e.trigger && !with_triggers)) return;
                  if (!geom::overlaps(box, e.box) || !geom::overlap(probe, e.shape)) return;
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

}  // namespace sortie
