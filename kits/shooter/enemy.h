#pragma once
// Enemies: a health pool, hit zones that tell head from body, and a small soldier AI that
// patrols, spots the player, closes in and shoots.
//
//   Enemy (object: position at its feet, forward = where it looks)
//     +- Head  SphereCollider + HitZone{kind Head}     (tagged "Flesh")
//     +- Body  CapsuleCollider + HitZone{kind Body}    (tagged "Flesh")
//
// Sight costs one ray per check and checks come a few times a second, spread over frames, so a
// crowd of enemies stays cheap. The ray starts at the eye (eyeHeight above the feet) and ignores
// the enemy's own colliders.

#include <array>
#include <vector>

#include "platform/core/binding.h"
#include "platform/core/runtime.h"
#include "platform/modules/physics.h"

namespace sortie {

class Enemy;

// A kill through the head zone counts as a head shot from closer than this (world units).
inline constexpr float kHeadShotRange = 15;
// The tag a dead enemy and its hit zones get, so that nothing counts or aims at them any more.
inline constexpr const char* kDeadTag = "Dead";

enum class HitZoneKind { Body, Head };

// What a player's shot did to an enemy.
enum class ShotResult {
    NotAnEnemy,  // the zone belongs to no enemy: treat it as any other object
    Ignored,     // the enemy was dead already
    Hit,
    HeadHit,
    Kill,
};
constexpr auto enum_names(HitZoneKind) {
    return std::array{EnumName<HitZoneKind>{"Body", HitZoneKind::Body},
                      EnumName<HitZoneKind>{"Head", HitZoneKind::Head}};
}

// On a collider's object below an enemy. Tags its object "Flesh" when it wakes (an auto-fire
// target).
class HitZone : public Behaviour {
public:
    static void bind(Binder<HitZone>& b);

    HitZoneKind kind() const { return kind_; }
    // The damage factor; a `multiplier` of 0 (the default) means the kind's own: x4 for the head,
    // x1 for the body.
    float multiplier() const;
    Enemy* enemy() const { return enemy_.get(); }

    // A player's shot of `damage` that hit this zone `distance` units from the shooter.
    ShotResult take_shot(float damage, float distance);

    void awake() override;

private:
    HitZoneKind kind_ = HitZoneKind::Body;
    float multiplier_ = 0;
    Ref<Enemy> enemy_;
};

enum class EnemyState { Idle, Patrol, Alert, Dead };
constexpr auto enum_names(EnemyState) {
    return std::array{EnumName<EnemyState>{"Idle", EnemyState::Idle},
                      EnumName<EnemyState>{"Patrol", EnemyState::Patrol},
                      EnumName<EnemyState>{"Alert", EnemyState::Alert},
                      EnumName<EnemyState>{"Dead", EnemyState::Dead}};
}

// An enemy soldier. It moves with its CharacterController when it has one, otherwise by its
// transform, following the ground and refusing to walk off it. It hurts the player by sending
// "Damage" to the player's object (the object tagged "Player").
//
// Death (health reaching 0, once): the AI stops, the enemy and its hit zones are tagged kDeadTag,
// the live mission hears EnemyDead (and HeadShot after it for a close head-shot kill by the
// player), and the object is removed `removeDelay` seconds later.
class Enemy : public Behaviour {
public:
    static void bind(Binder<Enemy>& b);

    // Reached by the message "Damage" (explosions, triggers, shots on non-zone colliders).
    void Damage(float amount);
    // A hit from the player; `head_shot` when it came through the head zone from close by.
    // Says whether it killed (Kill), hurt (Hit), or met a dead enemy (Ignored).
    ShotResult take_hit(float amount, bool head_shot);
    // Removes the object (scheduled on death).
    void Remove();

    float health() const { return health_; }
    EnemyState state() const { return state_; }
    bool dead() const { return state_ == EnemyState::Dead; }
    // The player was in sight at the last check.
    bool sees_player() const { return in_sight_; }
    int shots_fired() const { return shots_fired_; }
    // Whether the last shot it fired hit the player.
    bool last_shot_hit() const { return last_shot_hit_; }
    // Where it aims at the player (the target of its shots).
    Vec3 aim_point() const;

    void awake() override;
    void start() override;
    void update() override;

private:
    void look();
    bool line_of_sight(Vec3 eye, Vec3 target, GameObject& player);
    void engage(GameObject& player, float dt);
    void patrol(float dt);
    void shoot(GameObject& player);
    void turn_towards(Vec3 direction, float dt, float dead_zone = 0);
    // False when it could not move there (no ground ahead).
    bool walk(Vec3 direction, float speed, float dt);
    bool ground_at(Vec3 feet, float& ground_y);
    void die(bool head_shot);
    bool is_own(const Collider& c) const;
    GameObject* player();
    Vec3 forward() const;

    // Scene fields.
    float health_ = 100;
    std::vector<Ref<GameObject>> waypoints_;
    float waypoint_tolerance_ = 0.3f;
    float patrol_speed_ = 1.5f;
    float chase_speed_ = 3;
    float turn_speed_ = 240;  // degrees per second
    float sight_range_ = 30;
    float field_of_view_ = 120;  // degrees, full cone
    float sight_interval_ = 0.2f;
    float eye_height_ = 1.6f;
    float aim_height_ = 0;  // above the player's origin
    float preferred_distance_ = 8;
    float fire_interval_ = 1;
    float shot_damage_ = 10;
    float hit_chance_ = 0.5f;
    float aim_cone_ = 15;  // degrees off the player it still fires at
    float forget_time_ = 5;
    float remove_delay_ = 3;
    std::int32_t sight_mask_ = -1;

    // State.
    EnemyState state_ = EnemyState::Idle;
    EnemyState calm_state_ = EnemyState::Idle;
    Ref<GameObject> player_;
    Physics* physics_ = nullptr;
    Ref<CharacterController> capsule_;
    std::vector<RaycastHit> hits_;
    std::size_t waypoint_ = 0;
    float yaw_ = 0;
    float fall_speed_ = 0;
    double next_look_ = 0;
    double last_seen_ = 0;
    double next_shot_ = 0;
    Vec3 last_known_{0, 0, 0};
    Vec3 ground_checked_at_{0, 0, 0};
    float ground_y_ = 0;
    bool ground_known_ = false;
    bool in_sight_ = false;
    bool closing_ = false;
    int shots_fired_ = 0;
    bool last_shot_hit_ = false;
};

}  // namespace sortie
