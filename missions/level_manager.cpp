#include "missions/level_manager.h"

#include "platform/core/binding.h"

#include <algorithm>
#include <array>

#include "ads/ads_script.h"
#include "kits/ads/ad_networks.h"
#include "missions/complete_task.h"
#include "missions/end_mission.h"
#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "shell/game_names.h"

namespace sortie {
namespace {

using names::kMenuScene;
using names::kMissionScene;
constexpr double kCompleteDelay = 3;    // game seconds of the accomplished banner
constexpr double kFailBannerTime = 2;   // real seconds of the failed banner
constexpr double kPickStepTime = 0.05;  // real seconds per step of the pick-up bar
constexpr float kPickFull = 100;
constexpr int kRateUsPrompt = 3;      // the completion counter value that opens the prompt
constexpr int kNoRefuseMission = 11;  // the mission whose rate-us prompt cannot be refused
constexpr int kLastUnlockRaise = 18;  // "UnlockLevel" is raised only while at most this

struct Objectives {
    bool task_done;
    bool heads_shown;
    std::int32_t heads;  // meaningful only when shown
    bool cams_shown;
    std::int32_t cams;
};

// Per mission number: which extra objectives the mission has. A hidden group leaves its target
// as the scene set it.
constexpr std::array<Objectives, 20> kObjectives{{
    {true, false, 0, false, 0},   // 0
    {true, false, 0, false, 0},   // 1
    {false, false, 0, false, 0},  // 2
    {true, false, 0, false, 0},   // 3
    {false, false, 0, false, 0},  // 4
    {false, false, 0, false, 0},  // 5
    {true, false, 0, false, 0},   // 6
    {false, true, 2, false, 0},   // 7
    {true, false, 0, false, 0},   // 8
    {true, false, 0, true, 3},    // 9
    {true, false, 0, false, 0},   // 10
    {true, false, 0, false, 0},   // 11
    {false, false, 0, false, 0},  // 12
    {true, false, 0, false, 0},   // 13
    {false, false, 0, false, 0},  // 14
    {true, false, 0, true, 2},    // 15
    {true, true, 3, false, 0},    // 16
    {false, false, 0, true, 3},   // 17
    {false, true, 2, true, 1},    // 18
    {false, true, 3, true, 1},    // 19
}};

void show(const Ref<GameObject>& o, bool on) {
    o->set_active(on);
}

// The HUD group of a target is the parent of its text.
void show_group(const Ref<Text>& text, bool on) {
    Transform* parent = text->transform().parent();
    if (parent) parent->game_object().set_active(on);
}

void disable_button(const Ref<GameObject>& o) {
    if (Button* b = o->get_component<Button>()) b->set_enabled(false);
}

}  // namespace

ClassWide<Ref<Level_Manager>> Level_Manager::instance;

void Level_Manager::bind(Binder<Level_Manager>& b) {
    b.field("Levels", &Level_Manager::Levels);
    b.field("StartPositions", &Level_Manager::StartPositions);
    b.field("CompletePenal", &Level_Manager::CompletePenal);
    b.field("AllControls", &Level_Manager::AllControls);
    b.field("MissionComplete", &Level_Manager::MissionComplete);
    b.field("MissionFailedMsg", &Level_Manager::MissionFailedMsg);
    b.field("FailedPenal", &Level_Manager::FailedPenal);
    b.field("PausePenal", &Level_Manager::PausePenal);
    b.field("Loading", &Level_Manager::Loading);
    b.field("levelEnemies", &Level_Manager::levelEnemies);
    b.field("EnemiesCount", &Level_Manager::EnemiesCount);
    b.field("TotalEnemies", &Level_Manager::TotalEnemies);
    b.field("RemainingEnemies", &Level_Manager::RemainingEnemies);
    b.field("TotalCamToShootText", &Level_Manager::TotalCamToShootText);
    b.field("CamShootedCount", &Level_Manager::CamShootedCount);
    b.field("TotalHeadShot", &Level_Manager::TotalHeadShot);
    b.field("HeadShotCountText", &Level_Manager::HeadShotCountText);
    b.field("LcTotalCoinsText", &Level_Manager::LcTotalCoinsText);
    b.field("Player", &Level_Manager::Player);
    b.field("PlayerPerentObj", &Level_Manager::PlayerPerentObj);
    b.field("lvl", &Level_Manager::lvl);
    b.field("PickSlider", &Level_Manager::PickSlider);
    b.field("PickBtn", &Level_Manager::PickBtn);
    b.field("TaskTime", &Level_Manager::TaskTime);
    b.field("HeadshotPng", &Level_Manager::HeadshotPng);
    b.field("camDestoy", &Level_Manager::camDestoy);
    b.field("Headshot", &Level_Manager::Headshot);
    b.field("istaskComplete", &Level_Manager::istaskComplete);
    b.field("camDestroyCount", &Level_Manager::camDestroyCount);
    b.field("HeadshotCount", &Level_Manager::HeadshotCount);
    b.field("isAutoFire", &Level_Manager::isAutoFire);
    b.field("AutofireToggle", &Level_Manager::AutofireToggle);
    b.field("RateUsPenal", &Level_Manager::RateUsPenal);
    b.field("RateUsNoBtn", &Level_Manager::RateUsNoBtn);
    b.field("VideoNotAvailablePenal", &Level_Manager::VideoNotAvailablePenal);
    b.field("BtnReward", &Level_Manager::BtnReward);
    b.field("CommentText", &Level_Manager::CommentText);
    b.field("VextaGameId", &Level_Manager::VextaGameId);

    b.method("EnemyDead", &Level_Manager::EnemyDead);
    b.method("HeadShot", &Level_Manager::HeadShot);
    b.method("ShootCam", &Level_Manager::ShootCam);
    b.method("MissionAccomplished", &Level_Manager::MissionAccomplished);
    b.method("Complete", &Level_Manager::Complete);
    b.method("Missionfailed", &Level_Manager::fail_here);
    b.method("PickThis", &Level_Manager::PickThis);
    b.method("oktoMissionInstruction", &Level_Manager::oktoMissionInstruction);
    b.method("Pause", &Level_Manager::Pause);
    b.method("Resume", &Level_Manager::Resume);
    b.method("Restart", &Level_Manager::Restart);
    b.method("Next", &Level_Manager::Next);
    b.method("Home", &Level_Manager::Home);
    b.method("SelectEnv", &Level_Manager::SelectEnv);
    b.method("AutoFireToggle", &Level_Manager::AutoFireToggle);
    b.method("OpenUrl", &Level_Manager::OpenUrl);
    b.method("OnUserEarnedReward", &Level_Manager::OnUserEarnedReward);
    b.method("DoubleReward", &Level_Manager::DoubleReward);
}

Level_Manager* Level_Manager::live(Runtime& rt) {
    Level_Manager* m = instance.of(rt).get();
    return m && !m->destroyed() ? m : nullptr;
}

// ---- mission number --------------------------------------------------------------------------

bool Level_Manager::mission_exists(int n) const {
    const std::size_t fewest =
        std::min({Levels.size(), StartPositions.size(), levelEnemies.size()});
    return n >= 0 && static_cast<std::size_t>(n) < fewest;
}

int Level_Manager::selected_mission() const {
    const int saved = store().get_int(keys::SelectedLevel);
    return mission_exists(saved) ? saved : lvl;
}

std::int32_t Level_Manager::kill_target() const {
    return mission_exists(lvl) ? levelEnemies[static_cast<std::size_t>(lvl)] : 0;
}

std::int32_t Level_Manager::reward() const {
    return (Headshot + kill_target() + camDestoy) * 100;
}

// ---- set-up ----------------------------------------------------------------------------------

void Level_Manager::awake() {
    Store& s = store();
    const bool prompt = s.get_int(keys::GamePlayRateUs) == kRateUsPrompt;
    if (prompt) show(RateUsPenal, true);
    if (prompt && s.get_int(keys::SelectedLevel) == kNoRefuseMission) disable_button(RateUsNoBtn);

    isAutoFire = s.get_int(keys::AutoShoot) == 1;
    AutofireToggle->set_on(isAutoFire);

    set_volume(s.get_int(keys::Music) != 0 ? 0.0f : 1.0f);
    if (Device* d = runtime().module<Device>()) {
        d->set_pointer_lock(PointerLock::None);
        d->set_pointer_visible(true);
    }

    // A damaged or edited save, or a scene with short lists, must not take the game down: the
    // first mission is played instead, and the save is left as it is.
    const int saved = s.get_int(keys::SelectedLevel);
    lvl = mission_exists(saved) ? saved : 0;
    if (lvl != saved)
        log("Level_Manager: mission " + std::to_string(saved) +
            " is not in the level lists; playing mission 0");
    if (mission_exists(lvl))
        PlayerPerentObj->transform().set_rotation(
            StartPositions[static_cast<std::size_t>(lvl)]->transform().rotation());
    else
        log("Level_Manager: the level lists hold no mission 0");

    instance.of(runtime()) = Ref<Level_Manager>(this);
    set_live_mission(runtime(), this);

    TotalEnemies->set_text(std::to_string(kill_target()));
    apply_objectives(lvl);
    // Either panel may come: what building their scenes ahead needs is made in this load's
    // frame, so that the panels' own frames do not touch the heap.
    hint_panel_scenes(true, true);
}

void Level_Manager::apply_objectives(int n) {
    if (n < 0 || static_cast<std::size_t>(n) >= kObjectives.size()) return;
    const Objectives& o = kObjectives[static_cast<std::size_t>(n)];
    istaskComplete = o.task_done;
    show_group(TotalHeadShot, o.heads_shown);
    if (o.heads_shown) {
        Headshot = o.heads;
        TotalHeadShot->set_text(std::to_string(Headshot));
    }
    show_group(TotalCamToShootText, o.cams_shown);
    if (o.cams_shown) {
        camDestoy = o.cams;
        TotalCamToShootText->set_text(std::to_string(camDestoy));
    }
}

void Level_Manager::start() {
    if (AdNetworks* net = runtime().module<AdNetworks>(); net && !net->video_initialized())
        net->initialize_video(VextaGameId, false, nullptr);
    if (AdsScript* ads = AdsScript::live(runtime())) ads->HideBannerTopRight();
    if (!mission_exists(lvl)) return;
    const auto i = static_cast<std::size_t>(lvl);
    show(Levels[i], true);
    Player->transform().set_position(StartPositions[i]->transform().position());
}

// ---- counters and accomplishment -------------------------------------------------------------

void Level_Manager::EnemyDead() {
    if (kill_target() >= EnemiesCount + 1) {
        ++EnemiesCount;
        RemainingEnemies->set_text(std::to_string(EnemiesCount));
    }
    MissionAccomplished();
}

void Level_Manager::HeadShot() {
    show(HeadshotPng, true);
    if (HeadshotCount < Headshot) {
        ++HeadshotCount;
        HeadShotCountText->set_text(std::to_string(HeadshotCount));
    }
    MissionAccomplished();
}

void Level_Manager::ShootCam() {
    if (camDestroyCount < camDestoy) {
        ++camDestroyCount;
        CamShootedCount->set_text(std::to_string(camDestroyCount));
    }
    MissionAccomplished();
}

void Level_Manager::MissionAccomplished() {
    const bool passed = kill_target() == EnemiesCount && camDestroyCount == camDestoy &&
                        HeadshotCount == Headshot && istaskComplete;
    if (!passed || outcome_ != Outcome::None) return;
    show(TaskTime, false);
    accomplish();
}

bool Level_Manager::accomplish() {
    if (outcome_ != Outcome::None) return false;
    outcome_ = Outcome::Accomplished;
    show(MissionComplete, true);
    unlock_rule();
    invoke("Complete", kCompleteDelay);
    build_ahead_for_panel(true);
    return true;
}

void Level_Manager::unlock_rule() {
    Store& s = store();
    const int unlocked = s.get_int(keys::UnlockLevel);
    if (selected_mission() >= unlocked && unlocked <= kLastUnlockRaise)
        s.set_int(keys::UnlockLevel, unlocked + 1);
}

void Level_Manager::Complete() {
    Store& s = store();
    const int rate_us = s.get_int(keys::GamePlayRateUs);
    s.set_int(keys::GamePlayRateUs, rate_us < kRateUsPrompt ? rate_us + 1 : 0);
    const int selected = selected_mission();
    if (selected == kNoRefuseMission) disable_button(RateUsNoBtn);
    show(AllControls, false);

    const std::int32_t r = reward();
    LcTotalCoinsText->set_text(std::to_string(r));
    s.set_int(keys::TotalCoins, s.get_int(keys::TotalCoins) + r);

    show(MissionComplete, false);
    show(CompletePenal, true);
    if (AdsScript* ads = AdsScript::live(runtime())) {
        ads->ShowBannerTopRight();
        ads->ShowInterstitial();
    }
    const int unlocked = s.get_int(keys::UnlockLevel);
    if (unlocked < selected && unlocked <= kLastUnlockRaise)
        s.set_int(keys::UnlockLevel, unlocked + 1);
    runtime().set_time_scale(0);
    set_volume(0);
}

// The outcome's banner and then its panel stay up for many frames before the tap that loads,
// and a mission's scenes cost more to build than a frame has: they are built in those frames
// instead, from the moment the outcome is known, the likeliest tap's first. Only reads: what
// the buttons write happens at their tap.
void Level_Manager::build_ahead_for_panel(bool next) {
    hint_panel_scenes(next, false);
}

// The next mission's hints include the others: a mission's load makes all of them ready.
void Level_Manager::hint_panel_scenes(bool next, bool ready_only) {
    Runtime& rt = runtime();
    auto hint = [&rt, ready_only](std::string_view name) {
        if (ready_only)
            rt.prepare_ahead(name);
        else
            rt.build_ahead(name);
    };
    if (next) {
        const int finished = selected_mission();
        if (finished < 0 || finished > names::kLastFollowOn) {
            hint(kMenuScene);
        } else {
            hint(names::environment_of(finished + 1));
            hint(kMissionScene);
        }
    }
    const std::string environment = store().get_string(keys::LoadedGameEnvironment);
    hint(environment);
    hint(kMissionScene);
    hint(kMenuScene);
}

void Level_Manager::OnUserEarnedReward() {
    CommentText->set_text("2X");
    BtnReward->set_interactable(true);
    show(VideoNotAvailablePenal, false);
    Store& s = store();
    const std::int32_t r = reward();
    s.set_int(keys::TotalCoins, s.get_int(keys::TotalCoins) + r);
    LcTotalCoinsText->set_text(std::to_string(2 * r));
}

// ---- failing ---------------------------------------------------------------------------------

Sequence Level_Manager::Missionfailed() {
    // The first outcome wins: a death in the banner's seconds before the payment, a countdown
    // that runs out behind the completion panel or a second death fail nothing.
    if (outcome_ != Outcome::None) {
        log(outcome_ == Outcome::Accomplished
                ? "Level_Manager: the mission is accomplished; the fail is ignored"
                : "Level_Manager: the mission is failing already");
        return fail_sequence(Ref<Level_Manager>());
    }
    outcome_ = Outcome::Failed;
    return fail_sequence(Ref<Level_Manager>(this));
}

Sequence Level_Manager::fail_sequence(Ref<Level_Manager> self) {
    if (!self) co_return;
    self->build_ahead_for_panel(false);
    show(self->MissionFailedMsg, true);
    co_await real_seconds(kFailBannerTime);
    Level_Manager* m = self.get();
    if (!m || m->destroyed()) co_return;
    show(m->MissionFailedMsg, false);
    show(m->AllControls, false);
    if (AdsScript* ads = AdsScript::live(m->runtime())) ads->ShowBannerTopRight();
    show(m->FailedPenal, true);
    m->runtime().set_time_scale(0);
    m->set_volume(0);
}

void Level_Manager::fail_here() {
    start_sequence(Missionfailed(), "Missionfailed");
}

// ---- the task's pick-up ----------------------------------------------------------------------

void Level_Manager::PickThis() {
    if (failed()) return;
    // The controls vanish but stay switched on.
    AllControls->transform().set_local_scale({0, 0, 0});
    start_sequence(fill_pick_slider(), "PickThis");
}

Sequence Level_Manager::fill_pick_slider() {
    PickSlider->game_object().set_active(true);
    PickSlider->set_value(0);
    while (PickSlider->value() < kPickFull) {
        co_await real_seconds(kPickStepTime);
        const float before = PickSlider->value();
        PickSlider->set_value(before + 1);
        // A bar whose range stops short of 100 would hold the player here for good.
        if (!(PickSlider->value() > before)) {
            log("Level_Manager: PickSlider cannot reach 100; the pick-up ends at " +
                detail::format_float(PickSlider->value()));
            break;
        }
    }
    PickSlider->game_object().set_active(false);
    // A player who died (or was seen, or ran out of time) while the bar filled has failed.
    if (failed()) co_return;
    if (CompleteTask* task = CompleteTask::live(runtime())) {
        if (GameObject* next = task->NextObj.get()) next->set_active(true);
        if (GameObject* hide = task->HideObject.get()) hide->set_active(false);
    }
    show(TaskTime, false);
    // The counters are not consulted: a finished pick-up completes the mission, unless this run
    // has been accomplished already.
    accomplish();
}

// ---- instructions, pause and the ways out ----------------------------------------------------

void Level_Manager::oktoMissionInstruction() {
    if (EndMission* e = EndMission::live(runtime())) {
        show(e->InstructionPenal, false);
        show(TaskTime, true);
        show(e->MissionStartInfoCam, false);
    }
    runtime().set_time_scale(1);
}

void Level_Manager::Pause() {
    if (outcome_ != Outcome::None) return;
    paused_ = true;
    set_volume(0);
    if (AdsScript* ads = AdsScript::live(runtime())) {
        ads->ShowInterstitial();
        ads->ShowBannerTopRight();
    }
    runtime().set_time_scale(0);
    show(AllControls, false);
    show(PausePenal, true);
}

void Level_Manager::Resume() {
    // A failed run stays stopped behind its panel; an accomplished one resumes only the pause
    // that was open when it was accomplished (its payment waits on the clock).
    if (failed() || (accomplished() && !paused_)) return;
    paused_ = false;
    runtime().set_time_scale(1);
    set_volume(1);
    if (AdsScript* ads = AdsScript::live(runtime())) ads->HideBannerTopRight();
    show(AllControls, true);
    show(PausePenal, false);
}

void Level_Manager::Restart() {
    set_volume(1);
    runtime().set_time_scale(1);
    const std::string environment = store().get_string(keys::LoadedGameEnvironment);
    // Without a known environment the mission scene replaces itself, rather than a second copy
    // of it stacking on the first.
    if (runtime().load_scene(environment, LoadMode::Single))
        runtime().load_scene(kMissionScene, LoadMode::Additive);
    else
        runtime().load_scene(kMissionScene, LoadMode::Single);
}

void Level_Manager::Next() {
    runtime().set_time_scale(1);
    set_volume(1);
    Store& s = store();
    const int finished = selected_mission();
    if (finished < 0 || finished > names::kLastFollowOn) {
        s.set_int(keys::IsMissionNext, 1);
        runtime().load_scene(kMenuScene, LoadMode::Single);
        return;
    }
    const int next = finished + 1;
    const std::string_view environment = names::environment_of(next);
    s.set_int(keys::SelectedLevel, next);
    s.set_string(keys::LoadedGameEnvironment, environment);
    runtime().load_scene(environment, LoadMode::Single);
    runtime().load_scene(kMissionScene, LoadMode::Additive);
}

void Level_Manager::Home() {
    runtime().load_scene(kMenuScene, LoadMode::Single);
    set_volume(1);
    runtime().set_time_scale(1);
}

void Level_Manager::SelectEnv(int build_index) {
    show(CompletePenal, false);
    show(Loading, true);
    runtime().load_scene(build_index, LoadMode::Single);
}

// ---- settings --------------------------------------------------------------------------------

void Level_Manager::AutoFireToggle() {
    if (AutofireToggle->on()) {
        isAutoFire = true;
        store().set_int(keys::AutoShoot, 1);
    } else {
        store().set_int(keys::AutoShoot, 0);
        isAutoFire = false;
    }
    log(std::string("AutoFire : ") + (isAutoFire ? "True" : "False"));
}

void Level_Manager::OpenUrl(const std::string& str) {
    if (Device* d = runtime().module<Device>()) d->open_url(str);
}

void Level_Manager::set_volume(float v) {
    if (Audio* a = runtime().module<Audio>()) a->set_master_volume(v);
}

}  // namespace sortie
