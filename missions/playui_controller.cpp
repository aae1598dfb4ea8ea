#include "missions/playui_controller.h"

#include "platform/core/binding.h"
#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {
constexpr int kFrameRate = 60;
}  // namespace

void playuiController::bind(Binder<playuiController>& b) {
    b.field("PauseCanvas", &playuiController::PauseCanvas);
    b.field("CompleteLvlPart1", &playuiController::CompleteLvlPart1);
    b.field("CompleteLvlPart2", &playuiController::CompleteLvlPart2);
    b.field("music_ON", &playuiController::music_ON);
    b.field("music_Off", &playuiController::music_Off);
    b.field("soundOn", &playuiController::soundOn);
    b.field("soundOff", &playuiController::soundOff);
    b.field("btnSound", &playuiController::btnSound);
    b.field("btnMusic", &playuiController::btnMusic);
    b.field("BackgroundSound", &playuiController::BackgroundSound);
    b.field("Instruction", &playuiController::Instruction);
    b.method("OnPauseClick", &playuiController::OnPauseClick);
    b.method("Resume", &playuiController::Resume);
    b.method("CloseGameObject", &playuiController::CloseGameObject);
    b.method("MusicSetting", &playuiController::MusicSetting);
    b.method("SoundSetting", &playuiController::SoundSetting);
    b.method("SkipLevel", &playuiController::SkipLevel);
    b.method("NextClick", &playuiController::NextClick);
    b.method("NextClickParking", &playuiController::NextClickParking);
    b.method("Restart", &playuiController::Restart);
    b.method("HomeClick", &playuiController::HomeClick);
    b.method("LvlCompleteProceedNext", &playuiController::LvlCompleteProceedNext);
    b.method("OpenUrl", &playuiController::OpenUrl);
    b.method("ControllerSetting", &playuiController::ControllerSetting);
}

void playuiController::start() {
    if (Device* d = runtime().module<Device>()) d->set_target_frame_rate(kFrameRate);
    Instruction->set_active(true);
    runtime().set_time_scale(kNearlyStopped);
    PauseCanvas->set_active(false);
}

// ---- panels ----------------------------------------------------------------------------------

void playuiController::CloseGameObject(GameObject* obj) {
    runtime().set_time_scale(1);
    Ref<GameObject>(obj)->set_active(false);
}

void playuiController::OnPauseClick() {
    PauseCanvas->set_active(true);
    runtime().set_time_scale(kNearlyStopped);
}

void playuiController::Resume() {
    PauseCanvas->set_active(false);
    runtime().set_time_scale(1);
}

void playuiController::LvlCompleteProceedNext() {
    CompleteLvlPart1->set_active(false);
    CompleteLvlPart2->set_active(true);
}

// ---- switches --------------------------------------------------------------------------------

// The faces are not set at the start: the first press of each switch turns it off.
void playuiController::MusicSetting() {
    if (MusicStatus) {
        btnMusic->set_sprite(music_Off);
        BackgroundSound->set_enabled(false);
        MusicStatus = false;
    } else {
        btnMusic->set_sprite(music_ON);
        BackgroundSound->set_enabled(true);
        MusicStatus = true;
    }
}

void playuiController::SoundSetting() {
    if (SoundStatus) {
        btnSound->set_sprite(soundOff);
        set_volume(0);
        SoundStatus = false;
    } else {
        btnSound->set_sprite(soundOn);
        set_volume(1);
        SoundStatus = true;
    }
}

void playuiController::set_volume(float volume) {
    if (Audio* a = runtime().module<Audio>()) a->set_master_volume(volume);
}

// ---- leaving the level -----------------------------------------------------------------------

void playuiController::request(int build_index) {
    runtime().load_scene(build_index);
}

void playuiController::request_this_scene() {
    request(game_object().scene()->build_index());
}

bool playuiController::past_a_last_level() const {
    const Store& s = store();
    return s.get_int(keys::Level_1) >= kModeTwoLevels || s.get_int(keys::MyLevel) >= kParkingLevels;
}

// The only way out that leaves the clock as it is.
void playuiController::SkipLevel(GameObject* notHaveEnoughCoins) {
    Store& s = store();
    const int coins = s.get_int(keys::TotalCoins);
    if (coins < kSkipPrice) {
        Ref<GameObject>(notHaveEnoughCoins)->set_active(true);
        return;
    }
    s.set_int(keys::TotalCoins, coins - kSkipPrice);
    s.set_int(keys::MyLevel, s.get_int(keys::MyLevel) + 1);
    s.set_int(keys::Level_1, s.get_int(keys::Level_1) + 1);
    if (past_a_last_level()) request(kFirstScene);
    request_this_scene();
    request(kLevelListsScene);  // the last request: the level lists are what loads
}

void playuiController::NextClick() {
    runtime().set_time_scale(1);
    if (past_a_last_level()) request(kFirstScene);
    Store& s = store();
    const int level = s.get_int(keys::Level_1);
    if (level >= kModeTwoLevels) {
        request(kLevelListsScene);
        return;
    }
    s.set_int(keys::Level_1, level + 1);
    request_this_scene();  // the same scene builds the next level from the raised number
}

void playuiController::NextClickParking() {
    runtime().set_time_scale(1);
    if (past_a_last_level()) request(kFirstScene);
    Store& s = store();
    const int level = s.get_int(keys::MyLevel);
    if (level >= kParkingLevels) {
        request(kLevelListsScene);
        return;
    }
    s.set_int(keys::MyLevel, level + 1);
    request_this_scene();
}

void playuiController::Restart() {
    request_this_scene();
    runtime().set_time_scale(1);
}

void playuiController::HomeClick() {
    request(kFirstScene);
    runtime().set_time_scale(1);
}

void playuiController::OpenUrl(const std::string& str) {
    if (Device* d = runtime().module<Device>()) d->open_url(str);
}

// Kept for the scene's control buttons; the control scheme is the car's own business.
void playuiController::ControllerSetting(int) {}

}  // namespace sortie
