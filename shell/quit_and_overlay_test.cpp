// The quit prompt on the back key, and the frame-time overlay.

#include <gtest/gtest.h>

#include <cstring>

#include "shell/fps_display.h"
#include "shell/shell_test_fixture.h"

namespace sortie {
namespace {

using namespace shell_testing;

class QuitPrompt : public ShellGame {};

TEST_F(QuitPrompt, BackKeyOpensItNoClosesItYesQuits) {
    open(2);
    at("Canvas/QuitPanel").set_active(true);  // shown in the scene, hidden when it starts
    step();
    EXPECT_FALSE(shown("Canvas/QuitPanel"));
    input->press_key("escape");
    step();
    EXPECT_TRUE(shown("Canvas/QuitPanel"));
    input->release_key("escape");

    ASSERT_TRUE(ui->tap(at("Canvas/QuitPanel/No")));
    EXPECT_FALSE(shown("Canvas/QuitPanel"));
    step(10);  // held keys do not reopen it; the game goes on
    EXPECT_FALSE(shown("Canvas/QuitPanel"));
    EXPECT_FALSE(device->quit_requested());

    input->press_key("escape");
    step();
    ASSERT_TRUE(ui->tap(at("Canvas/QuitPanel/Yes")));
    EXPECT_TRUE(device->quit_requested());
}

class FrameTimeOverlay : public ShellGame {};

TEST_F(FrameTimeOverlay, SmoothedFrameTimeInTheTopLeftCornerSizedToTheScreen) {
    open();
    device->set_screen_size(1920, 1080);
    auto& fps = rt->create_object("Fps").add_component<FPSDisplay>();
    step(300, 1.0f / 60);
    const Overlay::Label* l = device->overlay().find(" ms (");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text, "16.7 ms (60 fps)");
    EXPECT_EQ(l->font_size, 21);  // 1080 x 2 / 100, truncated
    EXPECT_EQ(l->rect, (Overlay::Rect{0, 0, 1920, 21}));
    EXPECT_EQ(l->align, Overlay::Align::UpperLeft);
    EXPECT_EQ(l->colour, (Color{236, 0, 220, 1}));

    // A slow frame moves the average a tenth of the way; real time, whatever the clock says.
    rt->set_time_scale(0);
    const float before = fps.smoothed_frame_time();
    step(1, 0.1f);
    EXPECT_NEAR(fps.smoothed_frame_time(), before + (0.1f - before) * 0.1f, 1e-6);
    // The label follows the average that moved, not the one it showed for 300 frames.
    char moved[64];
    const std::size_t n = FPSDisplay::format(fps.smoothed_frame_time(), moved, sizeof moved);
    ASSERT_NE(device->overlay().find(" ms ("), nullptr);
    EXPECT_EQ(device->overlay().find(" ms (")->text, std::string(moved, n));
    EXPECT_NE(device->overlay().find(" ms (")->text, "16.7 ms (60 fps)");

    device->set_screen_size(800, 480);
    step();
    EXPECT_EQ(device->overlay().find(" ms (")->font_size, 9);
}

TEST_F(FrameTimeOverlay, FormatsMillisecondsWithOneDecimalAndWholeFramesPerSecond) {
    struct Case {
        float seconds;
        const char* text;
    };
    for (const Case c : {Case{1.0f / 60, "16.7 ms (60 fps)"}, Case{0.04f, "40.0 ms (25 fps)"},
                         Case{0.0011f, "1.1 ms (909 fps)"}}) {
        char out[64];
        const std::size_t n = FPSDisplay::format(c.seconds, out, sizeof out);
        EXPECT_EQ(std::string(out, n), c.text);
    }
}

}  // namespace
}  // namespace sortie
