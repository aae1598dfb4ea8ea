// The vehicle menus and the garage as they ship, played through taps on their buttons: the scene
// data wires every screen to its controller, and what the player picks reaches the save.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "game/shipped_game.h"
#include "platform/core/test_support.h"
#include "platform/modules/sprite_renderer.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

// Screens are driven by tapping object paths, and results are read from what is shown and from the
// runtime's store, which keeps its values when another scene is loaded.
class VehicleScenes : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::shipped_game();
        ASSERT_TRUE(game);
        rt = &game->runtime();
        ui = rt->module<UiModule>();
    }
    void open(const std::string& scene) {
        ASSERT_TRUE(rt->load_scene(scene));
        frames(3);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt->step(1.0f / 60);
    }
    // A finger on the button's centre, as a player taps it.
    void tap(const std::string& path) {
        GameObject& o = test::object_at_or_throw(*rt, path);
        // Checked before the tap so that a hidden button is reported as hidden, not as a tap that
        // went astray.
        ASSERT_TRUE(o.active_in_hierarchy()) << path << " is not shown";
        ASSERT_TRUE(ui->tap_at(o.get_component<RectTransform>()->screen_rect().center())) << path;
        frames(2);
    }
    // Counts hidden ancestors too: an object that is itself active but sits in a closed panel is
    // not shown.
    bool shown(const std::string& path) {
        return test::object_at_or_throw(*rt, path).active_in_hierarchy();
    }
    Store& save() { return rt->store(); }

    std::unique_ptr<Game> game;
    Runtime* rt = nullptr;
    UiModule* ui = nullptr;
};

TEST_F(VehicleScenes, EachMenuBuysTheSecondCarChoosesItAndStartsACheckpointLevel) {
    struct Case {
        const char* scene;
        int vehicle;  // "Vehicle" for car 2
        int nexts;    // presses of Next from the car on show to car 2
    };
    // The menus differ in the number they save for their second car and in how many presses of
    // Next reach it, two in the first and one in the second.
    for (const Case& c : {Case{"Cars_Menu", 1, 2}, Case{"Cars_Menu_Two", 2, 1}}) {
        SCOPED_TRACE(c.scene);
        // Both cases run in one game, so the coins, purchase and choices of the first must be
        // wiped before the second.
        save().clear();
        save().set_int(keys::TotalCoins, 6000);
        open(c.scene);
        tap("Canvas/MainScreen/Play");
        for (int k = 0; k < c.nexts; ++k)
            tap("Canvas/CarSelection/Next");
        EXPECT_TRUE(shown("Cars/Car2"));
        ASSERT_TRUE(shown("Canvas/CarSelection/Buy2"));
        tap("Canvas/CarSelection/Buy2");
        // The car costs 5000: 6000 - 5000 leaves 1000.
        EXPECT_EQ(save().get_int(keys::TotalCoins), 1000);
        EXPECT_FALSE(shown("Canvas/CarSelection/Lock2"));
        tap("Canvas/CarSelection/Select");
        EXPECT_EQ(save().get_int(keys::Vehicle), c.vehicle);
        tap("Canvas/ModeSelection/Checkpoint");
        tap("Canvas/LevelPanel/Level2");
        EXPECT_EQ(save().get_int(keys::Mood), 1);
        EXPECT_EQ(save().get_int(keys::Level), 2);
        // 250 frames, a little over four seconds, pass between choosing the level and looking for
        // the drive scene.
        frames(4 * 60 + 10);
        EXPECT_EQ(rt->loaded_scenes().back()->build_index(), 2);
        EXPECT_EQ(rt->loaded_scenes().back()->name(), "Drive");
    }
}

TEST_F(VehicleScenes, TheGaragesPlateAndRimAreSavedFromItsButtons) {
    open("Garage");
    tap("Canvas/FocusRims");
    EXPECT_TRUE(shown("Canvas/RimOptions"));
    tap("Canvas/RimOptions/Option3");
    EXPECT_EQ(save().get_int(keys::SelectedRim), 3);
    // The choice must show on the car at once as well as reach the save.
    EXPECT_EQ(test::object_at_or_throw(*rt, "Car/WheelFL/Rim")
                  .get_component<SpriteRenderer>()
                  ->sprite()
                  .name(),
              "rim_3");
    tap("Canvas/FocusPlate");
    // Turning to the plate also closes the rim choices.
    EXPECT_FALSE(shown("Canvas/RimOptions"));
    auto* field =
        test::object_at_or_throw(*rt, "Canvas/PlateOptions/PlateField").get_component<InputField>();
    ASSERT_TRUE(field->edit_by_player("ROAD 7"));
    EXPECT_EQ(save().get_string(keys::CarNumberPlateText), "ROAD 7");
    // Loading the scene again rebuilds its objects, so the plate text and rim checked below must
    // come from the save. The field pointer belongs to the earlier load and is not used past this
    // point.
    open("Garage");
    EXPECT_EQ(test::object_at_or_throw(*rt, "Canvas/BackPlate/Text").get_component<Text>()->text(),
              "ROAD 7");
    EXPECT_EQ(test::object_at_or_throw(*rt, "Car/WheelFL/Rim")
                  .get_component<SpriteRenderer>()
                  ->sprite()
                  .name(),
              "rim_3");
}

}  // namespace
}  // namespace sortie
