#include "kits/shooter/enemy.h"

#include <algorithm>
#include <cmath>

#include "kits/shooter/mission_link.h"
#include "platform/core/math.h"

namespace sortie {
namespace {

// Ground probing for enemies that move by transform: how far above the feet a probe starts (the
// highest step it climbs), how far below them it still finds ground, and how often it probes.
constexpr float kStepHeight = 0.5f;
constexpr float kMaxDrop = 1.0f;
constexpr float kGroundCheckSpacing = 0.5f;
// In a fight: how far past its preferred distance the player may drift before the enemy steps
// in again, and how far off its facing before it turns.
constexpr float kCloseInSlack = 1.0f;
constexpr float kAimDeadZone = 3.0f;  // degrees

Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}

void tag_dead(GameObject& o, const Enemy& owner) {
    if (HitZone* z = o.get_component<HitZone>(); z && z->enemy() == &owner) o.set_tag(kDeadTag);
    for (Transform* c : o.transform().children())
        tag_dead(c->game_object(), owner);
}

}  // namespace

// ---- hit zones ---------------------------------------------------------------------------------

void HitZone::bind(Binder<HitZone>& b) {
    b.field("kind", &HitZone::kind_);
    b.field("multiplier", &HitZone::multiplier_);
}

void HitZone::awake() {
    enemy_ = game_object().get_component_in_parent<Enemy>();
    game_object().set_tag("Flesh");
}

float HitZone::multiplier() const {
    if (multiplier_ > 0) return multiplier_;
    return kind_ == HitZoneKind::Head ? 4.0f : 1.0f;
}

ShotResult HitZone::take_shot(float damage, float distance) {
    Enemy* e = enemy_.get();
    if (!e) return ShotResult::NotAnEnemy;
    const ShotResult r =
        e->take_hit(damage * multiplier(), kind_ == HitZoneKind::Head && distance < kHeadShotRange);
    // A head hit counts as one at any range for the crosshair; only the kill is range-bound.
    return r == ShotResult::Hit && kind_ == HitZoneKind::Head ? ShotResult::HeadHit : r;
}

// ---- enemy -------------------------------------------------------------------------------------

void Enemy::bind(Binder<Enemy>& b) {
    b.field("health", &Enemy::health_);
    b.field("waypoints", &Enemy::waypoints_);
    b.field("waypointTolerance", &Enemy::waypoint_tolerance_);
    b.field("patrolSpeed", &Enemy::patrol_speed_);
    b.field("chaseSpeed", &Enemy::chase_speed_);
    b.field("turnSpeed", &Enemy::turn_speed_);
    b.field("sightRange", &Enemy::sight_range_);
    b.field("fieldOfView", &Enemy::field_of_view_);
    b.field("sightInterval", &Enemy::sight_interval_);
    b.field("eyeHeight", &Enemy::eye_height_);
    b.field("aimHeight", &Enemy::aim_height_);
    b.field("preferredDistance", &Enemy::preferred_distance_);
    b.field("fireInterval", &Enemy::fire_interval_);
    b.field("shotDamage", &Enemy::shot_damage_);
    b.field("hitChance", &Enemy::hit_chance_);
    b.field("aimCone", &Enemy::aim_cone_);
    b.field("forgetTime", &Enemy::forget_time_);
    b.field("removeDelay", &Enemy::remove_delay_);
    b.field("sightMask", &Enemy::sight_mask_);
    b.field("state", &Enemy::state_);
    b.method("Damage", &Enemy::Damage);
    b.method("Remove", &Enemy::Remove);
}

void Enemy::awake() {
    hits_.reserve(16);
    capsule_ = get_component<CharacterController>();
    yaw_ = transform().euler_angles().y;
    calm_state_ = waypoints_.empty() ? EnemyState::Idle : EnemyState::Patrol;
    if (state_ != EnemyState::Dead) state_ = calm_state_;
}

void Enemy::start() {
    physics_ = runtime().module<Physics>();
    // Spread the first checks so that a crowd placed in one frame does not look in one frame.
    next_look_ = time().time + runtime().random().range(0.0f, std::max(sight_interval_, 0.0f));
}

GameObject* Enemy::player() {
    GameObject* p = player_.get();
    if (p && p->active_in_hierarchy() && p->compare_tag("Player")) return p;
    player_ = runtime().find_with_tag("Player");
    return player_.get();
}

Vec3 Enemy::forward() const {
    return {std::sin(yaw_ / kDegreesPerRadian), 0, std::cos(yaw_ / kDegreesPerRadian)};
}

bool Enemy::is_own(const Collider& c) const {
    return &c.game_object() == &game_object() || c.transform().is_child_of(transform());
}

