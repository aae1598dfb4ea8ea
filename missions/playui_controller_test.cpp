// The in-level controller of the level-select levels: the clock behind its panels, the switches,
// and where each way out of the level leads, by build index (0 "First", 1 "Lists", and the
// level's own scene again).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/game.h"
#include "game/registry.h"
#include "missions/playui_controller.h"
#include "missions/playui_steering.h"
#include "platform/core/scene_library.h"
#include "platform/core/test_support.h"
#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

constexpr const char* kLevelScene = R"({"objects": [
  {"name": "Music", "components": [{"class": "AudioSource", "clip": "tune", "loop": true,
                                    "playOnAwake": true}]},
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Instruction", "active": false},
    {"name": "Pause"},
    {"name": "Complete1"}, {"name": "Complete2", "active": false},
    {"name": "NoCoins", "active": false},
    {"name": "SoundBtn", "components": [{"class": "Image", "sprite": "on"}]},
    {"name": "MusicBtn", "components": [{"class": "Image", "sprite": "on"}]},
    {"name": "Steer", "components": [{"class": "Image"}, {"class": "playuiSteering",
      "ChangeControlButton": "Canvas/Steer", "Steering": "on", "Tilt": "off", "Arrows": "on"}]}]},
  {"name": "UI", "components": [{"class": "playuiController",
    "PauseCanvas": "Canvas/Pause", "CompleteLvlPart1": "Canvas/Complete1",
    "CompleteLvlPart2": "Canvas/Complete2", "music_ON": "on", "music_Off": "off",
    "soundOn": "on", "soundOff": "off", "btnSound": "Canvas/SoundBtn", "btnMusic": "Canvas/MusicBtn",
    "BackgroundSound": "Music", "Instruction": "Canvas/Instruction"}]}]})";

class LevelUi : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<SceneLibrary> lib;
    TypeRegistry types;
    std::unique_ptr<Runtime> rt;

    void SetUp() override {
        dir.write("assets.json", R"({"assets": [
            {"name": "on", "kind": "sprite", "width": 8, "height": 8},
            {"name": "off", "kind": "sprite", "width": 8, "height": 8},
            {"name": "tune", "kind": "clip", "length": 2}]})");
        dir.write_build({"First", "Lists", "Level"});
        dir.write("First.json", R"({"objects": [{"name": "FirstThing"}]})");
        dir.write("Lists.json", R"({"objects": [{"name": "ListsThing"}]})");
        dir.write("Level.json", kLevelScene);
        std::filesystem::create_directories(dir / "prefabs");
        lib = std::make_unique<SceneLibrary>();
        std::vector<SceneProblem> problems;
        lib->open(dir.path(), problems);
        register_game_types(types);
        for (const SceneProblem& p : problems)
            ADD_FAILURE() << p.to_string();
        for (const SceneProblem& p : lib->check(types))
            ADD_FAILURE() << p.to_string();
        rt = make_game_runtime(types, lib.get());
        test::quiet_log(*rt);
    }

    // Loads the level with the given save and runs its first frame.
    void open_level(int coins = 0, int level_1 = 1, int my_level = 0) {
        save().set_int(keys::TotalCoins, coins);
        save().set_int(keys::Level_1, level_1);
        save().set_int(keys::MyLevel, my_level);
        rt->load_scene("Level");
        step();
    }
    void step(int frames = 1) { test::step(*rt, frames); }
    Store& save() { return rt->store(); }
    playuiController& ui() {
        return *test::object_at_or_throw(*rt, "UI").get_component<playuiController>();
    }
    GameObject& at(std::string_view path) { return test::object_at_or_throw(*rt, path); }
    bool shown(std::string_view path) { return at(path).active_in_hierarchy(); }
    std::string scene() {
        const auto s = test::build_scenes(*rt);
        return s.size() == 1 ? s[0] : "?";
    }
    std::string face(std::string_view path) {
        return std::string(at(path).get_component<Image>()->sprite().name());
    }
    float clock() { return rt->time().time_scale; }
    // Closes the instruction panel, so that a reload of the level shows as the panel back.
    void close_instruction() {
        ui().CloseGameObject(&at("Canvas/Instruction"));
        ASSERT_FALSE(shown("Canvas/Instruction"));
    }
};

TEST_F(LevelUi, OpensBehindItsInstructionsWithTheClockNearlyStopped) {
    open_level();
    EXPECT_TRUE(shown("Canvas/Instruction"));
    EXPECT_FALSE(shown("Canvas/Pause"));
    EXPECT_FLOAT_EQ(clock(), playuiController::kNearlyStopped);
    EXPECT_GT(clock(), 0);  // nearly, not quite: game time still creeps
    EXPECT_EQ(rt->module<Device>()->target_frame_rate(), 60);

    close_instruction();
    EXPECT_EQ(clock(), 1);

    ui().OnPauseClick();
    EXPECT_TRUE(shown("Canvas/Pause"));
    EXPECT_FLOAT_EQ(clock(), playuiController::kNearlyStopped);
    ui().Resume();
    EXPECT_FALSE(shown("Canvas/Pause"));
    EXPECT_EQ(clock(), 1);

    ui().LvlCompleteProceedNext();
    EXPECT_FALSE(shown("Canvas/Complete1"));
    EXPECT_TRUE(shown("Canvas/Complete2"));
}

