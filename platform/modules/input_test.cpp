#include "platform/modules/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/test_support.h"
#include "platform/modules/finger_slots.h"

namespace sortie {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Records what the game sees of one button and one key in update() and in late_update(), so a
// test can tell that one frame shows one picture throughout.
class Probe : public Behaviour {
public:
    struct Seen {
        bool down, held, up;
        friend bool operator==(const Seen&, const Seen&) = default;
    };
    void update() override {
        Input& in = *runtime().module<Input>();
        button.push_back(
            {in.get_button_down("Jump"), in.get_button("Jump"), in.get_button_up("Jump")});
        key.push_back({in.get_key_down("escape"), in.get_key("escape"), in.get_key_up("escape")});
        if (press_in_update) in.press_button("Jump");
        press_in_update = false;
    }
    void late_update() override {
        Input& in = *runtime().module<Input>();
        late_button.push_back(
            {in.get_button_down("Jump"), in.get_button("Jump"), in.get_button_up("Jump")});
    }
    std::vector<Seen> button, key, late_button;
    bool press_in_update = false;
};

class InputTest : public ::testing::Test {
protected:
    InputTest() {
        types_.add<Probe>("Probe");
        RuntimeOptions o;
        o.types = &types_;
        rt_ = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt_);
        input_ = &rt_->add_module<Input>();
        probe_ = &rt_->create_object("Probe").add_component<Probe>();
        rt_->step(kFrame);  // the probe starts
    }
    void step() { rt_->step(kFrame); }

    TypeRegistry types_;
    std::unique_ptr<Runtime> rt_;
    Input* input_ = nullptr;
    Probe* probe_ = nullptr;
};

using Seen = Probe::Seen;

TEST_F(InputTest, WentDownAndWentUpLastExactlyOneFrame) {
    input_->press_button("Jump");
    input_->press_key("escape");
    step();
    step();
    step();
    input_->release_button("Jump");
    input_->release_key("escape");
    step();
    step();
    const std::vector<Seen> expected = {
        {false, false, false},  // the frame that started the probe
        {true, true, false},    // the frame after the press
        {false, true, false},  {false, true, false},
        {false, false, true},  // the frame after the release
        {false, false, false},
    };
    EXPECT_EQ(probe_->button, expected);
    EXPECT_EQ(probe_->key, expected);
    EXPECT_EQ(probe_->late_button, expected);
}

TEST_F(InputTest, PressAndReleaseBeforeOneStepGoDownAndUpInThatFrame) {
    input_->press_button("Jump");
    input_->release_button("Jump");
    step();
    step();
    EXPECT_EQ(probe_->button.back(), (Seen{false, false, false}));
    EXPECT_EQ(probe_->button[1], (Seen{true, false, true}));
}

TEST_F(InputTest, PressDuringAFrameCountsFromTheNextFrame) {
    probe_->press_in_update = true;
    step();
    EXPECT_EQ(probe_->button.back(), (Seen{false, false, false}));
    EXPECT_EQ(probe_->late_button.back(), (Seen{false, false, false}));
    step();
    EXPECT_EQ(probe_->button.back(), (Seen{true, true, false}));
}

// A name is read by its characters, wherever they sit: a buffer that held one button's name and
// now holds another's reads the other, and one that now names no button reads nothing.
TEST_F(InputTest, AButtonIsFoundByItsNameNotByWhereTheNameIsKept) {
    input_->press_button("Jump");
    step();
    std::string name = "Jump";
    EXPECT_TRUE(input_->get_button(name));
    name.assign("Fire1");
    EXPECT_FALSE(input_->get_button(name));
    name.assign("Jump");
    EXPECT_TRUE(input_->get_button(name));
    name.assign("Jum");
    EXPECT_FALSE(input_->get_button(name));
    char buffer[] = "Crouch";
    input_->press_button(std::string_view(buffer, 6));
    step();
    std::copy_n("Fire2 ", 6, buffer);
    EXPECT_FALSE(input_->get_button(std::string_view(buffer, 5)));
    std::copy_n("Crouch", 6, buffer);
    EXPECT_TRUE(input_->get_button(std::string_view(buffer, 6)));
    EXPECT_TRUE(input_->get_button("Jump"));
}

// As with buttons: a buffer that named one axis and now names another feeds and reads the other.
TEST_F(InputTest, AnAxisIsFoundByItsNameNotByWhereTheNameIsKept) {
    char buffer[] = "Mouse X";
    const std::string_view name(buffer, 7);
    input_->set_axis(name, 3);
    std::copy_n("Mouse Y", 7, buffer);
    input_->set_axis(name, -2);
    step();
    EXPECT_EQ(input_->get_axis("Mouse X"), 3);
    EXPECT_EQ(input_->get_axis("Mouse Y"), -2);
    EXPECT_EQ(input_->get_axis(name), -2);
    std::copy_n("Mouse X", 7, buffer);
    EXPECT_EQ(input_->get_axis(name), 3);
    std::copy_n("Mouse Z", 7, buffer);
    EXPECT_EQ(input_->get_axis(name), 0);
}

