#include "kits/shooter/enemy_feel.h"

#include <algorithm>
#include <cmath>

#include "kits/shooter/enemy.h"
#include "kits/shooter/shot_effects.h"
#include "platform/core/math.h"
#include "platform/modules/audio.h"
#include "platform/modules/visuals.h"

namespace sortie {
namespace {

constexpr float kPi = 3.14159265f;

// 0 to 1 and back over t in [0, 1]: quick out, easing home.
float there_and_back(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return std::sin(kPi * std::sqrt(t));
}

std::size_t count_models(const Transform& t) {
    std::size_t n = t.game_object().get_component<Model>() ? 1 : 0;
    for (const Transform* c : t.children())
        n += count_models(*c);
    return n;
}

}  // namespace

void EnemyFeel::bind(Binder<EnemyFeel>& b) {
    b.field("alertMark", &EnemyFeel::alert_mark_);
    b.field("muzzleFlash", &EnemyFeel::muzzle_flash_);
    b.field("audio", &EnemyFeel::audio_);
    b.field("shotSound", &EnemyFeel::shot_sound_);
    b.field("flinchTime", &EnemyFeel::flinch_time_);
    b.field("flinchAngle", &EnemyFeel::flinch_angle_);
    b.field("flashTime", &EnemyFeel::flash_time_);
    b.field("fallTime", &EnemyFeel::fall_time_);
    b.field("fadeAfter", &EnemyFeel::fade_after_);
    b.field("fadeTime", &EnemyFeel::fade_time_);
    b.field("missSpread", &EnemyFeel::miss_spread_);
    // Read by scripts and tests: how the enemy stands now, and how far it has faded.
    b.field("pose", &EnemyFeel::pose_);
    b.field("opacity", &EnemyFeel::opacity_);
}

void EnemyFeel::collect_models(Transform& t) {
    if (Model* m = t.game_object().get_component<Model>()) models_.push_back({m, m->color()});
    for (Transform* c : t.children())
        collect_models(*c);
}

void EnemyFeel::awake() {
    enemy_ = get_component<Enemy>();
    models_.clear();
    // Every enemy of a mission wakes in one frame: one list each, made at its size.
    models_.reserve(count_models(transform()));
    collect_models(transform());
    if (GameObject* a = alert_mark_.get()) a->set_active(false);
    if (GameObject* f = muzzle_flash_.get()) f->set_active(false);
}

void EnemyFeel::start() {
    effects_ = ShotEffects::shown(runtime());
    if (Enemy* e = enemy_.get()) {
        health_seen_ = e->health();
        shots_seen_ = e->shots_fired();
    }
}

void EnemyFeel::late_update() {
    Enemy* e = enemy_.get();
    if (!e) return;
    const double now = time().time;
    if (e->dead()) {
        if (died_at_ < 0) {
            died_at_ = now;
            yaw_at_death_ = transform().euler_angles().y;
            if (GameObject* a = alert_mark_.get()) a->set_active(false);
            if (GameObject* f = muzzle_flash_.get()) f->set_active(false);
        }
        fall(now - died_at_);
        return;
    }
    if (e->health() < health_seen_) flinch_start_ = now;
    health_seen_ = e->health();
    if (e->shots_fired() != shots_seen_) {
        shots_seen_ = e->shots_fired();
        fired(*e);
    }
    if (GameObject* f = muzzle_flash_.get(); f && f->active_self() && now >= flash_until_)
        f->set_active(false);
    if (GameObject* a = alert_mark_.get()) {
        const bool alert = e->state() == EnemyState::Alert;
        if (a->active_self() != alert) a->set_active(alert);
    }
    const float t = flinch_time_ > 0 ? static_cast<float>((now - flinch_start_) / flinch_time_) : 1;
    pose_ = t < 1 ? EnemyPose::Flinching : EnemyPose::Standing;
    flinch(t);
}

// Tilts the enemy back about its feet (the object's origin), keeping the heading its AI gave it.
void EnemyFeel::lean(float degrees) {
    const float yaw = transform().euler_angles().y;
    transform().set_rotation(euler_to_quat({-degrees, yaw, 0}));
}

// Rocks back from the hit and stands upright again.
void EnemyFeel::flinch(float t) {
    if (t < 1) {
        lean(flinch_angle_ * there_and_back(t));
        leaning_ = true;
    } else if (leaning_) {
        lean(0);
        leaning_ = false;
    }
}

// Toppling backwards about the feet (the object's origin), falling faster as it goes, then
// lying still until it fades.
void EnemyFeel::fall(double since_death) {
    const float t = fall_time_ > 0 ? static_cast<float>(since_death / fall_time_) : 1.0f;
    const float k = std::clamp(t, 0.0f, 1.0f);
    pose_ = k < 1 ? EnemyPose::Falling : EnemyPose::Down;
    transform().set_rotation(fall_turn_({-90 * k * k, yaw_at_death_, 0}));
    const float into_fade = static_cast<float>(since_death) - fade_after_;
    if (into_fade > 0)
        fade(fade_time_ > 0 ? std::clamp(1 - into_fade / fade_time_, 0.0f, 1.0f) : 0.0f);
}

void EnemyFeel::fade(float opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    for (Faded& f : models_) {
        Color c = f.color;
        c.a *= opacity;
        f.model->set_color(c);
    }
}

void EnemyFeel::fired(Enemy& e) {
    if (GameObject* f = muzzle_flash_.get()) {
        f->set_active(true);
        flash_until_ = time().time + std::max(flash_time_, 0.0f);
    }
    if (AudioSource* a = audio_.get(); a && shot_sound_ && a->is_active_and_enabled())
        a->play_one_shot(shot_sound_);
    ShotEffects* fx = effects_.get();
    if (!fx) return;
    const Vec3 from =
        muzzle_flash_ ? muzzle_flash_->transform().position() : transform().position() + kUp * 1.4f;
    Vec3 to = e.aim_point();
    if (!e.last_shot_hit()) {
        // A miss passes beside the player, on a side of its own each shot.
        const Vec3 across = glm::normalize(glm::cross(to - from + Vec3(0, 1e-3f, 0), kUp));
        to += across * (e.shots_fired() % 2 ? miss_spread_ : -miss_spread_);
    }
    fx->tracer(from, to);
}

}  // namespace sortie
