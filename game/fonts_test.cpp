// The game lays its texts out with the font of its manifest, the one the window draws: it refuses
// to start on a font it cannot read, and the shipped captions sit inside their boxes, the
// buttons' labels in the middle of their buttons.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenes_check.h"
#include "game/game.h"
#include "game/shipped_game.h"
#include "platform/core/test_support.h"
#include "platform/modules/ui.h"
#include "shell/game_names.h"

namespace sortie {
namespace {

using ::testing::HasSubstr;

const std::filesystem::path kFontFile =
    std::filesystem::path(SORTIE_SOURCE_DIR) / "assets/fonts/DejaVuSans.ttf";

// A one-scene game whose manifest names the font "Sans" at assets/fonts/sans.ttf.
struct FontedGame {
    test::TempDir dir;
    FontedGame() {
        dir.write("scenes/build.json", R"({"scenes": ["Main"]})");
        dir.write("scenes/assets.json",
                  R"({"assets": [{"name": "Sans", "kind": "font", "file": "fonts/sans.ttf"}]})");
        dir.write("scenes/Main.json", R"({"objects": [{"name": "Canvas",
            "components": [{"class": "Canvas"}], "children": [{"name": "Label", "components": [
              {"class": "RectTransform", "sizeDelta": [400, 100]},
              {"class": "Text", "text": "W", "fontSize": 40}]}]}]})");
        std::filesystem::create_directories(dir / "assets/fonts");
    }
    std::filesystem::path scenes() const { return dir / "scenes"; }
    std::filesystem::path font() const { return dir / "assets/fonts/sans.ttf"; }
    std::unique_ptr<Game> start(std::vector<SceneProblem>& problems) const {
        GameOptions go;
        go.scenes_dir = scenes();
        return Game::create(std::move(go), problems);
    }
};

std::string joined(const std::vector<SceneProblem>& problems) {
    std::string out;
    for (const SceneProblem& p : problems)
        out += p.to_string() + "\n";
    return out;
}

TEST(GameFonts, TextsAreLaidOutWithTheManifestsFont) {
    FontedGame g;
    std::filesystem::copy_file(kFontFile, g.font());
    std::vector<SceneProblem> problems;
    auto game = g.start(problems);
    ASSERT_TRUE(game) << joined(problems);
    ASSERT_EQ(game->fonts().size(), 1u);
    EXPECT_EQ(game->fonts()[0].first->name, "Sans");
    Runtime& rt = game->runtime();
    rt.log().to_stderr(false);
    const Font* font = rt.module<UiModule>()->default_font();
    ASSERT_EQ(font, game->fonts()[0].second.get());
    ASSERT_TRUE(game->boot());
    rt.step(1 / 60.f);
    const Text* label = test::object_at(rt, "Canvas/Label")->get_component<Text>();
    ASSERT_EQ(label->mesh().vertex_count(), 4u);
    const Font::Glyph& w = font->glyph(U'W');
    EXPECT_NEAR(label->mesh().vertex(2).position.x - label->mesh().vertex(0).position.x,
                (w.x1 - w.x0) * 40, 1e-3f);
}