// An axis held by id is the axis of that name: fed by id, read by name and the other way round,
// non-finite values taken as 0 either way; an unknown name's id feeds and reads nothing.
TEST_F(InputTest, AnAxisIdFeedsAndReadsTheAxisOfItsName) {
    const Input::AxisId horizontal = input_->axis_id("Horizontal");
    const Input::AxisId mouse_y = input_->axis_id("Mouse Y");
    const Input::AxisId nowhere = input_->axis_id("Throttle");
    input_->set_axis(horizontal, -0.5f);
    input_->set_axis("Mouse Y", 4);
    input_->set_axis(nowhere, 9);
    step();
    EXPECT_EQ(input_->get_axis("Horizontal"), -0.5f);
    EXPECT_EQ(input_->get_axis(horizontal), -0.5f);
    EXPECT_EQ(input_->get_axis(mouse_y), 4);
    EXPECT_EQ(input_->get_axis("Vertical"), 0);
    EXPECT_EQ(input_->get_axis("Mouse X"), 0);
    EXPECT_EQ(input_->get_axis(nowhere), 0);
    input_->set_axis(horizontal, std::numeric_limits<float>::quiet_NaN());
    step();
    EXPECT_EQ(input_->get_axis(horizontal), 0);
    EXPECT_EQ(input_->get_axis(mouse_y), 0) << "a movement axis fed nothing falls back to 0";
}

TEST_F(InputTest, HeldAxesKeepTheirValueAndMouseAxesFallBackToZero) {
    input_->set_axis("Horizontal", -1);
    input_->set_axis("Mouse X", 12.5f);
    EXPECT_EQ(input_->get_axis("Horizontal"), 0);  // nothing latched before the step
    step();
    EXPECT_EQ(input_->get_axis("Horizontal"), -1);
    EXPECT_EQ(input_->get_axis("Mouse X"), 12.5f);
    step();
    EXPECT_EQ(input_->get_axis("Horizontal"), -1);
    EXPECT_EQ(input_->get_axis("Mouse X"), 0);
}

TEST_F(InputTest, UnknownNamesReadAsNothingAndAreLoggedOnce) {
    input_->press_button("Teleport");
    input_->press_key("F13");
    step();
    EXPECT_FALSE(input_->get_button("Teleport"));
    EXPECT_FALSE(input_->get_button_down("Teleport"));
    EXPECT_EQ(input_->get_axis("Sideways"), 0);
    EXPECT_EQ(input_->get_axis("Sideways"), 0);
    int teleport = 0;
    for (const auto& l : rt_->log().lines())
        teleport += l.text.find("\"Teleport\"") != std::string::npos;
    EXPECT_EQ(teleport, 1);
    EXPECT_TRUE(rt_->log().contains("Input key \"F13\" is not set up"));
    EXPECT_TRUE(rt_->log().contains("Input axis \"Sideways\" is not set up"));
    // Letters and digits are keys.
    input_->press_key("n");
    input_->press_key("7");
    step();
    EXPECT_TRUE(input_->get_key_down("n"));
    EXPECT_TRUE(input_->get_key("7"));
}

TEST_F(InputTest, TouchPhasesFollowTheFingerFrameByFrame) {
    auto only = [&] {
        EXPECT_EQ(input_->touch_count(), 1);
        return input_->touch_count() == 1 ? input_->touch(0) : Touch{};
    };
    input_->touch_begin(7, {100, 200});
    step();
    Touch t = only();
    EXPECT_EQ(t.id, 7);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.delta, Vec2(0, 0));
    EXPECT_TRUE(input_->pointer_went_down());
    EXPECT_EQ(input_->pointer_position(), Vec2(100, 200));

    input_->touch_move(7, {103, 190});
    input_->touch_move(7, {105, 190});
    step();
    t = only();
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.delta, Vec2(5, -10));  // since the last frame, not since the last feed
    EXPECT_FALSE(input_->pointer_went_down());

    step();
    EXPECT_EQ(only().phase, TouchPhase::Stationary);
    EXPECT_EQ(only().delta, Vec2(0, 0));

    input_->touch_end(7, {106, 190});
    step();
    t = only();
    EXPECT_EQ(t.phase, TouchPhase::Ended);
    EXPECT_EQ(t.delta, Vec2(1, 0));
    EXPECT_TRUE(input_->pointer_went_up());
    step();
    EXPECT_EQ(input_->touch_count(), 0);
}

