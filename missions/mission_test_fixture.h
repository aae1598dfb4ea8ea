#pragma once
// A small mission world for the missions tests: a scene directory written to a temp dir (the
// environments, the menu and a "GameScene" whose manager is wired by scene data, as the real one
// will be), a game with every module, and helpers to reach objects, texts and time.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ads_script.h"
#include "game/game.h"
#include "game/registry.h"
#include "kits/ads/ad_networks.h"
#include "missions/level_manager.h"
#include "platform/core/scene_library.h"
#include "platform/core/test_support.h"
#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "platform/modules/input.h"
#include "platform/modules/physics.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie::mission_testing {

using test::DamageTaker;
using test::field;

// What the fixture's GameScene holds.
struct MissionScene {
    // Kill target per mission; its length is the length of all three level lists unless
    // `levels` says otherwise.
    std::vector<int> levelEnemies = {5, 3, 2, 4, 6, 8, 2, 3, 4, 2, 3, 4, 5, 6, 7, 3, 4, 5, 4, 6};
    int levels = -1;  // entries of Levels and StartPositions; -1: as many as levelEnemies
    // More fields of the manager, as JSON members ("\"Headshot\": 4").
    std::string manager_extra;
};

inline std::string game_scene_json(const MissionScene& m) {
    const int n = m.levels < 0 ? static_cast<int>(m.levelEnemies.size()) : m.levels;
    std::string levels, starts, level_refs, start_refs, enemies;
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        const char* sep = i ? ", " : "";
        levels += sep + std::string(R"({"name": "Level)") + k + R"(", "active": false})";
        starts += sep + std::string(R"({"name": "Start)") + k + R"(", "position": [)" +
                  std::to_string(i * 10) + R"(, 0, 5], "rotation": [0, )" + std::to_string(i * 5) +
                  ", 0]}";
        level_refs += sep + std::string("\"Levels/Level") + k + "\"";
        start_refs += sep + std::string("\"Starts/Start") + k + "\"";
    }
    for (std::size_t i = 0; i < m.levelEnemies.size(); ++i)
        enemies += (i ? ", " : "") + std::to_string(m.levelEnemies[i]);
    const std::string text = R"("components": [{"class": "Text"}])";
    auto hud = [&](const char* group) {
        return std::string(R"({"name": ")") + group + R"(", "children": [{"name": "Total", )" +
               text + R"(}, {"name": "Made", )" + text + "}]}";
    };
    const std::string manager = R"({"name": "Manager", "components": [{"class": "Level_Manager",
      "Levels": [)" + level_refs +
                                R"(], "StartPositions": [)" + start_refs + R"(],
      "levelEnemies": [)" + enemies +
                                R"(],
      "CompletePenal": "Canvas/CompletePenal", "AllControls": "Canvas/AllControls",
      "MissionComplete": "Canvas/MissionComplete", "MissionFailedMsg": "Canvas/MissionFailedMsg",
      "FailedPenal": "Canvas/FailedPenal", "PausePenal": "Canvas/PausePenal",
      "Loading": "Canvas/Loading",
      "TotalEnemies": "Canvas/AllControls/Kills/Total",
      "RemainingEnemies": "Canvas/AllControls/Kills/Made",
      "TotalCamToShootText": "Canvas/AllControls/Cams/Total",
      "CamShootedCount": "Canvas/AllControls/Cams/Made",
      "TotalHeadShot": "Canvas/AllControls/Heads/Total",
      "HeadShotCountText": "Canvas/AllControls/Heads/Made",
      "LcTotalCoinsText": "Canvas/CompletePenal/Coins",
      "Player": "PlayerRig/Player", "PlayerPerentObj": "PlayerRig",
      "PickSlider": "Canvas/PickSlider", "PickBtn": "Canvas/PickBtn",
      "TaskTime": "Canvas/TaskTime", "HeadshotPng": "Canvas/HeadshotPng",
      "AutofireToggle": "Canvas/AllControls/AutoFire",
      "RateUsPenal": "Canvas/RateUsPenal", "RateUsNoBtn": "Canvas/RateUsPenal/No",
      "VideoNotAvailablePenal": "Canvas/CompletePenal/VideoNotAvailable",
      "BtnReward": "Canvas/CompletePenal/Reward",
      "CommentText": "Canvas/CompletePenal/Reward/Caption",
      "VextaGameId": "3456")" + (m.manager_extra.empty() ? "" : ", " + m.manager_extra) +
                                "}]}";
    const std::string player = R"({"name": "PlayerRig", "children": [
      {"name": "Player", "tag": "Player", "components": [
        {"class": "CharacterController"}, {"class": "PlayerBody"}, {"class": "DamageTaker"}]}]})";
    const std::string canvas = R"({"name": "Canvas", "components": [{"class": "Canvas"}],
      "children": [
      {"name": "AllControls", "children": [)" +
                               hud("Kills") + ", " + hud("Heads") + ", " + hud("Cams") + R"(,
        {"name": "AutoFire", "components": [{"class": "Toggle", "on": false, "onValueChanged":
          [{"target": "Manager:Level_Manager", "op": "AutoFireToggle"}]}]}]},
      {"name": "PickBtn", "active": false, "components": [{"class": "Button", "onClick":
          [{"target": "Manager:Level_Manager", "op": "PickThis"}]}]},
      {"name": "PickSlider", "active": false, "components": [
          {"class": "Slider", "min": 0, "max": 100}]},
      {"name": "TaskTime", "active": false},
      {"name": "HeadshotPng", "active": false},
      {"name": "MissionComplete", "active": false},
      {"name": "MissionFailedMsg", "active": false},
      {"name": "FailedPenal", "active": false},
      {"name": "PausePenal", "active": false},
      {"name": "Loading", "active": false},
      {"name": "CompletePenal", "active": false, "children": [
        {"name": "Coins", )" + text +
                               R"(},
        {"name": "Reward", "components": [{"class": "Button", "interactable": false}],
         "children": [{"name": "Caption", )" +
                               text + R"(}]},
        {"name": "VideoNotAvailable"}]},
      {"name": "RateUsPenal", "active": false, "children": [
        {"name": "No", "components": [{"class": "Button"}]}]}]})";
    return R"({"objects": [)" + manager + R"(, {"name": "Levels", "children": [)" + levels +
           R"(]}, {"name": "Starts", "children": [)" + starts + "]}, " + player + ", " + canvas +
           "]}";
}

