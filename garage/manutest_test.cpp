// The truck test menu and the changing menu background in a small scene built from scene data.

#include <string>
#include <vector>

#include "garage/garage_test_fixture.h"
#include "garage/manutest.h"

namespace sortie::garage_testing {
namespace {

// Fixture for the truck menu scene: presses go to the "Menu" object, and the truck and background
// helpers report what is shown as a list in the order 1, 2, 3.
class TruckMenu : public GarageGame {
protected:
    // The background test reads its count again after restart(), so this fixture asks for the save
    // to be kept.
    bool keeps_save() const override { return true; }
    void press(std::string_view op, const Arg& arg = {}) { GarageGame::press("Menu", op, arg); }
    std::vector<bool> trucks() {
        return {shown("Trucks/Truck1"), shown("Trucks/Truck2"), shown("Trucks/Truck3")};
    }
    std::vector<bool> backgrounds() {
        return {shown("Background/BG1"), shown("Background/BG2"), shown("Background/BG3")};
    }
    // Switching the object off and on counts as a new showing without opening the scene again.
    void show_background_again() {
        at("Background").set_active(false);
        at("Background").set_active(true);
    }
};

TEST_F(TruckMenu, EveryVisitStartsFromTruckOneAndThePressesTurnThroughTheThree) {
    // Starts from a saved 2, so the 0 expected below must have been written by the menu and cannot
    // be just an unset key.
    save().set_int(keys::Vehicle, 2);
    open("TruckMenu");
    EXPECT_EQ(save().get_int(keys::Vehicle), 0);
    EXPECT_EQ(trucks(), (std::vector<bool>{true, false, false}));
    struct Press {
        int vehicle;
        std::vector<bool> shown;
    };
    // The saved vehicle and the trucks on show after each press; the third press wraps round to
    // truck 1.
    const Press presses[] = {
        {1, {false, true, false}}, {2, {false, false, true}}, {0, {true, false, false}}};
    for (const Press& p : presses) {
        press("nextTruck");
        EXPECT_EQ(save().get_int(keys::Vehicle), p.vehicle);
        EXPECT_EQ(trucks(), p.shown);
    }
    // Moves on to truck 2 first, so that reopening the menu has a choice to reset.
    press("nextTruck");
    open("TruckMenu");  // the earlier choice is not restored
    EXPECT_EQ(save().get_int(keys::Vehicle), 0);
    EXPECT_EQ(component<ManuTest>("Menu").truck(), 0);
}

TEST_F(TruckMenu, ALevelButtonStoresItsLevelAndLoadsTheLevelSceneAtOnce) {
    open("TruckMenu");
    press("Play");
    EXPECT_FALSE(shown("Canvas/Main"));
    EXPECT_TRUE(shown("Canvas/Levels"));
    press("SelectLevel", Arg::of(7));
    EXPECT_EQ(save().get_int(keys::Level), 7);
    EXPECT_TRUE(shown("Canvas/Loading"));
    EXPECT_FALSE(shown("Canvas/Levels"));
    // Panels and the saved level are checked straight after the press, the loaded scene only after
    // a step.
    step();
    EXPECT_EQ(scenes(), std::vector<std::string>{"Level"});
}

TEST_F(TruckMenu, TheBackgroundsComeInTurnAtEachShowingAcrossVisitsAndGames) {
    open("TruckMenu");
    EXPECT_EQ(backgrounds(), (std::vector<bool>{true, false, false}));
    show_background_again();
    EXPECT_EQ(backgrounds(), (std::vector<bool>{false, true, false}));
    open("TruckMenu");
    EXPECT_EQ(backgrounds(), (std::vector<bool>{false, false, true}));
    restart();
    open("TruckMenu");
    EXPECT_EQ(backgrounds(), (std::vector<bool>{true, false, false}));
    // The key holds the index of the next background: the four showings so far gave 1, 2, 3 and 1,
    // so the next is index 1, BG2.
    EXPECT_EQ(save().get_int(keys::MainBg), 1);
    show_background_again();
    EXPECT_EQ(count_logged("MainBg : 2"), 1);
}

TEST_F(TruckMenu, ABackgroundCountOutsideTheThreeSwitchesNothingAndIsLoggedAsItIs) {
    // Only 0, 1 and 2 pick a background, so 5 matches none and must be left as it is.
    save().set_int(keys::MainBg, 5);
    open("TruckMenu");
    EXPECT_EQ(backgrounds(), (std::vector<bool>{true, true, true}));  // as the scene has them
    EXPECT_EQ(save().get_int(keys::MainBg), 5);
    EXPECT_EQ(count_logged("MainBg : 5"), 1);
}

// A background the scene lost stops the switch where it is met: the one to show is shown first,
// and "MainBg" stays for the next showing.
TEST_F(TruckMenu, ALostBackgroundStopsTheSwitchAfterTheOneShownAndKeepsTheCount) {
    struct Case {
        int count;
        const char* lost;
        std::vector<bool> left;  // BG1, BG2, BG3 of those still there
    };
    // Each case loses a background other than the one due. With count 1 and BG1 gone, BG2 still
    // comes on and BG3 stays off, which reads as {true, false}.
    const Case cases[] = {
        {0, "BG3", {true, false}}, {1, "BG1", {true, false}}, {2, "BG2", {false, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("MainBg ") + std::to_string(c.count) + " without " + c.lost);
        // Sets up afresh for each case, since the case before destroyed one of the scene's
        // backgrounds.
        SetUp();
        open("TruckMenu");
        rt->destroy(at(std::string("Background/") + c.lost));
        step();
        // With all the remaining backgrounds off, a true in the result can only come from the
        // showing under test.
        for (const char* bg : {"BG1", "BG2", "BG3"})
            if (std::string(bg) != c.lost) at(std::string("Background/") + bg).set_active(false);
        save().set_int(keys::MainBg, c.count);
        // Opening the menu has its own showing, which may log a line, so the test compares against
        // the count taken here instead of zero.
        const int lines = count_logged("MainBg : ");
        show_background_again();
        std::vector<bool> left;
        for (const char* bg : {"BG1", "BG2", "BG3"})
            if (std::string(bg) != c.lost) left.push_back(shown(std::string("Background/") + bg));
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(save().get_int(keys::MainBg), c.count);
        EXPECT_EQ(count_logged("MainBg : "), lines);
    }
}

}  // namespace
}  // namespace sortie::garage_testing
