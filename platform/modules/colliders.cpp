/*
 * Checks and stores the dimensions of colliders and turns them, together with the object's
 * transform, into world-space shapes for the physics module. Setters that alter the geometry
 * finish with shape_changed(), which has the module refresh a registered collider; world_shape()
 * computes from the current fields and transform on each call. The character controller builds an
 * upright capsule in the same way, and also moves its object, through the physics module if there
 * is one and directly otherwise.
 */
#include "platform/modules/physics_internal.h"

// The collider components and the character capsule.

namespace sortie {

// ---- components ----------------------------------------------------------------------------

void Collider::bind(Binder<Collider>& b) {
    b.property("isTrigger", &Collider::is_trigger_, &Collider::set_trigger);
    b.property("center", &Collider::center_, &Collider::set_center);
}

void Collider::set_trigger(bool on) {
    if (is_trigger_ == on) return;
    is_trigger_ = on;
    shape_changed();
}

void Collider::set_center(Vec3 c) {
    // A NaN or infinite value is dropped and the old centre stays, so it never reaches a shape.
    if (!finite(c)) return;
    center_ = c;
    shape_changed();
}

void Collider::shape_changed() {
    // With no module there is nothing to refresh; the stored value is used when a shape is next
    // built.
    if (physics_) physics_->refresh_collider(*this);
}

RigidBody* Collider::attached_rigid_body() const {
    // slot_ indexes the module's entries and is used only while physics_ is set.
    return physics_ ? physics_->entries_[slot_].body : nullptr;
}

Bounds Collider::bounds() const {
    Shape s;
    // Built afresh from the transform rather than read from the module, so this also works on an
    // unregistered collider.
    world_shape(s);
    const Aabb b = geom::bounds(s);
    return {b.min, b.max};
}

void Collider::on_enable() {
    if (Physics* p = runtime().module<Physics>()) p->add_collider(*this);
}

void Collider::on_disable() {
    if (physics_) physics_->remove_collider(*this);
}

void BoxCollider::bind(Binder<BoxCollider>& b) {
    b.property("size", &BoxCollider::size_, &BoxCollider::set_size);
}

void BoxCollider::set_size(Vec3 s) {
    if (!finite(s)) return;
    // Signs are dropped: (-2, 1, 1) is stored as (2, 1, 1).
    size_ = glm::abs(s);
    shape_changed();
}

void BoxCollider::world_shape(Shape& out) const {
    const Transform& t = transform();
    // make_box takes half extents: size 2 at scale -3 gives |-6| x 0.5 = 3, so a mirrored object
    // keeps positive extents.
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
    // A sphere cannot stretch, so the largest scale wins: radius 0.5 at scale (1, 2, 3) becomes
    // 1.5. Both end points coincide, which leaves a round shape without a straight part.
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
    const int along = static_cast<int>(direction_);
    // The direction doubles as an axis index from 0 to 2; these are the two axes across it, for 1
    // they are 2 and 0. The larger of their scales sets the radius.
    const int a = (along + 1) % 3;
    const int b = (along + 2) % 3;
    const float r = radius_ * std::max(s[a], s[b]);
    // The height includes both caps: height 2 and radius 0.5 leave 0.5 on each side of the centre.
    // When the caps alone exceed the height, this is 0 and the capsule becomes a sphere, taller
    // than asked.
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

std::uint32_t CharacterController::move(Vec3 displacement) {
    if (!is_active_and_enabled()) return kCollidedNone;
    // A bad displacement counts as standing still instead of returning early, so the state from
    // the last move is still updated.
    if (!finite(displacement)) displacement = Vec3(0);
    if (Physics* p = physics_module()) return p->move_character(*this, displacement);
    // Without physics nothing can block the way or carry the character: it moves the full distance
    // and is never grounded.
    transform().set_position(transform().position() + displacement);
    const float dt = time().delta;
    // A frame of no length gives zero velocity instead of a division by zero; 0.1 m in 0.02 s
    // gives 5 m/s.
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

void CharacterController::set_step_offset(float s) {
    // No shape_changed() here or for the slope limit, as world_shape() uses neither.
    if (std::isfinite(s)) step_offset_ = std::max(0.0f, s);
}

void CharacterController::set_slope_limit(float degrees) {
    if (std::isfinite(degrees)) slope_limit_ = std::clamp(degrees, 0.0f, 180.0f);
}

// Always upright, whatever the object's rotation; the centre follows the object's axes.
void CharacterController::world_shape(Shape& out) const {
    const Transform& t = transform();
    const Vec3 s = glm::abs(t.lossy_scale());
    // The capsule stands along y, so only the x and z scales widen it, while the y scale stretches
    // its height.
    const float r = radius_ * std::max(s.x, s.z);
    const float half = std::max(0.0f, height_ * s.y * 0.5f - r);
    const Vec3 c = t.transform_point(center());
    out = geom::make_round(c - Vec3(0, half, 0), c + Vec3(0, half, 0), r);
}

}  // namespace sortie