// The scenes a mission leaves to, by build index: 0 is the menu.
inline const std::vector<std::string> kBuild = {"Main_Menu", "SandCity", "Industrail", "Mid_West",
                                                "ShipReck",  "Brazil",   "GameScene"};

class MissionGame : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<SceneLibrary> lib;
    std::unique_ptr<TypeRegistry> types;
    std::unique_ptr<Runtime> rt;
    Audio* audio = nullptr;
    Device* device = nullptr;
    AdNetworks* net = nullptr;
    Physics* physics = nullptr;
    Input* input = nullptr;

    ~MissionGame() override { rt.reset(); }

    // Writes the scene directory and starts a fresh game on it (with an empty save).
    void open(const MissionScene& scene = {}) {
        rt.reset();
        std::filesystem::create_directories(dir / "prefabs");
        write("assets.json", R"({"assets": [{"name": "tick", "kind": "clip", "length": 0.2}]})");
        dir.write_build(kBuild);
        for (const std::string& s : kBuild)
            if (s != "GameScene")
                write(s + ".json", R"({"objects": [{"name": ")" + s + R"(Ground"}]})");
        write("GameScene.json", game_scene_json(scene));

        lib = std::make_unique<SceneLibrary>();
        std::vector<SceneProblem> problems;
        lib->open(dir.path(), problems);
        for (const SceneProblem& p : problems)
            ADD_FAILURE() << p.to_string();
        types = std::make_unique<TypeRegistry>();
        register_game_types(*types);
        types->add<DamageTaker>("DamageTaker");
        add_types(*types);
        // Every field and operation the scene data names must be bound under that name.
        for (const SceneProblem& p : lib->check(*types))
            ADD_FAILURE() << p.to_string();
        rt = make_game_runtime(*types, lib.get());
        test::quiet_log(*rt);
        audio = rt->module<Audio>();
        device = rt->module<Device>();
        net = rt->module<AdNetworks>();
        physics = rt->module<Physics>();
        input = rt->module<Input>();
    }
    virtual void add_types(TypeRegistry&) {}

    void write(const std::string& name, const std::string& text) { dir.write(name, text); }

    // The ad manager, as the start-up scene leaves it behind.
    AdsScript& ad_manager() {
        GameObject& o = rt->create_object("Ads");
        return o.add_component<AdsScript>();
    }

    Store& save() { return rt->store(); }

    // Loads the mission as the menu does: its environment, then the mission scene on top.
    void play(int mission, const std::string& environment = "SandCity") {
        save().set_int(keys::SelectedLevel, mission);
        save().set_string(keys::LoadedGameEnvironment, environment);
        rt->load_scene(environment);
        rt->load_scene("GameScene", LoadMode::Additive);
        step();
    }

    Level_Manager& manager() {
        Level_Manager* m = Level_Manager::live(*rt);
        if (!m) throw std::runtime_error("no live mission manager");
        return *m;
    }
    Scene& mission_scene() {
        Scene* s = rt->find_scene("GameScene");
        if (!s) throw std::runtime_error("no GameScene loaded");
        return *s;
    }

    // An object by path from a root of any loaded scene, shown or not.
    GameObject& at(std::string_view path) { return test::object_at_or_throw(*rt, path); }
    bool shown(std::string_view path) { return at(path).active_in_hierarchy(); }
    std::string text(std::string_view path) { return at(path).get_component<Text>()->text(); }

    // The loaded scenes of the build, in load order.
    std::vector<std::string> scenes() { return test::build_scenes(*rt); }

    // A new object in the mission scene, not yet woken: set its fields, then wake() it.
    GameObject& build(std::string name, Vec3 position = {0, 0, 0}, GameObject* parent = nullptr) {
        return test::unwoken_object(*rt, &mission_scene(), std::move(name), position, parent);
    }
    void wake(GameObject& root) { rt->wake_tree(root); }

    // Meets every target of the mission in play, through the manager's own operations.
    void meet_targets() {
        Level_Manager& m = manager();
        m.istaskComplete = true;
        const int kills = m.levelEnemies[static_cast<std::size_t>(m.mission())];
        for (int i = 0; i < m.Headshot; ++i)
            m.HeadShot();
        for (int i = 0; i < m.camDestoy; ++i)
            m.ShootCam();
        for (int i = 0; i < kills; ++i)
            m.EnemyDead();
    }

    void step(int frames = 1, float dt = 1.0f / 60) { test::step(*rt, frames, dt); }
    void seconds(double s, float dt = 1.0f / 60) { test::run_seconds(*rt, s, dt); }

    int count_logged(std::string_view text) const { return test::count_logged(*rt, text); }
    bool logged(std::string_view text) const { return count_logged(text) > 0; }
};

}  // namespace sortie::mission_testing