void Enemy::update() {
    if (dead()) return;
    const float dt = time().delta;
    if (time().time >= next_look_) {
        next_look_ = time().time + std::max(sight_interval_, 0.0f);
        look();
    }
    GameObject* p = player_.get();
    if (state_ == EnemyState::Alert && p && p->active_in_hierarchy())
        engage(*p, dt);
    else if (state_ == EnemyState::Patrol)
        patrol(dt);
    else if (capsule_ && !capsule_->is_grounded())
        walk({0, 0, 0}, 0, dt);  // still falls
}

// One sight check: range, then the view cone (an alerted enemy keeps tracking whatever its
// facing), then one ray.
void Enemy::look() {
    in_sight_ = false;
    GameObject* p = player();
    if (!p) {
        if (state_ == EnemyState::Alert) state_ = calm_state_;
        return;
    }
    const Vec3 eye = transform().position() + kUp * eye_height_;
    const Vec3 target = p->transform().position() + kUp * aim_height_;
    const Vec3 to = target - eye;
    const float distance = glm::length(to);
    bool candidate = distance <= sight_range_;
    if (candidate && state_ != EnemyState::Alert) {
        const Vec3 h = flat(to);
        const float len = glm::length(h);
        const float cos_half =
            std::cos(std::clamp(field_of_view_, 0.0f, 360.0f) * 0.5f / kDegreesPerRadian);
        candidate = len < 1e-4f || glm::dot(h / len, forward()) >= cos_half;
    }
    if (candidate) in_sight_ = line_of_sight(eye, target, *p);

    const double now = time().time;
    if (in_sight_) {
        if (state_ != EnemyState::Alert) {
            state_ = EnemyState::Alert;
            // A moment to react before the first shot.
            next_shot_ = std::max(next_shot_, now + fire_interval_ * 0.5);
        }
        last_seen_ = now;
        last_known_ = p->transform().position();
    } else if (state_ == EnemyState::Alert && now - last_seen_ > forget_time_) {
        state_ = calm_state_;
    }
}

bool Enemy::line_of_sight(Vec3 eye, Vec3 target, GameObject& player) {
    if (!physics_) return true;
    const Vec3 to = target - eye;
    const float distance = glm::length(to);
    if (distance < 1e-4f) return true;
    const LayerMask mask = static_cast<LayerMask>(sight_mask_);
    auto is_player = [&](const RaycastHit& h) {
        GameObject& o = h.game_object();
        return &o == &player || o.transform().is_child_of(player.transform());
    };
    // The eye sits inside the enemy's own head and capsule, which a ray from there does not see;
    // only an odd build of enemy needs the second, longer look past its own colliders.
    const auto first = physics_->raycast(eye, to, distance, mask, QueryTriggers::Ignore);
    if (!first) return true;
    if (!is_own(*first->collider)) return is_player(*first);
    physics_->raycast_all(eye, to, hits_, distance, mask, QueryTriggers::Ignore);
    for (const RaycastHit& h : hits_)
        if (!is_own(*h.collider)) return is_player(h);
    return true;
}

void Enemy::engage(GameObject& p, float dt) {
    const Vec3 here = transform().position();
    const Vec3 goal = in_sight_ ? p.transform().position() : last_known_;
    const Vec3 to = flat(goal - here);
    const float distance = glm::length(to);
    // Standing in range, it lets a target that drifts a little go: it steps in again only once
    // the player is clearly out of range, and turns only once it is clearly off its aim, so a
    // gunfight is not a jitter of tiny moves.
    const float stop_at = in_sight_ ? preferred_distance_ : waypoint_tolerance_;
    if (distance <= stop_at) closing_ = false;
    if (distance > stop_at + (in_sight_ ? kCloseInSlack : 0)) closing_ = true;
    turn_towards(to, dt, closing_ ? 0.0f : kAimDeadZone);
    if (closing_ && distance > 1e-4f)
        walk(to / distance, chase_speed_, dt);
    else if (capsule_ && !capsule_->is_grounded())
        walk({0, 0, 0}, 0, dt);
    if (in_sight_ && time().time >= next_shot_) {
        const float cos_cone = std::cos(std::clamp(aim_cone_, 0.0f, 180.0f) / kDegreesPerRadian);
        if (distance < 1e-4f || glm::dot(to / distance, forward()) >= cos_cone) shoot(p);
    }
}

void Enemy::shoot(GameObject& p) {
    next_shot_ = time().time + std::max(fire_interval_, 0.0f);
    ++shots_fired_;
    last_shot_hit_ = runtime().random().value() < hit_chance_;
    if (!last_shot_hit_) return;
    runtime().send_message(p, "Damage", Arg::of(shot_damage_));
    runtime().send_message(p, "HitFrom", Arg::of(&game_object()));
}

