/*
 * Drives the level-select screen from the saved store. On start it hides the covers of levels
 * already open; after that, button handlers start, buy or refuse a level by reading the same keys.
 * The handlers look at the level's flag first and at its price only when it is locked, so an open
 * level is never charged for. Balance, flags and chosen numbers live in the store, while covers
 * and the coin label are a view that each handler has to update itself.
 */
#include "menu/level_select.h"

#include <string>

#include "platform/core/binding.h"
#include "platform/modules/device.h"

#include "kits/analytics/analytics.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {
constexpr int kFrameRate = 60;
}  // namespace

// Looked up per runtime through of(); start() fills it, so it is of use only once a screen has
// started.
ClassWide<Ref<LevelSelect>> LevelSelect::instance;

void LevelSelect::bind(Binder<LevelSelect>& b) {
    b.field("Locks", &LevelSelect::Locks);
    b.field("levelValues", &LevelSelect::levelValues);
    b.field("LocksParking", &LevelSelect::LocksParking);
    b.field("LevelValueParking", &LevelSelect::LevelValueParking);
    b.field("TotalCoins", &LevelSelect::TotalCoins);
    b.field("Shop", &LevelSelect::Shop);
    b.field("VideoNotAvailablePenal", &LevelSelect::VideoNotAvailablePenal);
    b.field("LevelSelectMenu", &LevelSelect::LevelSelectMenu);
    b.field("LevelSelectMenu2", &LevelSelect::LevelSelectMenu2);
    b.field("Loading", &LevelSelect::Loading);
    b.field("Loading2", &LevelSelect::Loading2);
    b.field("nightMode", &LevelSelect::nightMode);
    b.field("bestTime", &LevelSelect::bestTime);
    b.method("SelectLevel", &LevelSelect::SelectLevel);
    b.method("SelectLevelparking", &LevelSelect::SelectLevelparking);
    // ChooseLevel is overloaded; the cast selects the one-argument form that buttons call.
    b.method("ChooseLevel", static_cast<void (LevelSelect::*)(int)>(&LevelSelect::ChooseLevel));
    b.method("SetNightMode", &LevelSelect::SetNightMode);
    b.method("CloseGameObject", &LevelSelect::CloseGameObject);
    b.method("GotoShop", &LevelSelect::GotoShop);
    b.method("enablefalseVideoNotAvailableAfter", &LevelSelect::enablefalseVideoNotAvailableAfter);
    b.method("UpdateCoinstext", &LevelSelect::UpdateCoinstext);
}

void LevelSelect::start() {
    instance.of(runtime()) = Ref<LevelSelect>(this);
    if (Device* d = runtime().module<Device>()) d->set_target_frame_rate(kFrameRate);
    UpdateCoinstext();
    // A time scale of 0 set before this screen opened would otherwise stay in force here.
    runtime().set_time_scale(1);
    const Store& s = store();
    // Covers are hidden here but never shown, so a locked level relies on the scene having its
    // cover active.
    for (std::size_t i = 0; i < LocksParking.size(); ++i)
        if (keys::flag_is(s, keys::LevelP(static_cast<int>(i)), keys::kLevelUnlocked))
            LocksParking[i]->set_active(false);
    for (std::size_t j = 0; j < Locks.size(); ++j)
        if (keys::flag_is(s, keys::LevelN(static_cast<int>(j)), keys::kLevelUnlocked))
            Locks[j]->set_active(false);
}

void LevelSelect::UpdateCoinstext() {
    TotalCoins->set_text(std::to_string(store().get_int(keys::TotalCoins)));
}

// "Mode2Level" + N + "1": level 0 sends "Mode2Level01", level 12 "Mode2Level121".
void LevelSelect::send_event(const char* mode, int id) {
    // Without an analytics module the event is dropped and the level still starts.
    if (Analytics* a = runtime().module<Analytics>())
        a->custom_event(std::string(mode) + std::to_string(id) + "1");
}

