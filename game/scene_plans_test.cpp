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

// A shipped scene built ahead over frames, then loaded, is what a plain load of it makes: the
// same objects, fields and references, woken the same. Both games play the same frames first.
TEST(PreparedScenes, EveryShippedSceneBuiltAheadLoadsAsAPlainLoadWould) {
    std::unique_ptr<Game> plain = test::shipped_game();
    std::unique_ptr<Game> ahead = test::shipped_game();
    ASSERT_TRUE(plain && ahead);
    const std::vector<std::string> names = plain->scenes().scene_names();
    for (Game* g : {plain.get(), ahead.get()}) {
        g->runtime().log().keep_in_memory(true);
        g->prepare_scenes();
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Runtime& rt = ahead->runtime();
        ASSERT_TRUE(rt.build_ahead(name));
        int frames = 0;
        for (std::uint64_t work = ~0ull; work != rt.ahead_frames() && frames < 500; ++frames) {
            work = rt.ahead_frames();
            rt.step(1 / 60.0f);
        }
        ASSERT_GT(frames, 1) << "built over frames";
        for (int f = 0; f < frames; ++f)
            plain->runtime().step(1 / 60.0f);
        const std::uint64_t replays = ahead->scenes().replayed_builds();
        std::vector<std::string> trees[2];
        int i = 0;
        for (Game* g : {plain.get(), ahead.get()}) {
            g->runtime().load_scene(name);
            g->runtime().apply_scene_requests_now();
            trees[i++] = test::built_tree(*g->runtime().find_scene(name));
        }
        EXPECT_EQ(ahead->scenes().replayed_builds(), replays) << "the staged build was taken";
        ASSERT_FALSE(trees[0].empty());
        EXPECT_EQ(trees[1], trees[0]);
    }
    auto logged = [](Game& g) {
        std::vector<std::string> out;
        for (const auto& l : g.runtime().log().lines())
            out.push_back(l.text);
        return out;
    };
    EXPECT_EQ(logged(*ahead), logged(*plain));
}

}  // namespace
}  // namespace sortie