TEST_F(LevelUi, SwitchesTurnOffAtTheFirstPressAndBackOnAtTheSecond) {
    open_level();
    Audio& audio = *rt->module<Audio>();
    auto& music = *at("Music").get_component<AudioSource>();
    ASSERT_TRUE(music.is_playing());

    ui().SoundSetting();
    EXPECT_EQ(audio.master_volume(), 0);
    EXPECT_EQ(face("Canvas/SoundBtn"), "off");
    ui().SoundSetting();
    EXPECT_EQ(audio.master_volume(), 1);
    EXPECT_EQ(face("Canvas/SoundBtn"), "on");

    ui().MusicSetting();
    EXPECT_FALSE(music.is_playing());
    EXPECT_EQ(face("Canvas/MusicBtn"), "off");
    EXPECT_EQ(audio.master_volume(), 1);  // the music alone, not the sound
    ui().MusicSetting();
    EXPECT_TRUE(music.is_playing());
    EXPECT_EQ(face("Canvas/MusicBtn"), "on");
}

TEST_F(LevelUi, SkipCostsAThousandCoinsAndLeadsToTheLevelLists) {
    struct Case {
        int coins, level_1, my_level;
        bool skips;
        const char* why;
    } cases[] = {
        {1000, 4, 7, true, "exactly the price: leaves 0"},
        {999, 4, 7, false, "one coin short: the notice, nothing written"},
        {5000, 20, 7, true, "past the last mode-two level: scene 0 asked first, the lists win"},
        {5000, 3, 30, true, "past the last parking level: no upper bound on either number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        open_level(c.coins, c.level_1, c.my_level);
        close_instruction();
        ui().OnPauseClick();
        ui().SkipLevel(&at("Canvas/NoCoins"));
        // The one way out that leaves the clock as it is.
        EXPECT_FLOAT_EQ(clock(), playuiController::kNearlyStopped);
        EXPECT_EQ(shown("Canvas/NoCoins"), !c.skips);
        EXPECT_EQ(save().get_int(keys::TotalCoins), c.skips ? c.coins - 1000 : c.coins);
        EXPECT_EQ(save().get_int(keys::Level_1), c.level_1 + (c.skips ? 1 : 0));
        EXPECT_EQ(save().get_int(keys::MyLevel), c.my_level + (c.skips ? 1 : 0));
        step();
        EXPECT_EQ(scene(), c.skips ? "Lists" : "Level");
    }
}

TEST_F(LevelUi, NextReplaysTheSceneWithTheNextNumberUntilTheLastLevel) {
    struct Case {
        bool parking;
        int level_1, my_level;
        const char* scene;
        int level_1_after, my_level_after;
        const char* why;
    } cases[] = {
        {false, 19, 0, "Level", 20, 0, "mode two at 19: stores 20 and replays"},
        {false, 20, 0, "Lists", 20, 0, "mode two at 20: the lists, nothing stored"},
        {false, 5, 30, "Level", 6, 30, "parking past its end asks for scene 0; the replay wins"},
        {true, 1, 29, "Level", 1, 30, "parking at 29: stores 30 and replays"},
        {true, 1, 30, "Lists", 1, 30, "parking at 30: the lists, nothing stored"},
        {true, 20, 3, "Level", 20, 4, "mode two past its end asks for scene 0; the replay wins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        open_level(0, c.level_1, c.my_level);
        close_instruction();
        ui().OnPauseClick();
        if (c.parking)
            ui().NextClickParking();
        else
            ui().NextClick();
        EXPECT_EQ(clock(), 1);
        EXPECT_EQ(save().get_int(keys::Level_1), c.level_1_after);
        EXPECT_EQ(save().get_int(keys::MyLevel), c.my_level_after);
        step();
        EXPECT_EQ(scene(), c.scene);
        if (scene() == "Level") {
            EXPECT_TRUE(shown("Canvas/Instruction"));  // a fresh level
        }
    }
}

TEST_F(LevelUi, RestartReplaysAndHomeGoesToTheFirstScene) {
    open_level(0, 3, 2);
    close_instruction();
    ui().OnPauseClick();
    ui().Restart();
    EXPECT_EQ(clock(), 1);
    step();
    EXPECT_EQ(scene(), "Level");
    EXPECT_TRUE(shown("Canvas/Instruction"));
    EXPECT_EQ(save().get_int(keys::Level_1), 3);

    close_instruction();
    ui().OnPauseClick();
    ui().HomeClick();
    EXPECT_EQ(clock(), 1);
    step();
    EXPECT_EQ(scene(), "First");
}

TEST_F(LevelUi, TheControlButtonCountsItsPressesAndChangesNothingElse) {
    open_level();
    auto& steer = *at("Canvas/Steer").get_component<playuiSteering>();
    const std::string before = face("Canvas/Steer");
    steer.ChangeControl();
    steer.ChangeControl();
    EXPECT_EQ(steer.presses(), 2);
    EXPECT_EQ(face("Canvas/Steer"), before);
    ui().ControllerSetting(2);
    EXPECT_FLOAT_EQ(clock(), playuiController::kNearlyStopped);
}

}  // namespace
}  // namespace sortie
