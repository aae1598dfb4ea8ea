#pragma once
// The names the whole game shares: the saved keys (shell/saved_keys.h), the scenes loaded by
// name, and the environment each mission is played in. Every game folder, the executable and
// the benchmarks spell these through here, so a renamed scene or a moved mission changes one
// line.

#include <array>
#include <string_view>

#include "shell/saved_keys.h"

namespace sortie::names {

// Scenes loaded by name.
inline constexpr std::string_view kSplashScene = "Splash";
inline constexpr std::string_view kMenuScene = "Main_Menu";
inline constexpr std::string_view kMissionScene = "GameScene";  // goes on top of an environment
// What the click-to-continue splash loader asks for; the shipped splash uses the timed loader,
// which goes to kMenuScene.
inline constexpr std::string_view kSplashPromptScene = "Main Menu";

// The five city environments, one scene each.
inline constexpr std::string_view kIndustrail = "Industrail";
inline constexpr std::string_view kBrazil = "Brazil";
inline constexpr std::string_view kShipReck = "ShipReck";
inline constexpr std::string_view kSandCity = "SandCity";
inline constexpr std::string_view kMid_West = "Mid_West";

// Mission N is played in kMissionEnvironments[N mod 5].
inline constexpr std::array<std::string_view, 5> kMissionEnvironments{
    kIndustrail, kBrazil, kShipReck, kSandCity, kMid_West};
constexpr std::string_view environment_of(int mission) {
    constexpr int n = static_cast<int>(kMissionEnvironments.size());
    return kMissionEnvironments[static_cast<std::size_t>(((mission % n) + n) % n)];
}

// Missions 0 to this one lead straight into the next from the completion panel.
inline constexpr int kLastFollowOn = 3;

}  // namespace sortie::names
