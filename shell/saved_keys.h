#pragma once
// Every key the game keeps in the saved-data store, by name, and the families built from them.
// Scenes never call each other: the menu and the missions hand over through these keys.

#include <string>
#include <string_view>

#include "platform/core/store.h"

namespace sortie::keys {

// Coins and guns.
inline constexpr std::string_view TotalCoins = "TotalCoins";
inline constexpr std::string_view SelectedGun = "SelectedGun";
// Missions and progress.
inline constexpr std::string_view SelectedLevel = "SelectedLevel";
inline constexpr std::string_view UnlockLevel = "UnlockLevel";
inline constexpr std::string_view LoadedGameEnvironment = "LoadedGameEnvironment";
inline constexpr std::string_view IsMissionNext = "IsMissionNext";
inline constexpr std::string_view GamePlayRateUs = "GamePlayRateUs";
// Settings.
inline constexpr std::string_view Music = "Music";
inline constexpr std::string_view Sensitivity = "Sensitivity";
inline constexpr std::string_view AutoShoot = "AutoShoot";
inline constexpr std::string_view SoundOnOrOff = "SoundOnOrOff";
inline constexpr std::string_view Settings = "Settings";
inline constexpr std::string_view Graphics = "Graphics";
inline constexpr std::string_view AmbientSound = "AmbientSound";
inline constexpr std::string_view ShowFPS = "ShowFPS";
inline constexpr std::string_view Bloom = "Bloom";
inline constexpr std::string_view AmplifyColor = "AmplifyColor";
inline constexpr std::string_view Fog = "Fog";
inline constexpr std::string_view ViewDistance = "ViewDistance";
// Level-select modes.
inline constexpr std::string_view Level_1 = "Level_1";
inline constexpr std::string_view MyLevel = "MyLevel";
inline constexpr std::string_view Level = "Level";
inline constexpr std::string_view LevelID = "LevelID";
inline constexpr std::string_view MenueSelectedLevel = "MenueSelectedLevel";
inline constexpr std::string_view NightMode = "NightMode";
// Vehicles and menu look.
inline constexpr std::string_view Vehicle = "Vehicle";
inline constexpr std::string_view Car1 = "Car1";
inline constexpr std::string_view Car2 = "Car2";
inline constexpr std::string_view Car3 = "Car3";
inline constexpr std::string_view Mood = "Mood";
inline constexpr std::string_view FreeMood = "FreeMood";
inline constexpr std::string_view RateUs = "RateUs";
inline constexpr std::string_view RateUsCheck = "RateUsCheck";
inline constexpr std::string_view CarNumberPlateText = "CarNumberPlateText";
inline constexpr std::string_view NumberIsChanged = "NumberIsChanged";
inline constexpr std::string_view SelectedRim = "SelectedRim";
inline constexpr std::string_view MainBg = "MainBg";
// The build index of the vehicle menu the player last opened: the garage, the truck test menu and
// the drive go back to it, and the drive reads "Vehicle" by that menu's numbering.
inline constexpr std::string_view CarsMenu = "CarsMenu";
// Advertising.
inline constexpr std::string_view Ad = "Ad";
inline constexpr std::string_view mm = "mm";

// Key families: a plain decimal number (never negative, no leading zeros) inside a fixed name.
std::string GunPurchased(int gun);     // "Gun" + N + "Purchased"
std::string LevelN(int level);         // "Level" + N
std::string LevelP(int level);         // "LevelP" + N
std::string Level_unlock(int button);  // "Level_unlock" + N

// Flags count as on only when they hold exactly the value named for them.
inline constexpr int kOwned = 1;          // "Gun" + N + "Purchased", "Car2", "Car3", ...
inline constexpr int kLevelUnlocked = 3;  // "Level" + N, "LevelP" + N
inline constexpr int kSwitchOn = 3;       // settings panel switches, "NightMode"
inline constexpr std::string_view kUnlockedText = "T";  // "Level_unlock" + N

bool flag_is(const Store& store, std::string_view key, int on_value);
bool text_flag_is(const Store& store, std::string_view key, std::string_view on_value);

// The last mission index.
inline constexpr int kLastMission = 19;
inline constexpr int kMissionCount = 20;

}  // namespace sortie::keys
