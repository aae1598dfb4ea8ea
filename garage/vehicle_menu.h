#pragma once
// What the two vehicle menu controllers share: the car carousel of three cars (car 1 always
// open, cars 2 and 3 bought with coins), the choice of a car, the three modes, the level lists,
// the loading bar that leads to the drive scene, and the links. MainMenuController and
// MainUiController derive from it and differ only where the hooks below say.
//
// The hand-over to the drive scene is the saved keys "Vehicle", "Mood", "FreeMood" and "Level";
// every panel, model, picture and lock is scene data the controller only shows and hides.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/binding.h"
#include "platform/core/class_wide.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"

namespace sortie {

class VehicleMenu : public Behaviour {
public:
    // ---- scene data ---------------------------------------------------------------------------
    Ref<GameObject> LevelPanel;       // the checkpoint mode's levels
    Ref<GameObject> LevelPanelRadar;  // the radar mode's levels
    Ref<GameObject> MainScreenPanel;
    Ref<GameObject> ModeSelection;
    Ref<GameObject> CarSelectionPanel;
    std::vector<Ref<GameObject>> Cars;           // entry k is car k + 1
    std::vector<Ref<GameObject>> HandlingImage;  // one per car, indexed as Cars
    Ref<GameObject> LoadingPanel;                // carries the Image whose fill is the progress
    Ref<GameObject> PurchaseCar2Button;
    Ref<GameObject> LockCar2;
    Ref<GameObject> PurchaseCar3Button;
    Ref<GameObject> LockCar3;
    Ref<GameObject> WatchVideoToGetCoinsPenal;
    // The pages the links open: settings of each scene's menu.
    std::string RateUsUrl;
    std::string MoreGamesUrl;
    std::string PrivacyUrl;

    // ---- operations, each bound to a button -----------------------------------------------------
    void NextClick();
    void BackClick();
    void UnlockCar();
    void SelectClick();
    virtual void OnFreeMoodClick() = 0;
    void OnCheckPointClick();
    void OnRadarPointClick();
    void OnLevelClick(int a);
    void CarPanelBackButton();
    void LevelPanelBackButton();
    void EnableGameObject(GameObject* obj);
    void DisableGameObject(GameObject* obj);
    void MainContrller();
    virtual void RateUs();
    void MoreGames();
    void ClickPrivacy();
    void QuitGame();
    void ShowVextaAd() {}
    void NextCameraPosition() {}

    // The car on show, 1 to 3 (0 before any in the first variant).
    std::int32_t counter() const { return Counter; }
    std::int32_t controller_type() const { return ControllerType; }

    static constexpr std::int32_t kCar2Price = 5000;
    static constexpr std::int32_t kCar3Price = 8500;
    static constexpr int kCars = 3;
    static constexpr int kDriveScene = 2;  // build index the loading bar leads to
    // The bar: a fill every 0.09 s from 0 while the step is at most 1.01 (eleven fills), then
    // 1 s and 2 s more before the drive scene loads.
    static constexpr double kFillWait = 0.09;
    static constexpr float kFillStep = 0.1f;
    static constexpr float kLastFill = 1.01f;
    static constexpr double kFirstHold = 1;
    static constexpr double kSecondHold = 2;

protected:
    // Both classes bind the same names for what they share.
    template <class T>
    static void bind_common(Binder<T>& b);

    // The class-wide pair of each class: true at menu creation opens a level list.
    virtual bool& is_next_level() = 0;
    // True after the checkpoint mode, false after the radar mode.
    virtual bool& is_mood() = 0;
    // "Vehicle" for car 1, 2 or 3.
    virtual std::int32_t vehicle_value(int car) const = 0;
    // Whether a carousel step may pass over an unwired Cars list.
    virtual bool skips_unwired_cars() const = 0;
    virtual void log_unlock() {}

    // Shows car `Counter` in the carousel; `models_needed` makes an unwired Cars list an error
    // even where the variant passes over it.
    void show_car(bool models_needed);
    void show_only(const std::vector<Ref<GameObject>>& list, int index, const char* field);
    void start_loading();

    bool IsFreeMood = false;
    std::int32_t Counter = 0;
    std::int32_t ControllerType = 0;

private:
    Sequence LoadingDelay();
};

template <class T>
void VehicleMenu::bind_common(Binder<T>& b) {
    b.field("LevelPanel", &VehicleMenu::LevelPanel);
    b.field("LevelPanelRadar", &VehicleMenu::LevelPanelRadar);
    b.field("MainScreenPanel", &VehicleMenu::MainScreenPanel);
    b.field("ModeSelection", &VehicleMenu::ModeSelection);
    b.field("CarSelectionPanel", &VehicleMenu::CarSelectionPanel);
    b.field("Cars", &VehicleMenu::Cars);
    b.field("HandlingImage", &VehicleMenu::HandlingImage);
    b.field("LoadingPanel", &VehicleMenu::LoadingPanel);
    b.field("PurchaseCar2Button", &VehicleMenu::PurchaseCar2Button);
    b.field("LockCar2", &VehicleMenu::LockCar2);
    b.field("PurchaseCar3Button", &VehicleMenu::PurchaseCar3Button);
    b.field("LockCar3", &VehicleMenu::LockCar3);
    b.field("WatchVideoToGetCoinsPenal", &VehicleMenu::WatchVideoToGetCoinsPenal);
    b.field("RateUsUrl", &VehicleMenu::RateUsUrl);
    b.field("MoreGamesUrl", &VehicleMenu::MoreGamesUrl);
    b.field("PrivacyUrl", &VehicleMenu::PrivacyUrl);

    b.method("NextClick", &VehicleMenu::NextClick);
    b.method("BackClick", &VehicleMenu::BackClick);
    b.method("UnlockCar", &VehicleMenu::UnlockCar);
    b.method("SelectClick", &VehicleMenu::SelectClick);
    b.method("OnFreeMoodClick", &VehicleMenu::OnFreeMoodClick);
    b.method("OnCheckPointClick", &VehicleMenu::OnCheckPointClick);
    b.method("OnRadarPointClick", &VehicleMenu::OnRadarPointClick);
    b.method("OnLevelClick", &VehicleMenu::OnLevelClick);
    b.method("CarPanelBackButton", &VehicleMenu::CarPanelBackButton);
    b.method("LevelPanelBackButton", &VehicleMenu::LevelPanelBackButton);
    b.method("EnableGameObject", &VehicleMenu::EnableGameObject);
    b.method("DisableGameObject", &VehicleMenu::DisableGameObject);
    b.method("MainContrller", &VehicleMenu::MainContrller);
    b.method("RateUs", &VehicleMenu::RateUs);
    b.method("MoreGames", &VehicleMenu::MoreGames);
    b.method("ClickPrivacy", &VehicleMenu::ClickPrivacy);
    b.method("QuitGame", &VehicleMenu::QuitGame);
    b.method("ShowVextaAd", &VehicleMenu::ShowVextaAd);
    b.method("NextCameraPosition", &VehicleMenu::NextCameraPosition);
}

}  // namespace sortie
