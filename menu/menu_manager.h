#pragma once
// The menu scene's manager: it opens the chapters and missions the player has earned, stores the
// mission picked in one of the five environments and starts it behind the loading panel (the ads
// of a mission start, the environment scene, then "GameScene" on top). It also runs the weapon
// shop (look at, buy and equip guns), shows the coin balance, grants free coins, and holds the
// game-wide music switch and camera-sensitivity slider.
//
// Everything it shows or hides is scene data; the hand-over to the mission scene is the saved
// keys "SelectedLevel", "LoadedGameEnvironment" and "SelectedGun".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"
#include "platform/modules/ui.h"

namespace sortie {

class Menu_Manager : public Behaviour {
public:
    static void bind(Binder<Menu_Manager>& b);

    // ---- mission and chapter selection -------------------------------------------------------
    Ref<GameObject> Loading;
    Ref<GameObject> MainPenal;
    Ref<GameObject> MainEnvObj;
    Ref<GameObject> ModeSelection;
    Ref<GameObject> HighestMissionGlow;
    Ref<GameObject> UnlockPdrPenal;
    std::vector<Ref<Button>> Chapters;  // child 0: locked mark; child 1: highest open chapter
    std::vector<Ref<Button>> Levels;    // one per mission number; child 3: locked mark
    std::vector<std::string> MissionSpecs;
    Ref<Text> MissionDescription;
    Ref<GameObject> MissionDescriptionObj;
    // The video network's game id, used when the menu finds the network uninitialised.
    std::string VextaGameId;

    // ---- weapon shop, coins and settings -----------------------------------------------------
    std::vector<Ref<GameObject>> Guns;     // one model per gun index
    std::vector<Ref<GameObject>> GunsBtn;  // child 0: highlight; child 3: locked mark
    std::vector<std::int32_t> GunPrice;
    std::vector<std::string> GunSpecs;
    std::vector<Ref<GameObject>> LowCashGunBtns;
    std::int32_t IdGun = 0;
    Ref<Button> EquipBtn;  // child 0 is shown while it can be used
    Ref<Text> GunDescription;
    Ref<GameObject> GunDescriptionObj;
    Ref<Text> GunStatus;
    Ref<GameObject> PurchaseGunConfirmation;
    Ref<Text> PurchaseGunConfirmText;
    Ref<GameObject> LowCashPenal;
    Ref<GameObject> SuccessFullMsg;
    Ref<GameObject> MoreCoinsPenal;
    std::vector<Ref<Text>> CoinsText;
    Ref<Toggle> MusicToggle;
    Ref<Slider> SensitivitySlider;  // three positions: 0, 1, 2
    Ref<Button> BtnReward;
    Ref<Text> CommentText;

    // ---- operations --------------------------------------------------------------------------
    void SelectSandCityLevel(int i);
    void SelectIdustrialLevel(int i);
    void SelectMidCityLevel(int i);
    void SelectShipReckLevel(int i);
    void SelectBrazilLevel(int i);
    void SelectMissionBtn();
    void LoadNextScenes();
    void BackToChapter();
    void UpdateCoinsText();

    void SelectGun(int GunId);
    void PurchaseGun();
    void EquipGun();
    void PlayClickSelectGun();
    void GetFreeThousandCoins();
    void OnUserEarnedReward();
    void CamSensitivity();
    void SetMusic();
    void OpenUrl(const std::string& str);

    // The environment scene the mission start loads.
    const std::string& scene_to_load() const { return SceneToload; }

    void start() override;

    // Seconds of the mission start: game time before the sequence, then real time.
    static constexpr double kLoadDelay = 3;
    static constexpr double kInterstitialWait = 0.5;
    static constexpr double kBannerWait = 1.5;
    static constexpr double kScenesWait = 3;
    static constexpr double kSuccessTime = 2;  // real seconds of the success message
    // The free-coin grants: a reward lifts a smaller balance to these, never lowers one.
    static constexpr std::int32_t kVideoCoins = 1000;
    static constexpr std::int32_t kFreeCoins = 20000;

private:
    void select_mission(int i, std::string_view environment);
    void open_progress();
    void grant(std::int32_t coins);
    void set_volume(float v);
    void success_notice();
    Sequence load_next_scenes();
    Sequence show_success();

    std::string SceneToload = "Industrial";
    SequenceHandle success_;
};

}  // namespace sortie
