// The shared table of which environment each mission is played in must say what the shipped menu
// does: the bot reports by it and the completion panel's Next goes by it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "platform/core/test_support.h"
#include "platform/modules/ui.h"
#include "shell/game_names.h"

namespace sortie {
namespace {

TEST(GameNames, EveryMissionButtonOfTheShippedMenuPicksTheEnvironmentTheTableNames) {
    GameOptions go;
    go.scenes_dir = SORTIE_SOURCE_DIR "/scenes";
    std::vector<SceneProblem> problems;
    auto game = Game::create(std::move(go), problems);
    ASSERT_TRUE(game);
    Runtime& rt = game->runtime();
    rt.log().to_stderr(false);
    // Mission 15 asks for gun 5 before it can be picked.
    rt.store().set_int(keys::GunPurchased(5), keys::kOwned);
    ASSERT_TRUE(rt.load_scene(names::kMenuScene));
    rt.step(1.0f / 60);
    for (int m = 0; m < keys::kMissionCount; ++m) {
        SCOPED_TRACE("mission " + std::to_string(m));
        const std::string path =
            "Canvas/Missions" + std::to_string(m / 5) + "/Mission" + std::to_string(m);
        GameObject* o = test::object_at(rt, path);
        ASSERT_NE(o, nullptr);
        Button* b = o->get_component<Button>();
        ASSERT_NE(b, nullptr);
        rt.store().set_string(keys::LoadedGameEnvironment, "");
        b->on_click().invoke(rt);
        EXPECT_EQ(rt.store().get_int(keys::SelectedLevel), m);
        EXPECT_EQ(rt.store().get_string(keys::LoadedGameEnvironment), names::environment_of(m));
    }
}

TEST(GameNames, MissionsBeyondTheTableWrapAroundIt) {
    struct Case {
        int mission;
        std::string_view environment;
    };
    const Case cases[] = {{0, names::kIndustrail},
                          {4, names::kMid_West},
                          {5, names::kIndustrail},
                          {19, names::kMid_West},
                          {-1, names::kMid_West}};
    for (const Case& c : cases)
        EXPECT_EQ(names::environment_of(c.mission), c.environment) << "mission " << c.mission;
}

}  // namespace
}  // namespace sortie
