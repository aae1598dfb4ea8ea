// The touch controls in mission 0 as a phone player uses them: fingers fed to the input module
// the way a front end feeds them, reaching the controls through the real HUD's hit test.

#include <gtest/gtest.h>

#include <cmath>

#include "game/game.h"
#include "game/shipped_game.h"
#include "kits/touch/touch_controls.h"
#include "kits/weapons/weapon_kit.h"
#include "platform/modules/input.h"
#include "platform/modules/ui.h"

namespace sortie {
namespace {

// Each test gets a fresh game with the mission scene loaded over its environment scene, the
// instruction panel dismissed and the pad still hidden. A test calls show_pad before it looks up
// or presses a control on the pad.
class TouchControlsInMission : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::shipped_game();
        ASSERT_TRUE(game);
        rt = &game->runtime();
        in = rt->module<Input>();
        ui = rt->module<UiModule>();
        ASSERT_TRUE(game->boot());
        // Stored before either scene loads, so mission 0 is already the selected one while they
        // load.
        rt->store().set_int("SelectedLevel", 0);
        ASSERT_TRUE(rt->load_scene("Industrail"));
        // Additive keeps the environment scene loaded before it; a plain load here would replace
        // it.
        ASSERT_TRUE(rt->load_scene("GameScene", LoadMode::Additive));
        GameObject* ok = nullptr;
        // Steps one frame at a time, for at most 300 frames (five seconds), and looks the button
        // up again after each, since it may not exist or be shown at first. Running out of frames
        // fails the assertion after the loop.
        for (int i = 0; i < 300 && !(ok && ok->active_in_hierarchy()); ++i) {
            frames(1);
            ok = rt->find("Canvas/InstructionPenal/OK");
        }
        ASSERT_TRUE(ok && ok->active_in_hierarchy());
        ui->tap(*ok);
        frames(1);
        // Hidden until a finger plays, so found below its shown parent.
        if (GameObject* touch = rt->find("Canvas/Controls/Touch"))
            if (Transform* t = touch->transform().find("Pad")) pad = &t->game_object();
        player = rt->find("PlayerRoot/Player");
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests use pad
        // and player without null checks.
        ASSERT_TRUE(pad && player);
    }

    // Each frame is a fixed 1/60 s whatever the machine's speed, so frames(60) is one second of
    // game time.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt->step(1.0f / 60);
    }

    // The centre of a control, in screen pixels.
    Vec2 centre_of(const char* path) {
        GameObject* o = rt->find(path);
        EXPECT_TRUE(o) << path;
        // A missing control fails the test through the EXPECT above, and the fallback point avoids
        // reading through a null pointer.
        return o ? o->get_component<RectTransform>()->screen_rect().center() : Vec2{0, 0};
    }

    // A finger as a front end reports it, and the UI tap its landing makes.
    void finger_down(int id, Vec2 at) {
        // The two calls do different work: the input module tracks the finger until touch_end,
        // while the UI tap happens once, on landing. Where no control takes the tap, tap_target
        // gives null and only the tracked touch remains.
        in->touch_begin(id, at);
        if (GameObject* taker = ui->tap_target(at)) ui->tap(*taker);
    }

    // Shows the pad the way a phone does: a finger somewhere harmless first.
    void show_pad() {
        // Finger 9 is an id no test uses for its own fingers, and it is lifted before the check,
        // so the pad must stay shown with no finger down.
        finger_down(9, {960, 700});
        frames(1);
        in->touch_end(9, {960, 700});
        frames(2);
        ASSERT_TRUE(pad->active_in_hierarchy());
    }

    std::unique_ptr<Game> game;
    Runtime* rt = nullptr;
    Input* in = nullptr;
    UiModule* ui = nullptr;
    GameObject* pad = nullptr;
    GameObject* player = nullptr;
};

TEST_F(TouchControlsInMission, ShowForFingersAndHideForTheMouseOrKeys) {
    EXPECT_FALSE(pad->active_in_hierarchy()) << "a desktop starts with mouse and keys";
    show_pad();
    in->pointer_move({100, 100});
    frames(2);
    EXPECT_FALSE(pad->active_in_hierarchy()) << "the mouse moved";
    // The pad is brought back so that the key press is judged on its own, not on what the mouse
    // already hid.
    show_pad();
    in->press_key("w");
    frames(2);
    EXPECT_FALSE(pad->active_in_hierarchy()) << "a key was pressed";
}

TEST_F(TouchControlsInMission, StickWalksWithItsOffsetOverTheRadius) {
    show_pad();
    const Vec2 c = centre_of("Canvas/Controls/Touch/Pad/Stick");
    struct Case {
        Vec2 offset;
        Vec2 axes;
    };
    const float r = 110;  // the stick's radius on this 1080-line screen
    // Each axis of a diagonal push of length 1: 0.7071 squared is 0.5, and the two halves add up
    // to 1.
    const float d = std::sqrt(0.5f);
    // Half a radius up, 55 of 110 pixels, gives 0.5. The diagonal case drags about 311 pixels,
    // well past the radius, and must keep its direction while its length is cut to 1.
    for (const Case& k : {Case{{r, 0}, {1, 0}}, Case{{0, r / 2}, {0, 0.5f}},
                          Case{{-2 * r, 2 * r}, {-d, d}}, Case{{0, -r}, {0, -1}}}) {
        finger_down(1, c);
        frames(1);
        in->touch_move(1, c + k.offset);
        frames(2);
        EXPECT_NEAR(in->get_axis("Horizontal"), k.axes.x, 1e-4) << k.offset.x << ", " << k.offset.y;
        EXPECT_NEAR(in->get_axis("Vertical"), k.axes.y, 1e-4) << k.offset.x << ", " << k.offset.y;
        in->touch_end(1, c + k.offset);
        frames(2);
        // Compared exactly, unlike the pushed axes: two frames after the lift nothing of the push
        // may remain.
        EXPECT_EQ(in->get_axis("Horizontal"), 0) << "let go";
        EXPECT_EQ(in->get_axis("Vertical"), 0) << "let go";
    }
    // The last case let go a full radius below the centre, so a knob at zero has really come back.
    const Vec2 knob = rt->find("Canvas/Controls/Touch/Pad/Stick/Knob")
                          ->get_component<RectTransform>()
                          ->anchored_position();
    EXPECT_EQ(knob, Vec2(0, 0)) << "the knob springs back";
}

