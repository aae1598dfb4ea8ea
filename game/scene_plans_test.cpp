// Every shipped scene and prefab builds the same from its plan as from its data read afresh:
// same objects in the same order, same placement, components and field values, the same
// references and listeners.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/shipped_game.h"
#include "platform/core/built_tree.h"
#include "platform/core/scene.h"

namespace sortie {
namespace {

// The first replay still reads plain values through their codecs; later ones copy them.
struct Builds {
    std::vector<std::string> fresh, recorded, replayed, replayed_again;
};

class ShippedPlans : public ::testing::Test {
protected:
    // Scratch scenes the builds go into; they outlive the game's objects.
    std::vector<std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Game> game = test::shipped_game();

    Scene& scratch() { return *scenes.emplace_back(std::make_unique<Scene>()); }

    std::vector<std::string> build(const std::string& name, bool plans) {
        SceneLibrary& lib = game->scenes();
        lib.use_build_plans(plans);
        std::vector<SceneProblem> problems;
        Scene& s = scratch();
        EXPECT_TRUE(lib.build(game->runtime(), name, s, problems));
        for (const SceneProblem& p : problems)
            ADD_FAILURE() << p.to_string();
        return test::built_tree(s);
    }

    // Under an object named "Holder", as code places an effect under an object of the scene.
    std::vector<std::string> instantiate(const std::string& prefab, bool plans) {
        SceneLibrary& lib = game->scenes();
        lib.use_build_plans(plans);
        Scene& s = scratch();
        GameObject& holder = game->runtime().create_child("Holder", nullptr, &s);
        std::vector<SceneProblem> problems;
        GameObject* root = lib.instantiate(game->runtime(), prefab, &holder, &s, problems);
        for (const SceneProblem& p : problems)
            ADD_FAILURE() << p.to_string();
        return root ? test::built_tree(holder) : std::vector<std::string>{};
    }
};

TEST_F(ShippedPlans, EverySceneBuildsTheSameFromItsPlan) {
    ASSERT_TRUE(game);
    const std::vector<std::string> names = game->scenes().scene_names();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Builds b;
        b.fresh = build(name, false);
        const std::uint64_t before = game->scenes().replayed_builds();
        b.recorded = build(name, true);
        b.replayed = build(name, true);
        b.replayed_again = build(name, true);
        EXPECT_EQ(game->scenes().replayed_builds(), before + 2) << "later builds replay";
        ASSERT_FALSE(b.fresh.empty());
        EXPECT_EQ(b.recorded, b.fresh);
        EXPECT_EQ(b.replayed, b.fresh);
        EXPECT_EQ(b.replayed_again, b.fresh);
    }
}

TEST_F(ShippedPlans, EveryPrefabInstantiatedByCodeBuildsTheSameFromItsPlan) {
    ASSERT_TRUE(game);
    const std::vector<std::string> names = game->scenes().prefab_names();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Builds b;
        b.fresh = instantiate(name, false);
        const std::uint64_t before = game->scenes().replayed_builds();
        b.recorded = instantiate(name, true);
        b.replayed = instantiate(name, true);
        b.replayed_again = instantiate(name, true);
        EXPECT_EQ(game->scenes().replayed_builds(), before + 2) << "later instances replay";
        ASSERT_GT(b.fresh.size(), 1u);
        EXPECT_EQ(b.recorded, b.fresh);
        EXPECT_EQ(b.replayed, b.fresh);
        EXPECT_EQ(b.replayed_again, b.fresh);
    }
}

// Scenes prepared before play load from their plans the first time, and the game neither hears
// of the preparing (no hook runs, nothing is logged or saved) nor loads anything different.
TEST(PreparedScenes, TheFirstLoadReplaysWhatAnUnpreparedGameBuilds) {
    auto load_mission = [](Game& g) {
        Runtime& rt = g.runtime();
        rt.load_scene("Industrail");
        rt.load_scene("GameScene", LoadMode::Additive);
        rt.apply_scene_requests_now();
        rt.step(1 / 60.0f);
        return test::built_tree(*rt.find_scene("GameScene"));
    };
    std::unique_ptr<Game> plain = test::shipped_game();
    std::unique_ptr<Game> prepared = test::shipped_game();
    ASSERT_TRUE(plain && prepared);
    prepared->runtime().log().keep_in_memory(true);
    prepared->prepare_scenes({"GameScene", "NoSuchScene"});
    EXPECT_TRUE(prepared->runtime().log().lines().empty());
    EXPECT_TRUE(prepared->runtime().store().entries().empty());
    EXPECT_TRUE(prepared->runtime().loaded_scenes().empty());
    EXPECT_EQ(prepared->scenes().replayed_builds(), 0u);

    const std::vector<std::string> expected = load_mission(*plain);
    const std::vector<std::string> got = load_mission(*prepared);
    EXPECT_EQ(prepared->scenes().replayed_builds(), 1u) << "the mission scene came from its plan";
    ASSERT_GT(got.size(), 100u);
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace sortie
