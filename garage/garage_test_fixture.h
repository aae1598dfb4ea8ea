/*
 * Builds scene and asset JSON as strings, writes them to a temporary directory and runs a game on
 * them. SetUp calls write_scenes, which opens the scene library, registers the game's types,
 * checks the scenes against them and ends in restart, where the runtime is made. Scene problems
 * are recorded as test failures without stopping the setup. A test then opens a scene, presses
 * operations by object path and steps frames. The helpers go through the current runtime, so
 * references they return must not be kept across a restart.
 */
#pragma once
// A small vehicle-menu world for the garage tests: a scene directory in a temp dir holding the
// vehicle menu once per controller class, the garage, the truck test menu with its changing
// background, and stand-ins for the scenes at build indices 0 to 2; a game with every module on
// it; helpers to press operations the way buttons do, and to reach objects and time.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/registry.h"
#include "platform/core/scene_library.h"
#include "platform/core/store.h"
#include "platform/core/test_support.h"
#include "platform/modules/device.h"
#include "platform/modules/input.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie::garage_testing {

// Index 1 is the level scene of the truck test menu, index 2 the drive scene.
inline const std::vector<std::string> kBuild = {"Splash",     "Level",  "Drive",    "CarMenu",
                                                "CarMenuTwo", "Garage", "TruckMenu"};

// What a menu scene may leave out or start otherwise, to show a fault.
struct MenuScene {
    // The class name written into the scene. The default also makes vehicle_menu_json add
    // RateUsStartPenal, so another name gives a menu without that field.
    std::string controller = "MainMenuController";
    // False leaves the "Cars" field out of the controller; the car objects themselves stay in the
    // scene.
    bool wire_cars = true;
    // With both lists shown and IsNextLevel set, MainMenuController hides the list it does not
    // open, while MainUiController leaves it showing.
    bool lists_start_shown = false;  // both level lists shown by the scene
};

// Joins the controller object, built up piece by piece, with the fixed objects its paths point to.
// Renaming an object under Canvas or Cars means changing the path in the controller too.
inline std::string vehicle_menu_json(const MenuScene& m) {
    const bool first = m.controller == "MainMenuController";
    const std::string lists = m.lists_start_shown ? "true" : "false";
    std::string controller = R"({"name": "Menu", "components": [{"class": ")" + m.controller +
                             R"(",
      "LevelPanel": "Canvas/LevelPanel", "LevelPanelRadar": "Canvas/LevelPanelRadar",
      "MainScreenPanel": "Canvas/MainScreen", "ModeSelection": "Canvas/ModeSelection",
      "CarSelectionPanel": "Canvas/CarSelection",
      "HandlingImage": ["Canvas/CarSelection/Handling0", "Canvas/CarSelection/Handling1",
                        "Canvas/CarSelection/Handling2"],
      "LoadingPanel": "Canvas/Loading",
      "PurchaseCar2Button": "Canvas/CarSelection/Buy2", "LockCar2": "Canvas/CarSelection/Lock2",
      "PurchaseCar3Button": "Canvas/CarSelection/Buy3", "LockCar3": "Canvas/CarSelection/Lock3",
      "WatchVideoToGetCoinsPenal": "Canvas/WatchVideo",
      "RateUsUrl": "https://store.example/rate", "MoreGamesUrl": "https://store.example/dev",
      "PrivacyUrl": "https://example.org/privacy")";
    // The controller text so far ends without a comma, so each optional field brings its own in
    // front. That keeps the JSON valid whichever of the two are present.
    if (m.wire_cars) controller += R"(, "Cars": ["Cars/Car0", "Cars/Car1", "Cars/Car2"])";
    // MainMenuController binds this field itself, outside bind_common, so it is written for that
    // class alone.
    if (first) controller += R"(, "RateUsStartPenal": "Canvas/RateUs")";
    // Closes the component, its array and the Menu object, which stay open until here so that the
    // optional fields can be added.
    controller += "}]}";
    const std::string shown = R"("active": true)";
    // The lock and buy buttons are not marked inactive, so a test can see MainUiController's
    // start() hide them. Car1 and Car2 start hidden, which leaves Car0 as the car on show before a
    // controller changes anything.
    return R"({"objects": [)" + controller + R"(,
      {"name": "Cars", "children": [{"name": "Car0"}, {"name": "Car1", "active": false},
                                    {"name": "Car2", "active": false}]},
      {"name": "Spare"},
      {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
        {"name": "MainScreen"},
        {"name": "CarSelection", "children": [
          {"name": "Handling0"}, {"name": "Handling1"}, {"name": "Handling2"},
          {"name": "Lock2"}, {"name": "Buy2"}, {"name": "Lock3"}, {"name": "Buy3"}]},
        {"name": "ModeSelection", "active": false},
        {"name": "LevelPanel", "active": )" +
           lists + R"(},
        {"name": "LevelPanelRadar", "active": )" +
           lists + R"(},
        {"name": "Loading", "active": false, "components": [{"class": "Image", "fill": 0.5}]},
        {"name": "RateUs", "active": false},
        {"name": "WatchVideo", "active": false}]}]})";
}