TEST_F(TouchControlsInMission, StickForwardMovesThePlayer) {
    show_pad();
    const Vec3 start = player->transform().position();
    const Vec2 c = centre_of("Canvas/Controls/Touch/Pad/Stick");
    finger_down(1, c);
    frames(1);
    // One full radius upward, which is forward at full strength.
    in->touch_move(1, c + Vec2{0, 110});
    frames(60);
    const Vec3 moved = player->transform().position();
    EXPECT_GT(glm::length(moved - start), 1.0f) << "a second of walking";
    in->touch_end(1, c + Vec2{0, 110});
    frames(2);
    // Taken two frames after the lift, so the movement of those frames is not counted; over the
    // next half second the player may drift less than 0.05.
    const Vec3 stopped = player->transform().position();
    frames(30);
    EXPECT_LT(glm::length(player->transform().position() - stopped), 0.05f) << "let go, it stops";
}

TEST_F(TouchControlsInMission, DragOnTheRightTurnsTheViewButAButtonDoesNot) {
    show_pad();
    auto* look = player->get_component<LookScript>();
    ASSERT_TRUE(look);
    const float yaw = look->yaw();
    finger_down(2, {1500, 700});
    frames(1);
    in->touch_move(2, {1600, 700});
    frames(2);
    EXPECT_NE(look->yaw(), yaw) << "dragged right";
    in->touch_end(2, {1600, 700});
    frames(2);

    // Read again because the first drag has already turned the view.
    const float before = look->yaw();
    const Vec2 fire = centre_of("Canvas/Controls/Touch/Pad/Fire");
    finger_down(3, fire);
    frames(1);
    in->touch_move(3, fire + Vec2{60, 0});
    frames(2);
    // Exact equality, since no part of the 60-pixel slide may leak into the view.
    EXPECT_EQ(look->yaw(), before) << "the fire button took the finger";
    in->touch_end(3, fire + Vec2{60, 0});
    frames(2);
}

TEST_F(TouchControlsInMission, ButtonsHoldTheirInputButtonsWithTheStickHeldToo) {
    show_pad();
    const Vec2 stick = centre_of("Canvas/Controls/Touch/Pad/Stick");
    finger_down(1, stick);
    frames(1);
    // Finger 1 stays at full right for the whole loop while finger 2 visits the buttons, so each
    // pass has two fingers down at once.
    in->touch_move(1, stick + Vec2{110, 0});
    struct Case {
        const char* control;
        const char* button;
    };
    for (const Case& k : {Case{"Fire", "Fire1"}, Case{"Jump", "Jump"}, Case{"Crouch", "Crouch"},
                          Case{"Run", "Fire2"}}) {
        const Vec2 at = centre_of((std::string("Canvas/Controls/Touch/Pad/") + k.control).c_str());
        // Only the input module hears of this finger, with no UI tap, so the button must be held
        // by the touch itself.
        in->touch_begin(2, at);
        frames(2);
        EXPECT_TRUE(in->get_button(k.button)) << k.control;
        EXPECT_NEAR(in->get_axis("Horizontal"), 1, 1e-4) << "the stick's finger still walks";
        in->touch_end(2, at);
        frames(2);
        EXPECT_FALSE(in->get_button(k.button)) << k.control << " let go";
    }
    in->touch_end(1, stick + Vec2{110, 0});
    frames(2);
}

TEST_F(TouchControlsInMission, PauseButtonOverTheLookAreaTakesItsTap) {
    show_pad();
    const Vec2 pause = centre_of("Canvas/Controls/PauseBtn");
    // The UI tap inside finger_down is made on landing, so the panel is checked while the finger
    // is still down.
    finger_down(4, pause);
    frames(2);
    EXPECT_TRUE(rt->find("Canvas/PausePenal")->active_in_hierarchy());
    in->touch_end(4, pause);
    frames(2);
}

// Neither finger is ever lifted here, so the release can't come from a touch_end.
TEST_F(TouchControlsInMission, HidingThePadLetsGoOfWhatItHeld) {
    show_pad();
    const Vec2 stick = centre_of("Canvas/Controls/Touch/Pad/Stick");
    const Vec2 fire = centre_of("Canvas/Controls/Touch/Pad/Fire");
    finger_down(1, stick);
    in->touch_begin(2, fire);
    frames(1);
    in->touch_move(1, stick + Vec2{0, 110});
    frames(2);
    // Proves the button was held; otherwise the check that it was let go could pass without
    // testing anything.
    ASSERT_TRUE(in->get_button("Fire1"));
    in->press_key("w");  // a keyboard takes over mid-press
    frames(3);
    EXPECT_FALSE(pad->active_in_hierarchy());
    EXPECT_FALSE(in->get_button("Fire1"));
    EXPECT_EQ(in->get_axis("Vertical"), 0);
}

}  // namespace
}  // namespace sortie