// One press starts an open level, buys a locked one or opens the shop. For a locked level, an id
// outside levelValues makes at() throw before anything is saved.
void LevelSelect::SelectLevel(int id) {
    Store& s = store();
    const std::string key = keys::LevelN(id);
    if (keys::flag_is(s, key, keys::kLevelUnlocked)) {
        send_event("Mode2Level", id);
        Loading->set_active(true);
        s.set_int(keys::Level_1, id + 1);  // 1-based, unlike "MyLevel"
        LevelSelectMenu->set_active(false);
        return;
    }
    const int coins = s.get_int(keys::TotalCoins);
    const int price = levelValues.at(static_cast<std::size_t>(id));
    // Exactly the price is enough: with a price of 400, 400 coins buy the level and leave 0, while
    // 399 open the shop.
    if (coins >= price) {
        // Comes before the coins are taken, so an id that has a price but no cover throws with the
        // balance untouched.
        Locks.at(static_cast<std::size_t>(id))->set_active(false);
        s.set_int(keys::TotalCoins, coins - price);
        // Reads the balance back from the store, so it has to follow the write above.
        UpdateCoinstext();
        s.set_int(key, keys::kLevelUnlocked);
        s.set_int(keys::Level, id);
        return;  // bought, not started: the next press plays it
    }
    Shop->set_active(true);
}

// The same flow as SelectLevel over the parking covers and prices. The number saved on starting is
// the 0-based id itself, and a purchase saves no level number.
void LevelSelect::SelectLevelparking(int id) {
    Store& s = store();
    const std::string key = keys::LevelP(id);
    if (keys::flag_is(s, key, keys::kLevelUnlocked)) {
        send_event("Mode3Level", id);
        Loading2->set_active(true);
        s.set_int(keys::MyLevel, id);
        LevelSelectMenu->set_active(false);
        return;
    }
    const int coins = s.get_int(keys::TotalCoins);
    const int price = LevelValueParking.at(static_cast<std::size_t>(id));
    if (coins >= price) {
        LocksParking.at(static_cast<std::size_t>(id))->set_active(false);
        s.set_int(keys::TotalCoins, coins - price);
        UpdateCoinstext();
        s.set_int(key, keys::kLevelUnlocked);
        return;
    }
    Shop->set_active(true);
}

void LevelSelect::ChooseLevel(int id) {
    ChooseLevel(id, 0);
}

// Unlike SelectLevel, a purchase also chooses the level at once through LevelID, and no loading
// panel or event follows. Both lists are hidden only when the level was already open; after a
// purchase they stay up.
void LevelSelect::ChooseLevel(int id, int) {
    Store& s = store();
    const std::string key = keys::LevelN(id);
    if (keys::flag_is(s, key, keys::kLevelUnlocked)) {
        s.set_int(keys::LevelID, id);
        LevelSelectMenu->set_active(false);
        LevelSelectMenu2->set_active(false);
    } else if (const int coins = s.get_int(keys::TotalCoins);
               coins < levelValues.at(static_cast<std::size_t>(id))) {
        Shop->set_active(true);
    } else {
        Locks.at(static_cast<std::size_t>(id))->set_active(false);
        // The coin label is left as it is here.
        s.set_int(keys::TotalCoins, coins - levelValues.at(static_cast<std::size_t>(id)));
        s.set_int(key, keys::kLevelUnlocked);
        s.set_int(keys::LevelID, id);
    }
    // Reached from all three branches, a refusal included: if level 3 was chosen and level 5 is
    // then refused, this holds 5 while LevelID still holds 3.
    s.set_int(keys::MenueSelectedLevel, id);
}

// Saved at the end of the frame, so the toggle's final state of the frame is what is stored.
void LevelSelect::SetNightMode() {
    start_sequence(save_night_mode(), "SetNightMode");
}

// The toggle is read after the wait, so switching it on and off again within one frame stores 0.
Sequence LevelSelect::save_night_mode() {
    co_await end_of_frame();
    store().set_int(keys::NightMode, nightMode->on() ? keys::kSwitchOn : 0);
}

// Closes the no-video notice along with whatever panel the button passes in.
void LevelSelect::CloseGameObject(GameObject* obj) {
    VideoNotAvailablePenal->set_active(false);
    Ref<GameObject>(obj)->set_active(false);
}

// Only hides the object it is given; the Shop panel is not opened here.
void LevelSelect::GotoShop(GameObject* obj) {
    Ref<GameObject>(obj)->set_active(false);
}

void LevelSelect::enablefalseVideoNotAvailableAfter() {
    VideoNotAvailablePenal->set_active(false);
}

}  // namespace sortie
