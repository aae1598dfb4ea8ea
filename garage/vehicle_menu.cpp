/*
 * Drives the vehicle menu from button presses. Counter, the car on show, is the state the
 * carousel, UnlockCar and SelectClick share, while coins, ownership and choices live in the store.
 * The usual path is to choose a car, then a mode, then a level, each step saving its key and
 * swapping panels, until LoadingDelay fills the bar and loads the drive scene. What differs
 * between the menu classes is asked through virtual hooks such as vehicle_value and
 * skips_unwired_cars.
 */
#include "garage/vehicle_menu.h"

#include <stdexcept>
#include <string>

#include "platform/modules/device.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

void show(const Ref<GameObject>& o, bool on) {
    o->set_active(on);
}

// Entry `i` of a list the scene wires; a shorter list stops the operation here, as a missing
// reference does.
const Ref<GameObject>& entry(const std::vector<Ref<GameObject>>& list, int i, const char* field) {
    // The negative test comes first, because the cast would turn -1 into a huge index.
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        throw std::out_of_range(std::string(field) + " has no entry " + std::to_string(i));
    return list[static_cast<std::size_t>(i)];
}

}  // namespace

// ---- the carousel ------------------------------------------------------------------------------

void VehicleMenu::NextClick() {
    // Steps 1, 2, 3 and back to 1; from the initial 0 the first press gives car 1.
    if (++Counter > kCars) Counter = 1;
    show_car(false);
}

void VehicleMenu::BackClick() {
    // From car 1 the count drops to 0 and wraps to 3; an initial 0 also ends at 3.
    if (--Counter < 1) Counter = kCars;
    // Going back onto car 2 reaches into the models even where a step forward passes them over.
    show_car(Counter == 2);
}

// Counter must be 1 to 3 here. The lists count from 0, so car 2 shows entry 1. Locks and buy
// buttons are first set from Counter alone, then hidden again for cars already owned, so the
// ownership checks have to come last.
void VehicleMenu::show_car(bool models_needed) {
    const int shown = Counter - 1;
    // An empty Cars list is passed over only if the variant allows it and the caller does not need
    // the models. Otherwise entry throws here, before any picture or lock has changed.
    if (!Cars.empty() || models_needed || !skips_unwired_cars()) show_only(Cars, shown, "Cars");
    show_only(HandlingImage, shown, "HandlingImage");
    show(LockCar2, Counter == 2);
    show(PurchaseCar2Button, Counter == 2);
    show(LockCar3, Counter == 3);
    show(PurchaseCar3Button, Counter == 3);

    // A car already bought never shows its lock, whichever way the carousel came.
    Store& s = store();
    if (s.get_int(keys::Car3) == keys::kOwned) {
        show(LockCar3, false);
        show(PurchaseCar3Button, false);
    }
    if (s.get_int(keys::Car2) == keys::kOwned) {
        show(LockCar2, false);
        show(PurchaseCar2Button, false);
    }
}

void VehicleMenu::show_only(const std::vector<Ref<GameObject>>& list, int index,
                            const char* field) {
    // The chosen entry comes on before the others go off. With only two entries and index 0, entry
    // 0 is on and entry 1 off by the time entry 2 throws. Entries past the third are not touched.
    entry(list, index, field)->set_active(true);
    for (int k = 0; k < kCars; ++k)
        if (k != index) entry(list, k, field)->set_active(false);
}

// ---- buying and choosing
// -------------------------------------------------------------------------

void VehicleMenu::UnlockCar() {
    log_unlock();
    Store& s = store();
    const std::int32_t coins = s.get_int(keys::TotalCoins);
    // The price itself is enough: exactly 5000 coins buy car 2 and leave 0.
    if (Counter == 2 && coins >= kCar2Price) {
        s.set_int(keys::TotalCoins, coins - kCar2Price);
        s.set_int(keys::Car2, keys::kOwned);
        show(LockCar2, false);
        show(PurchaseCar2Button, false);
        return;
    }
    if (Counter == 3 && coins >= kCar3Price) {
        s.set_int(keys::TotalCoins, coins - kCar3Price);
        s.set_int(keys::Car3, keys::kOwned);
        show(LockCar3, false);
        show(PurchaseCar3Button, false);
        return;
    }
    // Reached when the coins fall short: with car 2 on show and 4999 coins, purse and ownership
    // stay as they were and the video offer appears.
    show(WatchVideoToGetCoinsPenal, true);
}

