// The player's mouse, keys and fingers as the game reads them. Events are made up here as SDL
// would deliver them; no window is needed.

#include "front/desktop/input_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/test_support.h"
#include "platform/modules/input.h"

namespace sortie {
namespace {

// The key travels as its keycode in sym while the scancode stays 0, so these events suit handling
// that goes by keycode. A repeat is a press with SDL's repeat flag set.
SDL_Event key_event(SDL_Keycode k, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = k;
    return e;
}

// x and y are window points from the top left, not pixels. The zeroed `which` differs from
// SDL_TOUCH_MOUSEID, so this is a real mouse and not one SDL made from a finger.
SDL_Event button_event(Uint8 button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event motion_event(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

// Joins a real Runtime and its Input module to the map under test. Events fed between two calls of
// step() belong to the same frame, and a test reads input_ after the step.
class InputMapTest : public ::testing::Test {
protected:
    InputMapTest() {
        RuntimeOptions o;
        o.types = &types_;
        rt_ = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt_);
        input_ = &rt_->add_module<Input>();
        // A window of 200 x 100 points drawn at 400 x 200 pixels (a high-density screen).
        map_.set_size(200, 100, 400, 200);
    }
    void feed(const SDL_Event& e) { map_.handle(e, *rt_); }
    void keys(std::initializer_list<SDL_Keycode> down) {
        for (SDL_Keycode k : down)
            feed(key_event(k, true));
    }
    // before_frame goes first so that the mouse movement gathered from the events is in the input
    // when the frame runs, not a frame late.
    void step() {
        map_.before_frame(*rt_);
        rt_->step(1.0f / 60);
    }
    float axis(const char* name) const { return input_->get_axis(name); }

    // Declared before rt_, which is given its address: members are destroyed in reverse, so the
    // registry outlives the runtime.
    TypeRegistry types_;
    std::unique_ptr<Runtime> rt_;
    Input* input_ = nullptr;
    InputMap map_;
};

TEST_F(InputMapTest, MovementKeysWalkAlongTheTwoAxes) {
    struct Case {
        std::vector<SDL_Keycode> held;
        float horizontal, vertical;
    };
    const Case cases[] = {
        {{SDLK_w}, 0, 1},          {{SDLK_s}, 0, -1},    {{SDLK_a}, -1, 0},
        {{SDLK_d}, 1, 0},          {{SDLK_UP}, 0, 1},    {{SDLK_DOWN}, 0, -1},
        {{SDLK_LEFT}, -1, 0},      {{SDLK_RIGHT}, 1, 0}, {{SDLK_w, SDLK_d}, 1, 1},
        {{SDLK_w, SDLK_s}, 0, 0},   // opposite keys cancel out
        {{SDLK_w, SDLK_UP}, 0, 1},  // two keys for one way are not twice as fast
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys held: " << c.held.size() << " first "
                                        << SDL_GetKeyName(c.held.front()));
        for (SDL_Keycode k : c.held)
            feed(key_event(k, true));
        step();
        EXPECT_EQ(axis("Horizontal"), c.horizontal);
        EXPECT_EQ(axis("Vertical"), c.vertical);
        // One map serves all the cases, so a direction left set here would spoil the next one's
        // result.
        for (SDL_Keycode k : c.held)
            feed(key_event(k, false));
        step();
        EXPECT_EQ(axis("Horizontal"), 0);
        EXPECT_EQ(axis("Vertical"), 0);
    }
}

TEST_F(InputMapTest, KeysPressTheGamesButtonsAndEscapeIsTheBackKey) {
    struct Case {
        SDL_Keycode key;
        const char* button;  // nullptr: a key only
        const char* key_name;
    };
    // Space has two rows because one key drives two buttons. A nullptr key name is not checked,
    // and both back keys report "escape".
    const Case cases[] = {
        {SDLK_SPACE, "Jump", "space"},    {SDLK_SPACE, "Handbrake", "space"},
        {SDLK_c, "Crouch", "c"},          {SDLK_LCTRL, "Crouch", nullptr},
        {SDLK_ESCAPE, nullptr, "escape"}, {SDLK_AC_BACK, nullptr, "escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        feed(key_event(c.key, true));
        step();
        if (c.button) {
            EXPECT_TRUE(input_->get_button_down(c.button));
        }
        if (c.key_name) {
            EXPECT_TRUE(input_->get_key_down(c.key_name));
        }
        feed(key_event(c.key, false));
        step();
        if (c.button) {
            EXPECT_TRUE(input_->get_button_up(c.button));
        }
        if (c.key_name) {
            EXPECT_TRUE(input_->get_key_up(c.key_name));
        }
    }
}

TEST_F(InputMapTest, CrouchIsHeldWhileEitherOfItsKeysIs) {
    keys({SDLK_c, SDLK_LCTRL});
    step();
    // Letting go of C leaves Left Ctrl's hold on the shared button, so there must be no up edge
    // until the second release.
    feed(key_event(SDLK_c, false));
    step();
    EXPECT_TRUE(input_->get_button("Crouch"));
    EXPECT_FALSE(input_->get_button_up("Crouch"));
    feed(key_event(SDLK_LCTRL, false));
    step();
    EXPECT_TRUE(input_->get_button_up("Crouch"));
    EXPECT_FALSE(input_->get_button("Crouch"));
}

// A held key repeats while it is down; a repeat is no second press, and one that arrives late,
// after the release, must not start the player walking again.
TEST_F(InputMapTest, KeyRepeatsAreNoPresses) {
    feed(key_event(SDLK_SPACE, true));
    // Uses up the press edge, so a Jump down seen after the repeat could only come from the
    // repeat.
    step();
    feed(key_event(SDLK_SPACE, true, true));
    step();
    EXPECT_FALSE(input_->get_button_down("Jump"));
    EXPECT_TRUE(input_->get_button("Jump"));
    // All three arrive in one frame. If the late repeat counted as a press, W would be held with
    // no release to follow and Vertical would read 1.
    feed(key_event(SDLK_w, true));
    feed(key_event(SDLK_w, false));
    feed(key_event(SDLK_w, true, true));
    step();
    EXPECT_EQ(axis("Vertical"), 0);
}

TEST_F(InputMapTest, MouseMovementLooksAndFallsBackToZero) {
    // x sums to 30 + 20 = 50 pixels, 5 on the axis at 0.1 a pixel; y sums to -40 and is turned
    // round to 4.
    feed(motion_event(10, 10, 30, 0));
    feed(motion_event(20, 5, 20, -40));  // two events in one frame add up
    step();
    EXPECT_FLOAT_EQ(axis("Mouse X"), 50 * InputMap::kMouseAxisPerPixel);
    // The mouse moved up (SDL's y shrank): the look axis is positive, as the game reads it.
    EXPECT_FLOAT_EQ(axis("Mouse Y"), 40 * InputMap::kMouseAxisPerPixel);
    // No motion came since the last frame; movement that stayed would keep the view turning.
    step();
    EXPECT_EQ(axis("Mouse X"), 0);
    EXPECT_EQ(axis("Mouse Y"), 0);
}

TEST_F(InputMapTest, ButtonsFireAndRunAndThePointerIsInScreenPixelsFromTheBottom) {
    feed(button_event(SDL_BUTTON_LEFT, true, 50, 20));
    feed(button_event(SDL_BUTTON_RIGHT, true, 50, 20));
    step();
    EXPECT_TRUE(input_->get_button_down("Fire1"));
    EXPECT_TRUE(input_->get_button_down("Fire2"));
    EXPECT_TRUE(input_->pointer_went_down());
    // 50, 20 of 200 x 100 points from the top left is 100, 160 of 400 x 200 pixels from the
    // bottom left.
    EXPECT_EQ(input_->pointer_position(), (Vec2{100, 160}));
    feed(button_event(SDL_BUTTON_LEFT, false, 50, 20));
    feed(button_event(SDL_BUTTON_RIGHT, false, 50, 20));
    step();
    EXPECT_TRUE(input_->get_button_up("Fire1"));
    EXPECT_TRUE(input_->get_button_up("Fire2"));
    EXPECT_TRUE(input_->pointer_went_up());
}

TEST_F(InputMapTest, ALockedPointerStaysAtTheCentreAndOnlyLooks) {
    map_.set_pointer_locked(true);
    // Unlocked, a pointer at 5, 5 would be at pixel 10, 190. Locked, it reads as the centre, half
    // of 400 x 200, while xrel still looks.
    feed(motion_event(5, 5, 12, 0));
    feed(button_event(SDL_BUTTON_LEFT, true, 5, 5));
    step();
    EXPECT_EQ(input_->pointer_position(), (Vec2{200, 100}));
    EXPECT_FLOAT_EQ(axis("Mouse X"), 12 * InputMap::kMouseAxisPerPixel);
}

TEST_F(InputMapTest, LettingGoOfEverythingReleasesKeysButtonsAndFingers) {
    keys({SDLK_w, SDLK_d, SDLK_SPACE, SDLK_c});
    feed(button_event(SDL_BUTTON_LEFT, true, 50, 50));
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.5f;
    feed(finger);
    step();
    map_.release_all(*rt_);
    step();
    EXPECT_EQ(axis("Horizontal"), 0);
    EXPECT_EQ(axis("Vertical"), 0);
    for (const char* b : {"Jump", "Crouch", "Fire1"})
        EXPECT_FALSE(input_->get_button(b)) << b;
    EXPECT_FALSE(input_->pointer_held());
    // The finger is still reported for a frame, as Canceled rather than Ended, so it can be told
    // from a finished tap.
    ASSERT_EQ(input_->touch_count(), 1);
    EXPECT_EQ(input_->touch(0).phase, TouchPhase::Canceled);
    // A key let go of after the focus came back changes nothing it should not.
    feed(key_event(SDLK_w, false));
    // Forward left set, or set again by the stray W release, would cancel S out to 0.
    feed(key_event(SDLK_s, true));
    step();
    EXPECT_EQ(axis("Vertical"), -1);
}

TEST_F(InputMapTest, FingersAreTouchesAtTheirPixel) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 123456789012LL;  // SDL's ids are large; the game's are small
    // SDL gives fingers as fractions from the top left: 0.25 of 400 is x 100, and 0.75 down leaves
    // 0.25 of 200, y 50 from the bottom.
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.75f;
    feed(e);
    step();
    ASSERT_EQ(input_->touch_count(), 1);
    EXPECT_EQ(input_->touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input_->touch(0).position, (Vec2{100, 50}));
    e.type = SDL_FINGERMOTION;
    // The id is unchanged, so the same touch moves from x 100 to 200.
    e.tfinger.x = 0.5f;
    feed(e);
    step();
    ASSERT_EQ(input_->touch_count(), 1);
    EXPECT_EQ(input_->touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input_->touch(0).delta, (Vec2{100, 0}));
    e.type = SDL_FINGERUP;
    feed(e);
    step();
    ASSERT_EQ(input_->touch_count(), 1);
    EXPECT_EQ(input_->touch(0).phase, TouchPhase::Ended);
    // Ended lasts one frame, then the touch is gone.
    step();
    EXPECT_EQ(input_->touch_count(), 0);
}

}  // namespace
}  // namespace sortie
