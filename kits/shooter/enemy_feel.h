#pragma once
// How an enemy shows what happens to it, beside the Enemy it watches (on the same object):
// it flinches when hit (rocks back on its feet), shows an alert mark over its head while it has the
// player in mind, flashes its muzzle and is heard (from where it stands) when it fires, and when it
// dies it topples over backwards and fades out before it is removed.
//
//   Soldier   Enemy, EnemyFeel, AudioSource (spatial)
//     +- Alert                  shown while alerted
//     +- Gun/Flash              the muzzle flash
//
// It only reads the Enemy (health, state, shots fired); the AI keeps its own heading, which a
// flinch or a fall only tilts.

#include <array>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/binding.h"
#include "platform/core/math.h"
#include "platform/core/runtime.h"

namespace sortie {

class AudioSource;
class Enemy;
class Model;
class ShotEffects;

enum class EnemyPose { Standing, Flinching, Falling, Down };
constexpr auto enum_names(EnemyPose) {
    using E = EnumName<EnemyPose>;
    return std::array{E{"Standing", EnemyPose::Standing}, E{"Flinching", EnemyPose::Flinching},
                      E{"Falling", EnemyPose::Falling}, E{"Down", EnemyPose::Down}};
}

class EnemyFeel : public Behaviour {
public:
    static void bind(Binder<EnemyFeel>& b);

    EnemyPose pose() const { return pose_; }
    // 1 while it stands or lies there, falling to 0 as it fades out.
    float opacity() const { return opacity_; }

    void awake() override;
    void start() override;
    void late_update() override;

private:
    void lean(float degrees);
    void flinch(float t);
    void fall(double since_death);
    void fade(float opacity);
    void fired(Enemy& e);
    void collect_models(Transform& t);

    Ref<GameObject> alert_mark_;
    Ref<GameObject> muzzle_flash_;
    Ref<AudioSource> audio_;
    ClipRef shot_sound_;
    float flinch_time_ = 0.25f;
    float flinch_angle_ = 12;  // degrees it rocks back
    float flash_time_ = 0.06f;
    float fall_time_ = 0.6f;
    float fade_after_ = 1.6f;  // seconds after death that fading starts
    float fade_time_ = 1;
    float miss_spread_ = 1.2f;  // metres a missing shot's tracer passes beside the player

    EnemyPose pose_ = EnemyPose::Standing;
    Ref<Enemy> enemy_;
    Ref<ShotEffects> effects_;
    struct Faded {
        Model* model;
        Color color;
    };
    std::vector<Faded> models_;
    // Lying still, a fallen enemy asks for the same turn every frame until it is gone.
    EulerMemo fall_turn_;
    float health_seen_ = 0;
    int shots_seen_ = 0;
    double flinch_start_ = -1e9;
    double flash_until_ = 0;
    double died_at_ = -1;
    float opacity_ = 1;
    float yaw_at_death_ = 0;
    bool leaning_ = false;
};

}  // namespace sortie