void VehicleMenu::SelectClick() {
    Store& s = store();
    log("Counter:" + std::to_string(Counter));
    log("Car3:" + std::to_string(s.get_int(keys::Car3)));
    log("Car2:" + std::to_string(s.get_int(keys::Car2)));
    log("Car1:" + std::to_string(s.get_int(keys::Car1)));
    // Car 1 needs no ownership key; its value is only logged above. A locked car ends the press
    // with the saved vehicle and the panels unchanged.
    const bool open = (Counter == 3 && s.get_int(keys::Car3) == keys::kOwned) ||
                      (Counter == 2 && s.get_int(keys::Car2) == keys::kOwned) || Counter == 1;
    if (!open) return;
    // The saved number depends on the class: MainUiController stores the car number itself, 1 to
    // 3.
    s.set_int(keys::Vehicle, vehicle_value(Counter));
    show(CarSelectionPanel, false);
    show(ModeSelection, true);
}

// ---- modes and levels
// ----------------------------------------------------------------------------

void VehicleMenu::OnCheckPointClick() {
    // The saved 1 and the class-wide true belong together, as do 2 and false for the radar mode.
    store().set_int(keys::Mood, 1);
    show(LevelPanel, true);
    show(ModeSelection, false);
    is_mood() = true;
}

void VehicleMenu::OnRadarPointClick() {
    store().set_int(keys::Mood, 2);
    show(LevelPanelRadar, true);
    show(ModeSelection, false);
    is_mood() = false;
}

void VehicleMenu::OnLevelClick(int a) {
    store().set_int(keys::Level, a);
    start_loading();
}

// Every press starts a bar of its own; the first to finish loads the drive scene.
void VehicleMenu::start_loading() {
    start_sequence(LoadingDelay(), "LoadingDelay");
}

// Each wait comes before its fill, so fill 0 lands after 0.09 s and the eleventh after 0.99 s.
// With the two holds the scene is requested about 4 s after the press, give or take frame timing.
Sequence VehicleMenu::LoadingDelay() {
    show(LoadingPanel, true);
    // Single precision on purpose: eleven steps of 0.1 land just above 1, under the 1.01 bound.
    for (float i = 0; i <= kLastFill; i += kFillStep) {
        co_await game_seconds(kFillWait);
        Ref<Image>(LoadingPanel->get_component<Image>())->set_fill(i);
    }
    co_await game_seconds(kFirstHold);
    co_await game_seconds(kSecondHold);
    runtime().load_scene(kDriveScene);
}

// ---- panels, links, quitting -----------------------------------------------------------------

void VehicleMenu::CarPanelBackButton() {
    show(MainScreenPanel, true);
}

// Either mode's list may be the open one, so both are closed.
void VehicleMenu::LevelPanelBackButton() {
    show(LevelPanel, false);
    show(LevelPanelRadar, false);
    show(MainScreenPanel, true);
}

void VehicleMenu::EnableGameObject(GameObject* obj) {
    Ref<GameObject>(obj)->set_active(true);
}

void VehicleMenu::DisableGameObject(GameObject* obj) {
    Ref<GameObject>(obj)->set_active(false);
}

void VehicleMenu::MainContrller() {
    ++ControllerType;
    log("ControllerType : " + std::to_string(ControllerType));
}

// Without a Device module the press does nothing; the other links and QuitGame work the same way.
void VehicleMenu::RateUs() {
    if (Device* d = runtime().module<Device>()) d->open_url(RateUsUrl);
}

void VehicleMenu::MoreGames() {
    if (Device* d = runtime().module<Device>()) d->open_url(MoreGamesUrl);
}

void VehicleMenu::ClickPrivacy() {
    if (Device* d = runtime().module<Device>()) d->open_url(PrivacyUrl);
}

void VehicleMenu::QuitGame() {
    if (Device* d = runtime().module<Device>()) d->quit();
}

}  // namespace sortie
