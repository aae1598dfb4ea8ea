/*
 * Generates the menu scene as JSON text and runs it through SceneLibrary and the type registry, so
 * a field name that is not bound shows up as a test failure before the test body runs. Two string
 * builders keep both ends in step: numbered() writes the objects and paths() writes the references
 * to them, with the same name prefix and count. SetUp writes the files, opens and checks the
 * library, then makes the runtime. The accessors need that runtime, and menu() needs the menu
 * scene loaded first, which open_menu() does.
 */
#pragma once
// A small menu world for the menu tests: a scene directory in a temp dir (the menu scene with its
// manager wired by scene data, the five environments and a stand-in "GameScene"), a game with
// every module, and helpers to reach objects and time.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/ads_script.h"
#include "game/game.h"
#include "game/registry.h"
#include "kits/ads/ad_networks.h"
#include "menu/menu_manager.h"
#include "menu/menu_types.h"
#include "platform/core/scene_library.h"
#include "platform/core/test_support.h"
#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie::menu_testing {

inline const std::vector<std::string> kBuild = {"Main_Menu", "SandCity", "Industrail", "Mid_West",
                                                "ShipReck",  "Brazil",   "GameScene"};
// The index is the gun's number, and the length of this list sets how many guns, buttons, specs
// and notices the scene gets. Gun0 costs 0 and Gun3 costs 8000.
inline const std::vector<int> kPrices = {0, 2500, 5000, 8000, 12000, 15000};
constexpr int kMissions = 20;

// Objects named `prefix` + 0..n-1, each with `children` plain children ("c0", "c1", ...) and
// `extra` JSON members.
inline std::string numbered(const std::string& prefix, int n, int children,
                            const std::string& extra = "", bool spaced = false) {
    // Builds a bare comma-separated list without brackets, for the caller to place inside a JSON
    // array. With prefix "Gun", n 2 and one child it gives {"name": "Gun0", "children": [{"name":
    // "c0"}]}, then the same for Gun1. An n of 0 gives an empty string.
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += (i ? ", " : "") + std::string(R"({"name": ")") + prefix + std::to_string(i) + "\"";
        if (!extra.empty()) out += ", " + extra;
        // Spreads the objects along x, 10 apart: number 0 sits at 0, number 3 at 30 and number 19
        // at 190.
        if (spaced) out += R"(, "position": [)" + std::to_string(i * 10) + ", 2, 0]";
        if (children) {
            out += R"(, "children": [)";
            for (int c = 0; c < children; ++c)
                out += (c ? ", " : "") + std::string(R"({"name": "c)") + std::to_string(c) + "\"}";
            out += "]";
        }
        out += "}";
    }
    return out;
}
// Quoted references to numbered() objects: paths("Guns/Gun", 2) gives "Guns/Gun0", "Guns/Gun1".
// The prefix is the parent's path plus the name prefix used there, so a rename on one side alone
// leaves references that match no object.
inline std::string paths(const std::string& prefix, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? ", \"" : "\"") + prefix + std::to_string(i) + "\"";
    return out;
}

