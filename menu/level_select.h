#pragma once
// The level-select screen: two numbered lists of levels bought with coins -- the mode-two levels
// and the parking levels -- the coin balance and the night-mode switch. A level is open exactly
// when its key ("Level" + N, "LevelP" + N) holds 3. Picking an open level stores its number for
// the level scene and shows the list's loading panel; picking a locked one buys it when the coins
// cover its price (a second press plays it) and opens the shop when they do not.

#include <cstdint>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/class_wide.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"
#include "platform/modules/ui.h"

namespace sortie {

class LevelSelect : public Behaviour {
public:
    static void bind(Binder<LevelSelect>& b);
    // The screen most recently started; the daily reward refreshes its coin label through it.
    static ClassWide<Ref<LevelSelect>> instance;

    std::vector<Ref<GameObject>> Locks;  // lock covers of the mode-two levels, by level index
    std::vector<std::int32_t> levelValues;
    std::vector<Ref<GameObject>> LocksParking;
    std::vector<std::int32_t> LevelValueParking;
    Ref<Text> TotalCoins;
    Ref<GameObject> Shop;
    Ref<GameObject> VideoNotAvailablePenal;
    Ref<GameObject> LevelSelectMenu;
    Ref<GameObject> LevelSelectMenu2;
    Ref<GameObject> Loading;
    Ref<GameObject> Loading2;
    Ref<Toggle> nightMode;
    std::vector<Ref<Text>> bestTime;  // held for best times, which nothing records

    void SelectLevel(int id);
    void SelectLevelparking(int id);
    // `price` is not used: the list's own price counts. Buttons reach it with the level alone.
    void ChooseLevel(int id, int price);
    void ChooseLevel(int id);
    void SetNightMode();
    void CloseGameObject(GameObject* obj);
    void GotoShop(GameObject* obj);
    void enablefalseVideoNotAvailableAfter();
    void UpdateCoinstext();

    void start() override;

private:
    Sequence save_night_mode();
    void send_event(const char* mode, int id);
};

}  // namespace sortie
