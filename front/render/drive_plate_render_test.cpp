// The drive as it ships, drawn: the player's plate stands in letters on the back of the chosen
// car, where the chase camera sees it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "front/render/render_test_support.h"
#include "front/render/renderer.h"
#include "game/game.h"
#include "garage/drive_scene.h"
#include "platform/modules/device.h"
#include "platform/modules/ui.h"
#include "platform/modules/visuals.h"
#include "platform/modules/world_text.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Draws the same moment twice, once with the letters and once without, and compares the two frames
// pixel by pixel. The box the letters should fill comes from projecting their mesh through the
// camera, so position and ink are checked separately.
TEST(DrivePlate, TheSavedPlateShowsInLettersOnTheCarsBack) {
    std::string error;
    auto context = test::GlContext::create(kWidth, kHeight, error);
    ASSERT_TRUE(context) << error;
    GameOptions go;
    go.scenes_dir = SORTIE_SOURCE_DIR "/scenes";
    std::vector<SceneProblem> problems;
    auto game = Game::create(std::move(go), problems);
    ASSERT_TRUE(game);
    Runtime& rt = game->runtime();
    rt.log().to_stderr(false);
    rt.module<UiModule>()->set_screen(UiScreen{kWidth, kHeight, 0});
    if (Device* d = rt.module<Device>()) d->set_screen_size(kWidth, kHeight);
    auto renderer = Renderer::create(game->scenes().assets(), error);
    ASSERT_TRUE(renderer) << error;

    // The choices go into the store before the scene loads, so they are already there when its
    // objects start.
    rt.store().set_int(keys::Vehicle, 1);
    rt.store().set_int(keys::NumberIsChanged, 1);
    rt.store().set_string(keys::CarNumberPlateText, "ROAD 7");
    ASSERT_TRUE(rt.load_scene("Drive"));
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            rt.step(1.0f / 60);
    };
    frames(2);
    DriveScene& drive = *DriveScene::instance.of(rt);
    // Waits at most 1200 steps of 1/60 s, 20 seconds of game time, and stops as soon as the
    // opening ends; the assert below catches a timeout.
    for (int i = 0; i < 20 * 60 && drive.phase() == DriveScene::Phase::Opening; ++i)
        frames(1);
    ASSERT_EQ(drive.phase(), DriveScene::Phase::Driving);
    frames(30);  // the chase camera settles behind the car

    GameObject* plate = rt.find("Car" + std::to_string(drive.model()) + "/BackPlateText");
    ASSERT_TRUE(plate);
    WorldText& letters = *plate->get_component<WorldText>();
    ASSERT_EQ(letters.text(), "ROAD 7");
    const Camera* eye = rt.module<Visuals>()->main_camera();
    ASSERT_TRUE(eye);

    // The glyph quads on the screen, through the plate's transform and the camera.
    Vec2 lo(1e9f), hi(-1e9f);
    // The bounds start inside out, so the first vertex sets both. With no vertices the width stays
    // hugely negative and the size check below fails.
    for (const UiVertex& v : letters.mesh().vertices()) {
        const Vec3 world =
            Vec3(plate->transform().local_to_world() * Vec4(v.position.x, v.position.y, 0, 1));
        auto p = eye->world_to_screen(world, kWidth, kHeight);
        ASSERT_TRUE(p) << "the plate is out of the chase camera's view";
        lo = glm::min(lo, *p);
        hi = glm::max(hi, *p);
    }
    ASSERT_GT(hi.x - lo.x, 20) << "the plate is too small on the screen to read";

    renderer->draw(rt, kWidth, kHeight);
    const test::Frame with = test::read_frame(*renderer, kWidth, kHeight);
    test::dump_if_asked(with, "DrivePlate");
    // No step runs between the two draws, so nothing else in the scene moves and a difference can
    // be put down to the letters.
    letters.set_enabled(false);
    renderer->draw(rt, kWidth, kHeight);
    const test::Frame without = test::read_frame(*renderer, kWidth, kHeight);

    // The letters' ink: pixels within their box that the letters darken, and none outside it.
    int ink = 0, stray = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const test::Rgba a = with.at(x, y), b = without.at(x, y);
            // Compares channel sums: 300 against 361 counts as darker, 300 against 360 does not.
            const bool darker = a.r + a.g + a.b + 60 < b.r + b.g + b.b;
            // One pixel of slack on each side takes in glyph edges that fall between pixels.
            const bool inside = x >= lo.x - 1 && x <= hi.x + 1 && y >= lo.y - 1 && y <= hi.y + 1;
            (inside ? ink : stray) += darker ? 1 : 0;
        }
    EXPECT_GT(ink, 40);
    // A single darkened pixel outside the box fails the test.
    EXPECT_EQ(stray, 0);
}

}  // namespace
}  // namespace sortie
