#pragma once
// The mission manager of "GameScene": it picks the mission from "SelectedLevel", switches on its
// level content, places the player, sets the objectives and the HUD, counts kills, killing head
// shots and destroyed cameras, and decides, pays and unlocks when the mission is accomplished. It
// also runs the fail sequence, pause and resume, and the ways out of a mission (restart, next
// mission, menu, a scene by build index).
//
// The shooter kit reaches it through MissionLink (registered when the manager becomes the shared
// instance); the mission's companions and triggers reach it through Level_Manager::live().
//
// One mission run has one outcome, and the first one wins. It accomplishes once: whichever way
// the targets are met (the last kill, a head shot after it, a finished pick-up), the banner, the
// unlock rule, the scheduled completion and therefore the payment and the rate-us step happen the
// first time only; the counters keep counting up to their targets. Once accomplished, a death or
// a countdown that runs out fails nothing; once failing, nothing accomplishes. After either, the
// pause button no longer stops or starts the clock (a pause opened before the outcome can still
// be resumed, so that a pending payment is made).

#include <cstdint>
#include <string>
#include <vector>

#include "kits/shooter/mission_link.h"
#include "platform/core/class_info.h"
#include "platform/core/class_wide.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"
#include "platform/modules/ui.h"

namespace sortie {

class Level_Manager : public Behaviour, public MissionLink {
public:
    static void bind(Binder<Level_Manager>& b);
    // The manager of the loaded mission scene, or nullptr when there is none (or it is going).
    static Level_Manager* live(Runtime& rt);
    static ClassWide<Ref<Level_Manager>> instance;

    // ---- scene data --------------------------------------------------------------------------
    std::vector<Ref<GameObject>> Levels;          // one level root per mission number
    std::vector<Ref<GameObject>> StartPositions;  // one start marker per mission number
    Ref<GameObject> CompletePenal;
    Ref<GameObject> AllControls;
    Ref<GameObject> MissionComplete;
    Ref<GameObject> MissionFailedMsg;
    Ref<GameObject> FailedPenal;
    Ref<GameObject> PausePenal;
    Ref<GameObject> Loading;
    std::vector<std::int32_t> levelEnemies;  // kill target per mission number
    std::int32_t EnemiesCount = 0;
    Ref<Text> TotalEnemies;
    Ref<Text> RemainingEnemies;     // shows the kills made
    Ref<Text> TotalCamToShootText;  // its parent is the HUD's camera group
    Ref<Text> CamShootedCount;
    Ref<Text> TotalHeadShot;  // its parent is the HUD's head-shot group
    Ref<Text> HeadShotCountText;
    Ref<Text> LcTotalCoinsText;
    Ref<GameObject> Player;           // moved to the start marker's position
    Ref<GameObject> PlayerPerentObj;  // turned to the start marker's rotation
    Ref<Slider> PickSlider;           // range 0 to 100
    Ref<GameObject> PickBtn;
    Ref<GameObject> TaskTime;
    Ref<GameObject> HeadshotPng;
    std::int32_t camDestoy = 0;  // camera target
    std::int32_t Headshot = 0;   // head-shot target
    bool istaskComplete = false;
    std::int32_t camDestroyCount = 0;
    std::int32_t HeadshotCount = 0;
    bool isAutoFire = false;
    Ref<Toggle> AutofireToggle;
    Ref<GameObject> RateUsPenal;
    Ref<GameObject> RateUsNoBtn;
    Ref<GameObject> VideoNotAvailablePenal;
    Ref<Button> BtnReward;
    Ref<Text> CommentText;
    // The video network's game id, used when the mission scene finds the network uninitialised.
    std::string VextaGameId;

    // ---- operations --------------------------------------------------------------------------
    void EnemyDead() override;
    void HeadShot() override;
    void ShootCam();
    void MissionAccomplished();
    void Complete();
    // The fail sequence; the caller starts it on an object of its own. It keeps only a handle to
    // this manager and stops quietly if the manager goes meanwhile.
    Sequence Missionfailed() override;
    void PickThis();
    void oktoMissionInstruction();
    void Pause();
    void Resume();
    void Restart();
    void Next();
    void Home();
    void SelectEnv(int lvl);
    void AutoFireToggle();
    void OpenUrl(const std::string& str);
    void OnUserEarnedReward();
    void DoubleReward() {}

    bool is_auto_fire() const override { return isAutoFire; }
    // The mission number in play (the saved one, or 0 when that one is not in the level lists).
    int mission() const { return lvl; }
    // The accomplishment steps have run in this mission run.
    bool accomplished() const { return outcome_ == Outcome::Accomplished; }
    // The fail sequence has begun in this mission run.
    bool failed() const { return outcome_ == Outcome::Failed; }
    // The base reward: (head-shot target + kill target + camera target) x 100.
    std::int32_t reward() const;

    void awake() override;
    void start() override;

private:
    // Scene data, scene tools and the driver see these through the binding ("Missionfailed"
    // starts the fail sequence on the manager's own object).
    void fail_here();
    static Sequence fail_sequence(Ref<Level_Manager> self);
    Sequence fill_pick_slider();

    bool mission_exists(int n) const;
    // The saved mission number when it names a mission of the level lists, else the one in play.
    int selected_mission() const;
    // What the outcome panel's buttons would load, built ahead while it waits for its tap.
    void build_ahead_for_panel(bool next);
    // Those scenes hinted to the runtime, to be built ahead or (ready_only) made ready for it.
    void hint_panel_scenes(bool next, bool ready_only);
    std::int32_t kill_target() const;
    void apply_objectives(int n);
    void unlock_rule();
    void set_volume(float v);

    enum class Outcome { None, Accomplished, Failed };
    // Marks the run accomplished and runs the steps that follow: the banner, the unlock rule and
    // the scheduled completion. False when the run already has its outcome.
    bool accomplish();

    std::int32_t lvl = 0;
    Outcome outcome_ = Outcome::None;
    bool paused_ = false;  // the pause panel is open
};

}  // namespace sortie
