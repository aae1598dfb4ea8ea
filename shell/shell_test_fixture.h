#pragma once
// A small build for the game shell's tests, written to a temp dir: the splash scene (with a
// sound manager), the menu under both of its names, and a scene by build index only. The menu
// "Main_Menu" carries the shell's panels wired by scene data as a real menu would.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/registry.h"
#include "platform/core/scene_library.h"
#include "platform/core/test_support.h"
#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "platform/modules/input.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie::shell_testing {

// Build indices of the fixture's scenes.
inline const std::vector<std::string> kBuild = {"Splash", "Main Menu", "Main_Menu", "Next"};

inline const char* kMenuScene = R"({"objects": [
  {"name": "Sound", "components": [{"class": "SoundManager"}]},
  {"name": "Button_Sound", "components": [{"class": "AudioSource", "clip": "click",
    "playOnAwake": false}]},
  {"name": "Quit", "components": [{"class": "QuitScript", "quit": "Canvas/QuitPanel"}]},
  {"name": "Panel", "components": [{"class": "Settings",
    "AmbientSound": "Canvas/Ambient", "ShowFPS": "Canvas/Fps", "Bloom": "Canvas/Bloom",
    "amplifyColor": "Canvas/Amplify", "fog": "Canvas/Fog",
    "resolutionState": "Canvas/Resolution", "qualityState": "Canvas/Quality",
    "viewDistance": "Canvas/View"}]},
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "QuitPanel", "children": [
      {"name": "No", "components": [{"class": "Image"}, {"class": "Button", "onClick":
        [{"target": "Quit:QuitScript", "op": "NoClick"}]}, {"class": "Button_Sound"}]},
      {"name": "Yes", "components": [{"class": "Image"}, {"class": "Button", "onClick":
        [{"target": "Quit:QuitScript", "op": "YesClick"}]}]}]},
    {"name": "SoundButton", "components": [{"class": "Image", "sprite": "scene_picture"},
      {"class": "Button", "onClick": [{"target": "Canvas/SoundButton:SoundOnOffUi",
        "op": "SoundOnOffSprite"}]},
      {"class": "SoundOnOffUi", "SoundOnSprite": "sound_on", "SoundOffSprite": "sound_off",
       "SoundButton": "Canvas/SoundButton"}]},
    {"name": "Ambient", "components": [{"class": "Toggle", "on": false, "onValueChanged":
      [{"target": "Panel:Settings", "op": "Set_AmbientSound"}]}]},
    {"name": "Fps", "components": [{"class": "Toggle", "on": false, "onValueChanged":
      [{"target": "Panel:Settings", "op": "SetFPS"}]}]},
    {"name": "Bloom", "components": [{"class": "Toggle", "on": false, "onValueChanged":
      [{"target": "Panel:Settings", "op": "SetBloom"}]}]},
    {"name": "Amplify", "components": [{"class": "Toggle", "on": false, "onValueChanged":
      [{"target": "Panel:Settings", "op": "SetAmplifyColor"}]}]},
    {"name": "Fog", "components": [{"class": "Toggle", "on": false, "onValueChanged":
      [{"target": "Panel:Settings", "op": "SetFog"}]}]},
    {"name": "Resolution", "components": [{"class": "Text"}]},
    {"name": "Quality", "components": [{"class": "Text"}]},
    {"name": "View", "components": [{"class": "Slider", "value": 0.5, "onValueChanged":
      [{"target": "Panel:Settings", "op": "SaveViewDistance"}]}]}]}
]})";

class ShellGame : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<SceneLibrary> lib;
    std::unique_ptr<TypeRegistry> types;
    std::unique_ptr<Runtime> rt;
    std::unique_ptr<Store> kept;  // the save carried from one game into the next
    Audio* audio = nullptr;
    Device* device = nullptr;
    Input* input = nullptr;
    UiModule* ui = nullptr;

    ~ShellGame() override { rt.reset(); }

    void write(const std::string& name, const std::string& text) { dir.write(name, text); }

    // Writes the build once, then starts a game on it with `store` (default: an empty save),
    // showing the scene at `first` like the application's launch.
    void open(int first = 0, std::unique_ptr<Store> store = nullptr) {
        rt.reset();
        if (!lib) write_build();
        types = std::make_unique<TypeRegistry>();
        register_game_types(*types);
        rt = make_game_runtime(*types, lib.get(), store ? std::move(store) : make_memory_store());
        test::quiet_log(*rt);
        audio = rt->module<Audio>();
        device = rt->module<Device>();
        input = rt->module<Input>();
        ui = rt->module<UiModule>();
        if (first >= 0) {
            rt->load_scene(first);
            rt->apply_scene_requests_now();
        }
    }

    // A new game on a copy of this game's save, as the next launch of the application.
    void relaunch(int first = 0) {
        auto copy = make_memory_store();
        for (const StoreEntry& e : rt->store().entries()) {
            if (e.type == StoreType::Int) copy->set_int(e.key, e.i);
            if (e.type == StoreType::Float) copy->set_float(e.key, e.f);
            if (e.type == StoreType::String) copy->set_string(e.key, e.s);
        }
        open(first, std::move(copy));
    }

    Store& save() { return rt->store(); }

    // An object by path from a root of any loaded scene, shown or not.
    GameObject& at(std::string_view path) { return test::object_at_or_throw(*rt, path); }
    template <class T>
    T& at(std::string_view path) {
        T* c = at(path).get_component<T>();
        if (!c) throw std::runtime_error("no such component on " + std::string(path));
        return *c;
    }
    bool shown(std::string_view path) { return at(path).active_in_hierarchy(); }

    // The scene of the build on show (the survivors' scene is not one of them).
    std::string scene() {
        for (Scene* s : rt->loaded_scenes())
            if (s->build_index() >= 0) return s->name();
        return "";
    }

    void step(int frames = 1, float dt = 1.0f / 60) { test::step(*rt, frames, dt); }
    void seconds(double s, float dt = 1.0f / 60) { test::run_seconds(*rt, s, dt); }

    // The primary pointer goes down in the next frame (and is up again after it).
    void tap() {
        input->pointer_press({10, 10});
        step();
        input->pointer_release({10, 10});
    }

private:
    void write_build() {
        std::filesystem::create_directories(dir / "prefabs");
        write("assets.json", R"({"assets": [{"name": "click", "kind": "clip", "length": 0.3},
          {"name": "sound_on", "kind": "sprite"}, {"name": "sound_off", "kind": "sprite"},
          {"name": "scene_picture", "kind": "sprite"}]})");
        dir.write_build(kBuild);
        write("Splash.json", R"({"objects": [
          {"name": "Sound", "components": [{"class": "SoundManager"}]}]})");
        write("Main Menu.json", R"({"objects": [{"name": "MenuGround"}]})");
        write("Main_Menu.json", kMenuScene);
        write("Next.json", R"({"objects": [{"name": "NextGround"}]})");
        lib = std::make_unique<SceneLibrary>();
        std::vector<SceneProblem> problems;
        lib->open(dir.path(), problems);
        for (const SceneProblem& p : problems)
            ADD_FAILURE() << p.to_string();
        TypeRegistry check_types;
        register_game_types(check_types);
        // Every field and operation the scene data names must be bound under that name.
        for (const SceneProblem& p : lib->check(check_types))
            ADD_FAILURE() << p.to_string();
    }
};

}  // namespace sortie::shell_testing