Vec3 Enemy::aim_point() const {
    const GameObject* p = player_.get();
    return p ? p->transform().position() + kUp * aim_height_ : transform().position();
}

void Enemy::patrol(float dt) {
    const std::size_t n = waypoints_.size();
    if (n == 0) return;
    waypoint_ %= n;
    GameObject* w = waypoints_[waypoint_].get();
    if (!w) {  // a removed waypoint is skipped
        waypoint_ = (waypoint_ + 1) % n;
        return;
    }
    const Vec3 to = flat(w->transform().position() - transform().position());
    const float distance = glm::length(to);
    if (distance <= waypoint_tolerance_) {
        waypoint_ = (waypoint_ + 1) % n;
        return;
    }
    turn_towards(to, dt);
    // No overshoot: the last step lands on the waypoint.
    const float speed = dt > 0 ? std::min(patrol_speed_, distance / dt) : 0.0f;
    if (!walk(to / distance, speed, dt)) waypoint_ = (waypoint_ + 1) % n;
}

void Enemy::turn_towards(Vec3 direction, float dt, float dead_zone) {
    if (glm::length(direction) < 1e-4f) return;
    const float target = std::atan2(direction.x, direction.z) * kDegreesPerRadian;
    const float delta = delta_angle(yaw_, target);
    if (delta == 0 || std::fabs(delta) <= dead_zone) return;
    const float step = std::max(turn_speed_, 0.0f) * dt;
    yaw_ = std::fmod(yaw_ + std::clamp(delta, -step, step), 360.0f);
    transform().set_rotation(angle_axis(yaw_, kUp));
}

bool Enemy::walk(Vec3 direction, float speed, float dt) {
    const Vec3 step = direction * (speed * dt);
    if (CharacterController* cc = capsule_.get(); cc && cc->is_active_and_enabled()) {
        const float g = physics_ ? physics_->gravity().y : -9.81f;
        // Grounded, a small constant push keeps it on the ground (and grounded) on the way down.
        fall_speed_ = cc->is_grounded() ? -1.0f : fall_speed_ + g * dt;
        cc->move(step + kUp * (fall_speed_ * dt));
        return true;
    }
    if (glm::length(step) < 1e-6f) return true;
    Vec3 next = transform().position() + step;
    if (!ground_known_ || glm::length(next - ground_checked_at_) >= kGroundCheckSpacing) {
        float ground_y = next.y;
        if (!ground_at(next, ground_y)) return false;  // a ledge or a hole: stay
        ground_y_ = ground_y;
        ground_checked_at_ = next;
        ground_known_ = true;
    }
    next.y = ground_y_;
    transform().set_position(next);
    return true;
}

bool Enemy::ground_at(Vec3 feet, float& ground_y) {
    if (!physics_) {
        ground_y = feet.y;
        return true;
    }
    physics_->raycast_all(feet + kUp * kStepHeight, -kUp, hits_, kStepHeight + kMaxDrop, kAllLayers,
                          QueryTriggers::Ignore);
    for (const RaycastHit& h : hits_) {
        if (is_own(*h.collider)) continue;
        ground_y = h.point.y;
        return true;
    }
    return false;
}

void Enemy::Damage(float amount) {
    take_hit(amount, false);
}

ShotResult Enemy::take_hit(float amount, bool head_shot) {
    if (dead()) return ShotResult::Ignored;
    if (!(amount > 0)) return ShotResult::Hit;
    health_ -= amount;
    if (health_ <= 0) {
        die(head_shot);
        return ShotResult::Kill;
    }
    // Being hurt gives the shooter away.
    if (GameObject* p = player()) {
        if (state_ != EnemyState::Alert)
            next_shot_ = std::max(next_shot_, time().time + fire_interval_ * 0.5);
        state_ = EnemyState::Alert;
        last_seen_ = time().time;
        last_known_ = p->transform().position();
    }
    return ShotResult::Hit;
}

void Enemy::die(bool head_shot) {
    health_ = 0;
    state_ = EnemyState::Dead;
    in_sight_ = false;
    game_object().set_tag(kDeadTag);
    tag_dead(game_object(), *this);
    set_enabled(false);
    if (MissionLink* m = live_mission(runtime()))
        runtime().guard(live_mission_behaviour(runtime()), "EnemyDead", [&] { m->EnemyDead(); });
    if (head_shot) {
        if (MissionLink* m = live_mission(runtime()))
            runtime().guard(live_mission_behaviour(runtime()), "HeadShot", [&] { m->HeadShot(); });
    }
    invoke("Remove", remove_delay_);
}

void Enemy::Remove() {
    runtime().destroy(game_object());
}

}  // namespace sortie
