// What a player taps is drawn as a picture, not a blank rectangle: every control of the shipped
// menu and of the mission HUD shows a sprite, and every sprite an Image there names is a picture
// file the front ends can open.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/shipped_game.h"
#include "platform/core/test_support.h"
#include "platform/modules/ui.h"
#include "shell/game_names.h"

namespace sortie {
namespace {

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::shipped_game();
        ASSERT_TRUE(game);
        rt = &game->runtime();
    }

    // Every Image of every object, shown or hidden: a line for a control without a picture and
    // for a picture without its file.
    std::vector<std::string> blanks() {
        const AssetList& assets = game->scenes().assets();
        std::vector<std::string> out;
        rt->for_each_object([&](GameObject& o) {
            const Image* image = o.get_component<Image>();
            if (!image) return;
            const SpriteRef sprite = image->sprite();
            if (!sprite) {
                if (o.get_component<Selectable>())
                    out.push_back(o.path() + ": a control with no picture");
                return;
            }
            std::error_code ec;
            const std::filesystem::path file = assets.path_of(*sprite.asset);
            if (file.empty() || !std::filesystem::is_regular_file(file, ec))
                out.push_back(o.path() + ": sprite \"" + std::string(sprite.name()) +
                              "\" has no file");
        });
        return out;
    }

    std::unique_ptr<Game> game;
    Runtime* rt = nullptr;
};

TEST_F(Pictures, EveryControlOfTheMenuShowsAPictureWithAFile) {
    ASSERT_TRUE(rt->load_scene(names::kMenuScene));
    rt->step(1.0f / 60);
    EXPECT_EQ(blanks(), std::vector<std::string>{});
    const GameObject* pistol = test::object_at(*rt, "Canvas/GunSelection/Gun0/Icon");
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(pistol->get_component<Image>()->sprite().name(), "gun_Pistol");
}

TEST_F(Pictures, EveryControlOfTheMissionHudShowsAPictureWithAFile) {
    ASSERT_TRUE(rt->load_scene(names::environment_of(0)));
    ASSERT_TRUE(rt->load_scene(names::kMissionScene, LoadMode::Additive));
    rt->step(1.0f / 60);
    EXPECT_EQ(blanks(), std::vector<std::string>{});
}

TEST_F(Pictures, EveryControlOfTheLevelListsAndTheLevelsShowsAPictureWithAFile) {
    for (const char* scene : {"LevelSelect", "ModeTwoLevel", "ParkingLevel"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(rt->load_scene(scene));
        rt->step(1.0f / 60);
        EXPECT_EQ(blanks(), std::vector<std::string>{});
    }
}

TEST_F(Pictures, EveryControlOfTheVehicleScenesShowsAPictureWithAFile) {
    for (const char* scene : {"Cars_Menu", "Cars_Menu_Two", "Garage", "TruckTest", "Drive"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(rt->load_scene(scene));
        rt->step(1.0f / 60);
        EXPECT_EQ(blanks(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace sortie
