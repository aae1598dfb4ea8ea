/*
 * Keeps a body's motion state and lets other code push it. Enabling hands the body to the Physics
 * module and disabling takes it out again. A push ends up either in force_, stored as an
 * acceleration, or directly in velocity_, and an explosion is turned into one such push. The last
 * function registers the collider classes and the body by name.
 */
#include "platform/modules/physics_internal.h"

// The rigid body component, and the registration of every physics class.

namespace sortie {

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

// Switching on drops the speed and the gathered force, and add_force ignores a kinematic body, so
// an earlier push is not released when the flag goes off again.
void RigidBody::set_kinematic(bool on) {
    kinematic_ = on;
    if (on) {
        velocity_ = Vec3(0);
        force_ = Vec3(0);
    }
}

// Zero and negative masses are refused because add_force divides by the mass.
void RigidBody::set_mass(float m) {
    if (std::isfinite(m) && m > 0) mass_ = m;
}

void RigidBody::set_drag(float d) {
    if (std::isfinite(d)) drag_ = std::max(0.0f, d);
}

// With mass 2 and a push of 10, Force adds 5 to force_ and Acceleration adds 10, while Impulse
// changes the velocity by 5 at once and VelocityChange by 10.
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
    if (radius > 0 && distance > radius) return;
    // At distance 1 with radius 4 the push keeps 0.75 of its strength; a radius of zero or less
    // means no limit and no falloff.
    const float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    // A positive modifier lowers the origin for the direction alone, which tilts the push upwards.
    const Vec3 from = position - Vec3(0, upwards_modifier, 0);
    Vec3 dir = centre - from;
    const float len = glm::length(dir);
    dir = len > 1e-6f ? dir / len : Vec3(0, 1, 0);
    add_force(dir * (force * falloff), mode);
}

// Plain mean of the solid colliders' centres, whatever their size; without a module or a solid
// collider it is the object's own position.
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