TEST_F(InputTest, TapWithinOneFrameShowsBeganThenEnded) {
    input_->touch_begin(1, {10, 10});
    input_->touch_end(1, {10, 10});
    step();
    ASSERT_EQ(input_->touch_count(), 1);
    EXPECT_EQ(input_->touch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(input_->pointer_went_down());
    step();
    ASSERT_EQ(input_->touch_count(), 1);
    EXPECT_EQ(input_->touch(0).phase, TouchPhase::Ended);
    step();
    EXPECT_EQ(input_->touch_count(), 0);
}

TEST_F(InputTest, OnlyTheFirstFingerIsThePrimaryPointer) {
    input_->touch_begin(1, {10, 10});
    step();
    input_->touch_begin(2, {50, 50});
    step();
    EXPECT_EQ(input_->touch_count(), 2);
    EXPECT_FALSE(input_->pointer_went_down());
    EXPECT_EQ(input_->pointer_position(), Vec2(10, 10));
    input_->touch_cancel(1);
    input_->touch_end(2, {50, 50});
    step();
    EXPECT_EQ(input_->touch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(input_->touch(1).phase, TouchPhase::Ended);
    EXPECT_TRUE(input_->pointer_went_up());
    EXPECT_FALSE(input_->pointer_held());
    // The mouse's main button is the same pointer.
    input_->pointer_press({300, 40});
    step();
    EXPECT_TRUE(input_->pointer_went_down());
    EXPECT_TRUE(input_->pointer_held());
    step();
    EXPECT_FALSE(input_->pointer_went_down());
}

}  // namespace
}  // namespace sortie

namespace sortie {
namespace {

// Touch controls show for fingers and hide for a mouse or keys: the source is what was fed last,
// latched with the frame. Buttons fed by name say nothing of it (the touch controls feed them).
TEST_F(InputTest, SourceIsWhatTheFrontEndFedLast) {
    EXPECT_EQ(input_->source(), InputSource::None);
    struct Case {
        const char* what;
        std::function<void(Input&)> feed;
        InputSource seen;
    };
    const std::vector<Case> cases = {
        {"a finger down",
         [](Input& in) {
             in.touch_begin(1, {10, 10});
         },
         InputSource::Touch},
        {"a button by name", [](Input& in) { in.press_button("Fire1"); }, InputSource::Touch},
        {"an axis by name", [](Input& in) { in.set_axis("Horizontal", 1); }, InputSource::Touch},
        {"the mouse moved",
         [](Input& in) {
             in.pointer_move({5, 5});
         },
         InputSource::MouseAndKeys},
        {"the finger moved",
         [](Input& in) {
             in.touch_move(1, {20, 20});
         },
         InputSource::Touch},
        {"a key", [](Input& in) { in.press_key("w"); }, InputSource::MouseAndKeys},
        {"the finger up",
         [](Input& in) {
             in.touch_end(1, {20, 20});
         },
         InputSource::Touch},
        {"a click",
         [](Input& in) {
             in.pointer_press({1, 1});
         },
         InputSource::MouseAndKeys},
    };
    for (const Case& c : cases) {
        const InputSource before = input_->source();
        c.feed(*input_);
        EXPECT_EQ(input_->source(), before) << c.what << ": not before the frame";
        step();
        EXPECT_EQ(input_->source(), c.seen) << c.what;
    }
}

// A device's finger ids are any numbers; each finger down keeps its slot until it lifts, a lifted
// slot goes to the next new finger, and a finger past the last slot is ignored, not given one.
TEST(FingerSlotsTest, EachFingerKeepsItsSlotUntilItLifts) {
    FingerSlots<long, 3> fingers;
    EXPECT_EQ(fingers.slot(900, false), -1);  // a move of a finger never seen down
    EXPECT_EQ(fingers.slot(900, true), 0);
    EXPECT_EQ(fingers.slot(7, true), 1);
    EXPECT_EQ(fingers.slot(900, false), 0);
    EXPECT_EQ(fingers.slot(-3, true), 2);
    EXPECT_EQ(fingers.slot(55, true), -1);  // every slot taken
    fingers.lift(1);
    EXPECT_EQ(fingers.slot(7, false), -1);
    EXPECT_EQ(fingers.slot(55, true), 1);
    fingers.lift_all();
    EXPECT_EQ(fingers.slot(900, false), -1);
    EXPECT_EQ(fingers.slot(-3, true), 0);
}

}  // namespace
}  // namespace sortie
