#pragma once
// The drive the vehicle menus lead to. It reads the menus' hand-over -- the car ("Vehicle", by
// the numbering of the menu that wrote it), the mode ("FreeMood" from the classic menu, else
// "Mood": 0 free, 1 checkpoint, 2 radar) and the level ("Level") -- and builds that drive from
// the scene's pieces: the chosen car with the garage's plate and rim, the intro fly-in that hands
// over to the car, and one course.
//
// Free roam has no goal: the player drives the city block and ends with Finish, paid by the
// distance driven. A checkpoint level is a course of gates in order against the clock; the clock
// running out fails it. A radar level is a route of gates watched by speed cameras: passing one
// above the limit flashes and fines the player (never below 0 coins); the last gate ends it.
// A finished drive pays its reward into "TotalCoins" and offers the way back to the menu.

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
class StartLerpCameraMove;
class WorldText;

class DriveScene : public Behaviour {
public:
    static void bind(Binder<DriveScene>& b);
    static ClassWide<Ref<DriveScene>> instance;

    enum class Mode { Free = 0, Checkpoint = 1, Radar = 2 };
    enum class Phase { Opening, Driving, Complete, Failed };

    std::int32_t ClassicMenu = -1;          // build index of the menu that numbers cars from 0
    std::vector<Ref<CarController>> Cars;   // one per model, all inactive in the scene
    std::vector<Ref<Camera>> ChaseCameras;  // each car's, same order
    std::vector<Ref<WorldText>> CarPlates;  // the letters on every car's plates
    Ref<StartLerpCameraMove> Intro;
    Ref<GameObject> FlyFrom;  // the fly-in's markers, set behind the chosen course's start
    Ref<GameObject> FlyTo;
    Ref<GameObject> FreeRoam;  // each course root: "Start", then "Gate0", "Gate1", ...
    std::vector<Ref<GameObject>> CheckpointCourses;
    std::vector<Ref<GameObject>> RadarCourses;  // also "SpeedCamera0", ... each with a "Flash"
    std::vector<float> TimeLimits;              // seconds per checkpoint level
    std::vector<std::int32_t> CheckpointRewards;
    std::vector<std::int32_t> RadarRewards;
    float MetresPerCoin = 10;  // free roam's pay
    float GateRadius = 6;      // metres from a gate's centre, across the ground
    float CameraRadius = 7;    // a speed camera measures the car this close
    float SpeedLimitKmh = 50;
    std::int32_t Fine = 250;
    float FlashTime = 0.3f;

    Ref<Text> ModeText;
    Ref<Text> TimerText;
    Ref<Text> GoalText;
    Ref<Text> SpeedText;
    Ref<Text> FineText;
    Ref<Text> PlateText;
    Ref<GameObject> FinishButton;
    Ref<GameObject> Flash;
    Ref<GameObject> CompletePanel;
    Ref<Text> RewardText;
    Ref<GameObject> FailPanel;
    Ref<Text> FailText;

    void Finish();  // free roam: end the drive here
    void Retry();   // the same drive again

    void awake() override;
    void update() override;

    Mode mode() const { return mode_; }
    Phase phase() const { return phase_; }
    int level() const { return level_; }
    int model() const { return model_; }
    int gates_passed() const { return next_gate_; }
    int gate_count() const { return static_cast<int>(gates_.size()); }
    int fines() const { return fines_; }
    float time_left() const { return time_left_; }
    float distance() const { return distance_; }  // metres driven since the hand-over

private:
    static constexpr float kNoClock = 0;
    static constexpr float kKmhPerMs = 3.6f;

    void read_hand_over();
    void pick_car();
    void open_course();
    void place_fly_in(Vec3 start, float heading);
    void show_hud();
    void start_driving();
    void drive(float dt);
    void pass_gates();
    void watch_cameras();
    void flash_camera(std::size_t i, float kmh);
    void show_goal();
    void show_clock();
    void show_speed(float kmh);
    void complete();
    void fail(const char* why);
    int reward() const;

    Mode mode_ = Mode::Free;
    Phase phase_ = Phase::Opening;
    int level_ = 0;
    int model_ = 0;
    CarController* car_ = nullptr;
    GameObject* course_ = nullptr;
    std::vector<GameObject*> gates_;
    std::vector<GameObject*> cameras_;
    std::vector<bool> camera_passed_;
    int next_gate_ = 0;
    int fines_ = 0;
    int fined_coins_ = 0;
    float time_left_ = 0;
    float distance_ = 0;
    float flash_left_ = 0;
    GameObject* flashing_ = nullptr;
    int shown_seconds_ = -1;
    int shown_kmh_ = -1;
    std::string buffer_;
};

}  // namespace sortie
