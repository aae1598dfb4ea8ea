#pragma once
// One scene serves every level of a list: the level scene switches on the level the stored
// number names ("Level_1", 1-based, for the mode-two list; "MyLevel", 0-based, for parking) and
// runs it. A mode-two level is a timed run through its checkpoints in order along the streets; a
// parking level ends with the car stopped inside its marked bay, and a cone or a parked car hit
// on the way fails it. The car waits until the opening camera hands over; the goal shows the
// level-complete panel and pays the level's reward into "TotalCoins". With "NightMode" at 3 the
// level is lit for the night: the sun low and blue, the car's lights and the street lamps on.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/class_wide.h"
#include "platform/core/runtime.h"
#include "platform/modules/ui.h"

namespace sortie {

class Camera;
class CarController;
class LerpCameraAnimation;
class Light;

class DriveLevel : public Behaviour {
public:
    static void bind(Binder<DriveLevel>& b);
    static ClassWide<Ref<DriveLevel>> instance;

    // ListDone: the stored number is past the list's last level (the completion panel's Next
    // on the last parking level stores one past it); the scene offers the way back.
    enum class Phase { Opening, Driving, Complete, Failed, ListDone };

    bool parking = false;                 // which list the scene plays, and which key it reads
    std::vector<Ref<GameObject>> Levels;  // one root per level index, all inactive in the scene
    std::vector<float> TimeLimits;        // seconds per level; 0: no clock
    std::vector<std::int32_t> Rewards;    // coins per level
    Ref<CarController> Car;
    // The opening camera: it flies the level's own path ("Flight", its points in order) to the
    // level's "CameraEnd" behind the car, and opens the level's "Gate/Boom"; play starts once
    // its camera is off.
    Ref<LerpCameraAnimation> Opening;
    Ref<Camera> OpeningCamera;
    float CheckpointRadius = 5;  // metres from a checkpoint's centre, across the ground
    float StopSpeed = 0.4f;      // m/s: parked below this
    float StopTime = 0.75f;      // seconds stopped inside the bay
    std::string ObstacleTag = "Obstacle";

    Ref<GameObject> CompleteLvlPart1;
    Ref<Text> RewardText;
    Ref<GameObject> FailPanel;
    Ref<Text> FailText;
    Ref<Text> TimerText;
    Ref<Text> GoalText;
    Ref<Text> LevelText;
    Ref<Text> InstructionText;
    Ref<GameObject> Hud;
    Ref<GameObject> ListDone;  // shown when every level of the list is behind the player

    // Night.
    Ref<Light> Sun;
    std::vector<Ref<Camera>> Cameras;  // their skies turn to night
    Ref<GameObject> StreetLamps;       // shown at night
    Color NightSun{0.45f, 0.52f, 0.85f, 1};
    float NightSunIntensity = 0.18f;
    Color NightSky{0.03f, 0.04f, 0.09f, 1};

    // The car hit something (its onHit event): an obstacle fails a parking level.
    void CarHit(GameObject* what);

    // Before any start of the scene: the opening camera reads its path at its start.
    void awake() override;
    void update() override;

    Phase phase() const { return phase_; }
    int level() const { return level_; }
    int checkpoints_passed() const { return next_checkpoint_; }
    int checkpoint_count() const { return static_cast<int>(checkpoints_.size()); }
    float time_left() const { return time_left_; }

private:
    static constexpr float kNoClock = 0;

    int stored_number() const;
    void open_level();
    void set_up_opening();
    void apply_night();
    void start_driving();
    void drive(float dt);
    // 0 outside the bay, 1 in it but not far enough, 2 far enough in (the goal line says which).
    int bay_state() const;
    void show_checkpoint(int i);
    void show_goal();
    void show_clock();
    void complete();
    void fail(const std::string& why);
    void park_the_car();

    Phase phase_ = Phase::Opening;
    int level_ = 0;
    GameObject* root_ = nullptr;
    std::vector<GameObject*> checkpoints_;
    GameObject* bay_ = nullptr;
    int next_checkpoint_ = 0;
    float time_left_ = 0;
    float stopped_for_ = 0;
    int shown_seconds_ = -1;
    int shown_bay_state_ = -1;
    std::string clock_text_;
};

}  // namespace sortie