inline std::string menu_scene_json() {
    // All five gun lists of the manager take their length from this count, so index i means the
    // same gun in each of them.
    const int guns = static_cast<int>(kPrices.size());
    std::string prices, gun_specs, mission_specs;
    for (int i = 0; i < guns; ++i) {
        prices += (i ? ", " : "") + std::to_string(kPrices[static_cast<std::size_t>(i)]);
        // The raw string keeps the backslash and the n as two characters, as JSON requires; the
        // JSON reader turns them into a line break, so each spec is a two-line text.
        gun_specs += (i ? ", " : "") + std::string("\"Gun ") + std::to_string(i) + R"(\nspecs")";
    }
    for (int i = 0; i < kMissions; ++i)
        mission_specs += (i ? ", " : "") + std::string("\"Mission ") + std::to_string(i) + "\"";
    const std::string button = R"("components": [{"class": "Button"}])";
    const std::string text = R"("components": [{"class": "Text"}])";
    // MissionDescription and MissionDescriptionObj name one object, and so do GunDescription and
    // GunDescriptionObj, so switching the object off also hides its text.
    const std::string manager = R"({"name": "Manager", "components": [{"class": "Menu_Manager",
      "Loading": "Canvas/Loading", "MainPenal": "Canvas/MainPenal", "MainEnvObj": "MainEnv",
      "ModeSelection": "Canvas/ModeSelection", "HighestMissionGlow": "Glow",
      "UnlockPdrPenal": "Canvas/UnlockPdrPenal",
      "Chapters": [)" + paths("Canvas/Chapters/Chapter", 4) +
                                R"(],
      "Levels": [)" + paths("Canvas/Levels/Level", kMissions) +
                                R"(],
      "MissionSpecs": [)" + mission_specs +
                                R"(],
      "MissionDescription": "Canvas/MissionDescriptionObj",
      "MissionDescriptionObj": "Canvas/MissionDescriptionObj",
      "VextaGameId": "7777",
      "Guns": [)" + paths("Guns/Gun", guns) +
                                R"(],
      "GunsBtn": [)" + paths("Canvas/GunsBtn/GunBtn", guns) +
                                R"(],
      "GunPrice": [)" + prices + R"(], "GunSpecs": [)" +
                                gun_specs + R"(],
      "LowCashGunBtns": [)" + paths("Canvas/LowCashPenal/Notice", guns) +
                                R"(],
      "EquipBtn": "Canvas/EquipBtn", "GunDescription": "Canvas/GunDescriptionObj",
      "GunDescriptionObj": "Canvas/GunDescriptionObj", "GunStatus": "Canvas/GunStatus",
      "PurchaseGunConfirmation": "Canvas/Confirm", "PurchaseGunConfirmText": "Canvas/Confirm/Text",
      "LowCashPenal": "Canvas/LowCashPenal", "SuccessFullMsg": "Canvas/SuccessFullMsg",
      "MoreCoinsPenal": "Canvas/MoreCoinsPenal",
      "CoinsText": ["Canvas/MainPenal/Coins", "Canvas/MoreCoinsPenal/Coins"],
      "MusicToggle": "Canvas/MainPenal/Music", "SensitivitySlider": "Canvas/MainPenal/Sensitivity",
      "BtnReward": "Canvas/MoreCoinsPenal/Reward",
      "CommentText": "Canvas/MoreCoinsPenal/Reward/Caption"}]})";
    // Panels marked inactive start hidden, while MainPenal and MoreCoinsPenal start on. The toggle
    // and the slider reach their handlers through "Manager:Menu_Manager", so the manager's object
    // name and class must match that. The slider moves in whole steps from 0 to 2 and begins at 2.
    const std::string canvas = R"({"name": "Canvas", "components": [{"class": "Canvas"}],
      "children": [
      {"name": "Loading", "active": false},
      {"name": "MainPenal", "children": [
        {"name": "Coins", )" + text +
                               R"(},
        {"name": "Music", "components": [{"class": "Toggle", "on": true, "onValueChanged":
          [{"target": "Manager:Menu_Manager", "op": "SetMusic"}]}]},
        {"name": "Sensitivity", "components": [{"class": "Slider", "min": 0, "max": 2,
          "wholeNumbers": true, "value": 2, "onValueChanged":
          [{"target": "Manager:Menu_Manager", "op": "CamSensitivity"}]}]}]},
      {"name": "ModeSelection", "active": false},
      {"name": "UnlockPdrPenal", "active": false},
      {"name": "Chapters", "children": [)" +
                               numbered("Chapter", 4, 2, button) + R"(]},
      {"name": "Levels", "children": [)" +
                               numbered("Level", kMissions, 4, button, true) + R"(]},
      {"name": "MissionDescriptionObj", )" +
                               text + R"(},
      {"name": "GunsBtn", "children": [)" +
                               numbered("GunBtn", guns, 4, button) + R"(]},
      {"name": "EquipBtn", )" + button +
                               R"(, "children": [{"name": "Usable"}]},
      {"name": "GunDescriptionObj", )" +
                               text + R"(},
      {"name": "GunStatus", )" +
                               text +
                               R"(},
      {"name": "Confirm", "active": false, "children": [{"name": "Text", )" +
                               text +
                               R"(}]},
      {"name": "LowCashPenal", "active": false, "children": [)" +
                               numbered("Notice", guns, 0) + R"(]},
      {"name": "SuccessFullMsg", "active": false},
      {"name": "MoreCoinsPenal", "children": [
        {"name": "Coins", )" + text +
                               R"(},
        {"name": "Reward", "components": [{"class": "Button", "interactable": false}],
         "children": [{"name": "Caption", )" +
                               text + R"(}]}]}]})";
    // The manager's paths start from these root names: "Guns/Gun2" resolves only while a root
    // called Guns holds the numbered guns.
    return R"({"objects": [)" + manager +
           R"(, {"name": "MainEnv"}, {"name": "Glow", "active": false},
      {"name": "Guns", "children": [)" +
           numbered("Gun", guns, 0) + "]}, " + canvas + "]}";
}

// The test framework makes a new fixture object for each test and calls SetUp on it, so no test
// sees another's files, runtime or save.
class MenuGame : public ::testing::Test {
protected:
    // Members are destroyed in reverse order of declaration, so the temp directory outlives the
    // library, the registry and the runtime built on it.
    test::TempDir dir;
    std::unique_ptr<SceneLibrary> lib;
    std::unique_ptr<TypeRegistry> types;
    std::unique_ptr<Runtime> rt;
    // These three are borrowed from rt and filled at the end of SetUp; they must not be used after
    // rt is reset.
    Audio* audio = nullptr;
    Device* device = nullptr;
    AdNetworks* net = nullptr;

    ~MenuGame() override { rt.reset(); }

    // Writes the scene directory and starts a fresh game on it, with an empty save.
    void SetUp() override {
        // On a repeated SetUp the old runtime has to go first, because lib and types, which it was
        // made from, are replaced below.
        rt.reset();
        std::filesystem::create_directories(dir / "prefabs");
        write("assets.json", R"({"assets": []})");
        dir.write_build(kBuild);
        for (const std::string& s : kBuild)
            if (s != "Main_Menu")
                write(s + ".json", R"({"objects": [{"name": ")" + s + R"(Ground"}]})");
        write("Main_Menu.json", menu_scene_json());

        lib = std::make_unique<SceneLibrary>();
        std::vector<SceneProblem> problems;
        lib->open(dir.path(), problems);
        // ADD_FAILURE marks the test as failed but lets SetUp go on, so one run reports all the
        // problems found instead of only the first.
        for (const SceneProblem& p : problems)
            ADD_FAILURE() << p.to_string();
        types = std::make_unique<TypeRegistry>();
        // Registration comes before check(), which holds the scene data against the registered
        // names.
        register_game_types(*types);
        // Every field and operation the scene data names must be bound under that name.
        for (const SceneProblem& p : lib->check(*types))
            ADD_FAILURE() << p.to_string();
        rt = make_game_runtime(*types, lib.get());
        test::quiet_log(*rt);
        audio = rt->module<Audio>();
        device = rt->module<Device>();
        net = rt->module<AdNetworks>();
    }

    void write(const std::string& name, const std::string& content) { dir.write(name, content); }

    // The ad manager, as the start-up scene leaves it behind.
    AdsScript& ad_manager() {
        // Each call creates another object, so a test should keep the reference it gets instead of
        // calling again.
        GameObject& o = rt->create_object("Ads");
        return o.add_component<AdsScript>();
    }

    Store& save() { return rt->store(); }

    // Loads the menu scene and runs its start.
    Menu_Manager& open_menu() {
        rt->load_scene("Main_Menu");
        step(2);
        return menu();
    }
    Menu_Manager& menu() {
        auto* m = rt->find_first<Menu_Manager>();
        // Stops the test with a readable message instead of a null dereference, for example when
        // the menu scene has not been loaded.
        if (!m) throw std::runtime_error("no menu manager");
        return *m;
    }

    // An object by path from a root of any loaded scene, shown or not.
    GameObject& at(std::string_view path) { return test::object_at_or_throw(*rt, path); }
    // Differs from self_on() when a parent is off: with Canvas/Confirm hidden and its Text child
    // on, shown() is false for the child while self_on() is true.
    bool shown(std::string_view path) { return at(path).active_in_hierarchy(); }
    bool self_on(std::string_view path) { return at(path).active_self(); }
    // The object at the path must carry a Text, because the component is used without a check;
    // button() below needs a Button in the same way.
    std::string text(std::string_view path) { return at(path).get_component<Text>()->text(); }
    Button& button(std::string_view path) { return *at(path).get_component<Button>(); }

    std::vector<std::string> scenes() { return test::build_scenes(*rt); }

    void step(int frames = 1, float dt = 1.0f / 60) { test::step(*rt, frames, dt); }
    void seconds(double s, float dt = 1.0f / 60) { test::run_seconds(*rt, s, dt); }

    int count_logged(std::string_view t) const { return test::count_logged(*rt, t); }
};

}  // namespace sortie::menu_testing
