/*
 * Runs the first vehicle menu by overriding hooks of VehicleMenu. On start it advances the rating
 * prompt until the player has rated, then sets normal time and, if IsNextLevel was set, skips the
 * main screen for the level list that IsMood selects. Those two flags belong to the runtime, while
 * the prompt's state is in the saved store.
 */
#include "garage/main_menu_controller.h"

#include <string>

#include "platform/modules/device.h"
#include "shell/saved_keys.h"

namespace sortie {

ClassWide<bool> MainMenuController::IsNextLevel;
ClassWide<bool> MainMenuController::IsMood;

void MainMenuController::bind(Binder<MainMenuController>& b) {
    bind_common(b);
    b.field("RateUsStartPenal", &MainMenuController::RateUsStartPenal);
    b.method("OpenUrl", &MainMenuController::OpenUrl);
    b.method("ShowBannerAd", &MainMenuController::ShowBannerAd);
}

void MainMenuController::start() {
    if (store().get_int(keys::RateUs) == 0) rate_us_cycle();
    runtime().set_time_scale(1);
    // A reference to the flag itself, so clearing it uses up the request and a later visit opens
    // on the main screen unless it is set again.
    bool& next = is_next_level();
    if (next) {
        next = false;
        MainScreenPanel->set_active(false);
        if (is_mood()) {
            LevelPanelRadar->set_active(false);
            LevelPanel->set_active(true);
        } else {
            LevelPanel->set_active(false);
            LevelPanelRadar->set_active(true);
        }
    }
}

// The prompt comes up at every second visit: 0 -> 1 hidden, 1 -> 2 shown, 2 -> 3 hidden,
// 3 -> 0 shown. A value the cycle does not know is left alone, and so is the prompt.
void MainMenuController::rate_us_cycle() {
    Store& s = store();
    const std::int32_t check = s.get_int(keys::RateUsCheck);
    if (check < 0 || check > 3) return;
    s.set_int(keys::RateUsCheck, (check + 1) % 4);
    RateUsStartPenal->set_active(check == 1 || check == 3);
}

void MainMenuController::OnFreeMoodClick() {
    store().set_int(keys::FreeMood, 1);
    ModeSelection->set_active(false);
    LoadingPanel->set_active(true);
}

void MainMenuController::RateUs() {
    // From the next start() on, this value skips rate_us_cycle, so RateUsCheck stops advancing as
    // well.
    store().set_int(keys::RateUs, 1);
    VehicleMenu::RateUs();
}

void MainMenuController::OpenUrl(const std::string& str) {
    if (Device* d = runtime().module<Device>()) d->open_url(str);
}

void MainMenuController::log_unlock() {
    log("TotalCoins:" + std::to_string(store().get_int(keys::TotalCoins)));
    log("Unlock Car Counter:" + std::to_string(Counter));
}

}  // namespace sortie