// References take two forms: a plain object path such as "Views/Rim", and a path with a class
// after a colon, such as "CarView:Camera", for one component. Sprite, material and clip names must
// match assets_json. The Default marker stands exactly where CarView starts, at (0, 1.5, -6), so a
// return to it can be compared with the opening position.
inline std::string garage_json() {
    return R"({"objects": [
      {"name": "CarRoot", "position": [0, 0, 0], "children": [
        {"name": "Body", "components": [{"class": "Model", "material": "CarBody"}]},
        {"name": "Wheel", "position": [1, 0.4, 1.5], "components": [
          {"class": "SpriteRenderer", "sprite": "RimScene"},
          {"class": "Wheel_Rim_Assistance",
           "Rim_Png": ["Rim0", "Rim1", "Rim2", "Rim3", "Rim4", "Plate1"]}]}]},
      {"name": "CarView", "position": [0, 1.5, -6], "components": [
        {"class": "Camera", "fieldOfView": 60},
        {"class": "CameraMove2", "vehicleRoot": "CarRoot"}]},
      {"name": "Views", "children": [
        {"name": "Rim", "position": [2.5, 0.6, 1.5], "rotation": [0, -90, 0]},
        {"name": "Body", "position": [-4, 2, 0], "rotation": [10, 90, 0]},
        {"name": "Plate", "position": [0, 0.8, -3], "rotation": [0, 0, 0]},
        {"name": "Siren", "position": [0, 3, -2], "rotation": [30, 0, 0]},
        {"name": "Default", "position": [0, 1.5, -6], "rotation": [0, 0, 0]}]},
      {"name": "Focus", "components": [{"class": "Upgrade_Focus",
        "CarViewCamera": "CarView:Camera", "RimPosition": "Views/Rim",
        "BodyTexturePosition": "Views/Body", "NamePlatePosition": "Views/Plate",
        "defaultPosition": "Views/Default", "SirenPosition": "Views/Siren",
        "Cam_Move": "CarView:CameraMove2"}]},
      {"name": "Customizer", "components": [
        {"class": "AudioSource", "playOnAwake": false},
        {"class": "Car_Customization", "NumberPlateText": "SORTIE 1",
         "FrontNumberPlateDisplayText": "Canvas/Front/Text",
         "BackNumberPlateDisplayText": "Canvas/Back/Text",
         "FrontNumberPlate": "Canvas/Front:Image", "BackNumberPlate": "Canvas/Back:Image",
         "NumberPlateBg": ["Plate0", "Plate1"], "CarBodyMat": "CarBody",
         "BodyText": ["Paint0", "Paint1"], "PliceSirenSound": ["Siren0", "Siren1"],
         "SoundPlayingPng": "Canvas/SoundPlaying", "MagicParticle": "Magic"}]},
      {"name": "Magic", "components": [{"class": "ParticleBurst"}]},
      {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
        {"name": "Front", "components": [{"class": "Image", "sprite": "Plate0"}],
         "children": [{"name": "Text", "components": [{"class": "Text"}]}]},
        {"name": "Back", "components": [{"class": "Image", "sprite": "Plate0"}],
         "children": [{"name": "Text", "components": [{"class": "Text"}]}]},
        {"name": "SoundPlaying", "active": false},
        {"name": "PlateField", "components": [{"class": "InputField", "onEndEdit":
          [{"target": "Customizer:Car_Customization", "op": "StoreNumberText"}]}]}]}]})";
}