TEST(GameFonts, AFontThatCannotBeReadStopsTheGameAndTheCheck) {
    struct Case {
        const char* what;
        const char* content;  // nullptr: no file at all
        const char* says;
    };
    const Case cases[] = {
        {"not a font", "this is no font, only words", "is not a TrueType or OpenType font"},
        {"empty", "", "is too short to be a font"},
        {"missing", nullptr, "needs a \"file\" to lay texts out with"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontedGame g;
        if (c.content) g.dir.write("assets/fonts/sans.ttf", c.content);
        const std::string line =
            (g.scenes() / "assets.json").string() + ": font \"Sans\": " +
            (c.content ? "font " + g.font().string() + " " + c.says : std::string(c.says));
        std::vector<SceneProblem> problems;
        EXPECT_EQ(g.start(problems), nullptr);
        EXPECT_THAT(joined(problems), HasSubstr(line + "\n"));
        std::ostringstream out, err;
        EXPECT_EQ(scenes_check(g.scenes().string(), out, err), 1);
        EXPECT_THAT(err.str(), HasSubstr(line + "\n"));
    }
}

// The shipped menu and mission scene, each as loaded, with the game's font.
class ShippedCaptions : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::shipped_game();
        ASSERT_TRUE(game);
        font = game->runtime().module<UiModule>()->default_font();
        ASSERT_NE(font, nullptr);
    }

    // Every caption of the loaded scene that says something, laid out where it would be drawn,
    // shown or not: the ink's box against the text's own rectangle and its button's.
    struct Caption {
        std::string path;
        UiRect ink, box;
        const RectTransform* button = nullptr;
    };
    std::vector<Caption> captions(const std::string& scene) {
        Runtime& rt = game->runtime();
        EXPECT_TRUE(rt.load_scene(scene));
        rt.step(1 / 60.f);
        std::vector<Caption> out;
        rt.for_each_object([&](GameObject& o) {
            const Text* t = o.get_component<Text>();
            if (!t || t->text().empty()) return;
            const UiRect box = t->placement().local;
            UiMesh mesh;
            lay_out_text(mesh, t->text(), font, static_cast<float>(t->font_size()), t->alignment(),
                         box, Color32{});
            if (mesh.vertex_count() == 0) return;
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (const UiVertex& v : mesh.vertices()) {
                x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
                y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
            }
            Caption c{o.path(), {x0, y0, x1 - x0, y1 - y0}, box};
            if (Transform* p = o.transform().parent();
                p && p->game_object().get_component<Button>())
                c.button = p->game_object().get_component<RectTransform>();
            out.push_back(c);
        });
        return out;
    }

    // `min_labels`: a scene with fewer button labels than this has lost its captions.
    void expect_tidy(const std::string& scene, int min_labels = 6) {
        int labels = 0;
        for (const Caption& c : captions(scene)) {
            SCOPED_TRACE(c.path + " \"" + scene + "\"");
            // A caption that runs out of its box overlaps its neighbours.
            EXPECT_GE(c.ink.x, c.box.x - 0.5f);
            EXPECT_LE(c.ink.x + c.ink.width, c.box.x + c.box.width + 0.5f);
            EXPECT_GE(c.ink.y, c.box.y - 0.5f);
            EXPECT_LE(c.ink.y + c.ink.height, c.box.y + c.box.height + 0.5f);
            if (!c.button) continue;
            // A button's label fills the button's rectangle, and its ink sits in its middle: a
            // little above it at most, where capitals leave the room of the descenders free.
            ++labels;
            const UiRect button = c.button->rect();
            EXPECT_NEAR(c.ink.center().x, button.center().x, 0.02f * button.width);
            EXPECT_NEAR(c.ink.center().y, button.center().y, 0.1f * button.height);
        }
        EXPECT_GE(labels, min_labels) << scene;
    }

    std::unique_ptr<Game> game;
    const Font* font = nullptr;
};

TEST_F(ShippedCaptions, MenuCaptionsSitInsideTheirBoxesAndButtonLabelsInTheirMiddle) {
    expect_tidy(std::string(names::kMenuScene));
}

TEST_F(ShippedCaptions, MissionCaptionsSitInsideTheirBoxesAndButtonLabelsInTheirMiddle) {
    expect_tidy("GameScene");
}

TEST_F(ShippedCaptions, LevelListAndLevelCaptionsSitInsideTheirBoxesAndButtonLabelsInTheirMiddle) {
    for (const char* scene : {"LevelSelect", "ModeTwoLevel", "ParkingLevel"})
        expect_tidy(scene);
}

TEST_F(ShippedCaptions, VehicleSceneCaptionsSitInsideTheirBoxesAndButtonLabelsInTheirMiddle) {
    for (const char* scene : {"Cars_Menu", "Cars_Menu_Two", "Garage", "TruckTest"})
        expect_tidy(scene);
    expect_tidy("Drive", 4);  // Finish, Continue, Retry and Menu
}

}  // namespace
}  // namespace sortie
