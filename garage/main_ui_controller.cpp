#include "garage/main_ui_controller.h"

#include <string>

#include "shell/saved_keys.h"

namespace sortie {

ClassWide<bool> MainUiController::IsNextLevel;
ClassWide<bool> MainUiController::IsMood;

void MainUiController::bind(Binder<MainUiController>& b) {
    bind_common(b);
}

void MainUiController::start() {
    bool& next = is_next_level();
    const bool mood = is_mood();
    log(std::string("IsMode") + (mood ? "True" : "False"));
    log(std::string("IsNext") + (next ? "True" : "False"));
    runtime().set_time_scale(1);
    if (next) {
        next = false;
        MainScreenPanel->set_active(false);
        // Only the list to open is touched; the other keeps what the scene gave it.
        (mood ? LevelPanel : LevelPanelRadar)->set_active(true);
    }
    restore_car();
    LockCar2->set_active(false);
    LockCar3->set_active(false);
    PurchaseCar2Button->set_active(false);
    PurchaseCar3Button->set_active(false);
}

// "Vehicle" holds 1 to 3 here; anything else (the first variant's 0, a damaged value) is car 1.
void MainUiController::restore_car() {
    const std::int32_t saved = store().get_int(keys::Vehicle);
    const std::int32_t car = saved == 3 || saved == 2 ? saved : 1;
    show_only(Cars, car - 1, "Cars");
    Counter = car;
}

void MainUiController::OnFreeMoodClick() {
    Store& s = store();
    s.set_int(keys::Mood, 0);
    s.set_int(keys::Level, kFreeModeLevel);
    IsFreeMood = true;
    ModeSelection->set_active(false);
    start_loading();
}

}  // namespace sortie