// The "./BG1" paths start from the Background object itself. None of the three backgrounds is
// marked inactive, so what remains visible comes from MainBackGroundChage: with MainBg at 0 it
// keeps BG1, hides the other two and stores 1 for the next showing.
inline std::string truck_menu_json() {
    return R"({"objects": [
      {"name": "Menu", "components": [{"class": "ManuTest", "Truck1": "Trucks/Truck1",
        "Truck2": "Trucks/Truck2", "truck3": "Trucks/Truck3", "MainPenal": "Canvas/Main",
        "LevelPenal": "Canvas/Levels", "Loading": "Canvas/Loading"}]},
      {"name": "Trucks", "children": [{"name": "Truck1", "active": false},
        {"name": "Truck2", "active": false}, {"name": "Truck3", "active": false}]},
      {"name": "Background", "components": [{"class": "MainBackGroundChage",
        "BG1": "./BG1", "BG2": "./BG2", "BG3": "./BG3"}],
       "children": [{"name": "BG1"}, {"name": "BG2"}, {"name": "BG3"}]},
      {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
        {"name": "Main"}, {"name": "Levels", "active": false},
        {"name": "Loading", "active": false}]}]})";
}

// Lists the assets that the garage scene names. The array is left open after the fixed entries so
// that the loop can append to it.
inline std::string assets_json() {
    std::string a =
        R"({"assets": [{"name": "CarBody", "kind": "material", "color": [0.75, 0.2, 0.12]},
      {"name": "Paint0", "kind": "texture", "width": 4, "height": 4},
      {"name": "Paint1", "kind": "texture", "width": 4, "height": 4},
      {"name": "Plate0", "kind": "sprite", "width": 4, "height": 2},
      {"name": "Plate1", "kind": "sprite", "width": 4, "height": 2},
      {"name": "RimScene", "kind": "sprite", "width": 4, "height": 4},
      {"name": "Siren0", "kind": "clip", "length": 2},
      {"name": "Siren1", "kind": "clip", "length": 3})";
    // Adds Rim0 to Rim4, the first five entries of the wheel's Rim_Png; the sixth, Plate1, is
    // already in the fixed list.
    for (int i = 0; i < 5; ++i)
        a += R"(, {"name": "Rim)" + std::to_string(i) +
             R"(", "kind": "sprite", "width": 4, "height": 4})";
    return a + "]}";
}

