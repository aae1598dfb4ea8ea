// A held object answers what a find by path answers, whatever happened since it was last asked:
// the objects shown and hidden, one destroyed or made again, a scene added beside or loaded in
// its place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bot_steps.h"
#include "platform/core/scene.h"
#include "platform/core/scene_library.h"
#include "platform/core/test_support.h"

namespace sortie {
namespace {

// Two roots of the same name in one scene, the first one's panel hidden, and a scene of one.
struct Panels : ::testing::Test {
    test::TempDir files;
    SceneLibrary lib;
    std::unique_ptr<test::TestGame> game;

    void SetUp() override {
        files.write_build({"Menu", "Extra"});
        files.write("assets.json", R"({"assets": []})");
        files.write("Menu.json", R"({"objects": [
            {"name": "Canvas", "children": [{"name": "Other"}, {"name": "Panel", "active": false}]},
            {"name": "Canvas", "children": [{"name": "Panel"}]}]})");
        files.write("Extra.json", R"({"objects": [{"name": "Canvas", "children": [
            {"name": "Panel"}]}]})");
        std::vector<SceneProblem> problems;
        lib.open(files.path(), problems);
        for (const SceneProblem& p : problems)
            ADD_FAILURE() << p.to_string();
        game = std::make_unique<test::TestGame>(&lib);
    }
    Runtime& rt() { return game->rt; }
    // The panel under the scene's n-th root.
    GameObject& panel(const char* scene, std::size_t n) {
        Scene* s = rt().find_scene(scene);
        return s->roots().at(n)->transform().find("Panel")->game_object();
    }
};

TEST_F(Panels, AHeldObjectAnswersAsTheFindByItsPath) {
    HeldObject held("Canvas/Panel");
    auto answer = [&] {
        GameObject* o = held.get(rt());
        EXPECT_EQ(o, rt().find("Canvas/Panel"));
        return o;
    };
    ASSERT_TRUE(rt().load_scene("Menu"));
    game->step();
    // The first root's panel is hidden: the second root's is the one shown.
    EXPECT_EQ(answer(), &panel("Menu", 1));
    panel("Menu", 0).set_active(true);
    EXPECT_EQ(answer(), &panel("Menu", 0));
    panel("Menu", 0).set_active(false);
    panel("Menu", 1).set_active(false);
    EXPECT_EQ(answer(), nullptr);

    // A scene added beside: its panel is the only one shown.
    rt().load_scene("Extra", LoadMode::Additive);
    game->step();
    EXPECT_EQ(answer(), &panel("Extra", 0));

    // The first root gone, and with it the panel it held.
    panel("Menu", 0).set_active(true);
    EXPECT_EQ(answer(), &panel("Menu", 0));
    rt().destroy(*rt().find_scene("Menu")->roots().at(0));
    game->step();
    EXPECT_EQ(answer(), &panel("Extra", 0));

    // A panel made again in place of one destroyed, between two looks.
    GameObject& canvas = *rt().find_scene("Extra")->roots().at(0);
    rt().destroy(panel("Extra", 0));
    game->step();
    GameObject& again = rt().create_child("Panel", &canvas, canvas.scene());
    rt().wake_tree(again);
    EXPECT_EQ(answer(), &again);

    // Loaded in place of both: the new scene's objects, none of the old ones.
    rt().load_scene("Menu");
    game->step();
    EXPECT_EQ(answer(), &panel("Menu", 1));
}

}  // namespace
}  // namespace sortie