// Each test gets its own fixture object, and so its own directory, library, type registry and
// runtime. A derived fixture changes how the game is saved by overriding keeps_save.
class GarageGame : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<SceneLibrary> lib;
    std::unique_ptr<TypeRegistry> types;
    // The runtime is given the library by raw pointer and is made from the registry, so it is
    // declared last and must be gone before either is replaced or destroyed.
    std::unique_ptr<Runtime> rt;

    ~GarageGame() override { rt.reset(); }

    // Both menus start complete. A test that needs a faulty one calls write_scenes again with its
    // own MenuScene values, which replaces the scenes and the game.
    void SetUp() override { write_scenes(MenuScene{}, MenuScene{"MainUiController"}); }

    // Writes the scene directory (the two menus as given) and starts a fresh game on it.
    void write_scenes(const MenuScene& first, const MenuScene& second) {
        // The old runtime goes first: it may hold save.db open, and it points to the library that
        // is replaced below.
        rt.reset();
        // The save goes together with its two side files, since a leftover log could bring old
        // data into the new save. Removing a file that does not exist is no error, so this also
        // works on the first call.
        for (const char* f : {"save.db", "save.db-wal", "save.db-shm"})
            std::filesystem::remove(dir / f);
        std::filesystem::create_directories(dir / "prefabs");
        dir.write("assets.json", assets_json());
        dir.write_build(kBuild);
        // Each of these scenes holds a single object named after it, such as "SplashGround", which
        // tells a test which scene is loaded.
        for (const char* s : {"Splash", "Level", "Drive"})
            dir.write(std::string(s) + ".json",
                      R"({"objects": [{"name": ")" + std::string(s) + R"(Ground"}]})");
        dir.write("CarMenu.json", vehicle_menu_json(first));
        dir.write("CarMenuTwo.json", vehicle_menu_json(second));
        dir.write("Garage.json", garage_json());
        dir.write("TruckMenu.json", truck_menu_json());

        lib = std::make_unique<SceneLibrary>();
        std::vector<SceneProblem> problems;
        // Problems are collected and reported one by one with ADD_FAILURE, which does not return,
        // so one run lists them all.
        lib->open(dir.path(), problems);
        for (const SceneProblem& p : problems)
            ADD_FAILURE() << p.to_string();
        types = std::make_unique<TypeRegistry>();
        register_game_types(*types);
        // Every field and operation the scene data names must be bound under that name.
        for (const SceneProblem& p : lib->check(*types))
            ADD_FAILURE() << p.to_string();
        restart();
    }

    // A new game on the same scenes and the same save, as the executable started again. Only a
    // fixture that keeps its save on disk can restart; the others play on a save in memory,
    // which spares them a disk commit per write.
    void restart() {
        // Without this reset the assignment below would make the new runtime before destroying the
        // old one, and two stores would be open on the same save.db.
        rt.reset();
        rt = make_game_runtime(*types, lib.get(),
                               keeps_save() ? open_file_store(dir / "save.db", {}) : nullptr);
        test::quiet_log(*rt);
    }
    // Override to return true for a save in save.db that survives restart(). SetUp runs after
    // construction is complete, so the override already counts for the first game.
    virtual bool keeps_save() const { return false; }

    Store& save() { return rt->store(); }
    // The pointer is not checked, here or in input(): both rely on a game that has these modules.
    Device& device() { return *rt->module<Device>(); }
    Input& input() { return *rt->module<Input>(); }

    // Steps two frames after the load, so 1/30 of a second of game time has already passed when
    // the test goes on.
    void open(const std::string& scene) {
        rt->load_scene(scene);
        step(2);
    }

    // Calls a bound operation on `path`'s behaviours, as a button's listener does: an error
    // stops it there and is logged, and the test goes on.
    void press(std::string_view path, std::string_view op, const Arg& arg = {}) {
        // The lookup comes first, so a wrong path throws and fails the test instead of passing as
        // a press without effect.
        rt->send_message(at(path), op, arg);
    }

    GameObject& at(std::string_view path) { return test::object_at_or_throw(*rt, path); }
    // A hidden parent counts: a button under an inactive panel is not shown, even when it is
    // active itself. A missing object throws rather than reading as hidden.
    bool shown(std::string_view path) { return at(path).active_in_hierarchy(); }
    template <class T>
    T& component(std::string_view path) {
        // A missing component throws with the path in the message, so the returned reference can
        // be used without a check.
        T* c = at(path).get_component<T>();
        if (!c) throw std::runtime_error("no such component on " + std::string(path));
        return *c;
    }

    std::vector<std::string> scenes() { return test::build_scenes(*rt); }
    void step(int frames = 1, float dt = 1.0f / 60) { test::step(*rt, frames, dt); }
    void seconds(double s, float dt = 1.0f / 60) { test::run_seconds(*rt, s, dt); }
    int count_logged(std::string_view t) const { return test::count_logged(*rt, t); }
};

}  // namespace sortie::garage_testing
