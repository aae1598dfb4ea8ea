// The two vehicle menu controllers in menu scenes built from scene data: the carousel, buying
// and choosing a car, the modes and level lists, the loading bar to the drive scene, the rate-us
// prompt, and every point where the two classes differ, as tables of cases.

#include <string>
#include <vector>

#include "garage/garage_test_fixture.h"
#include "garage/main_menu_controller.h"
#include "garage/main_ui_controller.h"

namespace sortie::garage_testing {
namespace {

// The two names do three jobs here: they pick the scene, select rows in the case tables and label
// failures.
constexpr const char* kFirst = "MainMenuController";
constexpr const char* kSecond = "MainUiController";
const std::vector<std::string> kVariants = {kFirst, kSecond};

// A name other than kFirst falls through to the second scene, so a third variant would need a
// branch here as well as an entry in kVariants.
std::string scene_of(const std::string& variant) {
    return variant == kFirst ? "CarMenu" : "CarMenuTwo";
}

// Drives either controller through the same calls, so one test body can run over both variants.
// The object is named "Menu" in both scenes and is reached through VehicleMenu; what differs is
// which scene is open.
class VehicleMenus : public GarageGame {
protected:
    std::string variant = kFirst;

    // Opens the variant's scene without resetting anything else. Several tests call it repeatedly
    // to act out later visits, relying on saved values and class-wide flags carrying over from one
    // opening to the next.
    void open_menu(const std::string& v) {
        variant = v;
        open(scene_of(v));
    }
    void press(std::string_view op, const Arg& arg = {}) { GarageGame::press("Menu", op, arg); }
    VehicleMenu& menu() { return component<VehicleMenu>("Menu"); }

    // Car `car` (1 to 3) on show: its model and handling picture alone, and the locks it shows.
    void expect_car(int car, bool lock2, bool lock3) {
        // The trace takes the variant from the last open_menu, so a failure inside this shared
        // check still says which controller and car it concerns.
        SCOPED_TRACE(variant + ", car " + std::to_string(car));
        EXPECT_EQ(menu().counter(), car);
        // Cars are numbered from 1 and scene objects from 0. With car 3 on show, k == 2 must be
        // visible, that is Cars/Car2 and Handling2, while indexes 0 and 1 must be hidden.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(shown("Cars/Car" + std::to_string(k)), k == car - 1) << "model " << k;
            EXPECT_EQ(shown("Canvas/CarSelection/Handling" + std::to_string(k)), k == car - 1)
                << "handling picture " << k;
        }
        // A lock and its buy button go together, so one flag covers both. At most one pair is
        // expected at a time, that of the car on show; car 1 expects neither.
        EXPECT_EQ(shown("Canvas/CarSelection/Lock2"), lock2);
        EXPECT_EQ(shown("Canvas/CarSelection/Buy2"), lock2);
        EXPECT_EQ(shown("Canvas/CarSelection/Lock3"), lock3);
        EXPECT_EQ(shown("Canvas/CarSelection/Buy3"), lock3);
    }
    // The car on show after one press of Next or Back.
    void turn(const char* op) { press(op); }
};

// ---- the carousel ----------------------------------------------------------------------------

TEST_F(VehicleMenus, TheCarouselWrapsBothWaysAndShowsTheLocksOfTheCarOnShow) {
    for (const std::string& v : kVariants) {
        // The test framework has already run SetUp once before the body. Running it again gives
        // each round a fresh start, so the second variant doesn't inherit what the first one left
        // behind.
        SetUp();
        open_menu(v);
        // The first variant shows no car at creation; the second car 1, restored.
        if (v == kFirst) {
            EXPECT_EQ(menu().counter(), 0);
            turn("BackClick");  // the first Back after creation gives car 3
            expect_car(3, false, true);
            turn("NextClick");
            expect_car(1, false, false);
        } else {
            EXPECT_EQ(menu().counter(), 1);  // restored; its handling picture is not touched
            turn("BackClick");               // below car 1 is car 3
            expect_car(3, false, true);
            turn("NextClick");  // above car 3 is car 1
            expect_car(1, false, false);
        }
        // Both branches end on car 1, so the rest is common to the two variants: forward 2, 3, 1
        // covers the upper wrap, then back 3, 2 covers the lower one.
        turn("NextClick");
        expect_car(2, true, false);
        turn("NextClick");
        expect_car(3, false, true);
        turn("NextClick");
        expect_car(1, false, false);
        turn("BackClick");
        expect_car(3, false, true);
        turn("BackClick");
        expect_car(2, true, false);
    }
}

// Buying one car must not unlock the other, so each round owns exactly one of the two and checks
// both, arriving at each from below and from above.
TEST_F(VehicleMenus, ABoughtCarNeverShowsItsLockWhicheverWayTheCarouselComes) {
    for (const std::string& v : kVariants) {
        for (std::string_view bought : {keys::Car2, keys::Car3}) {
            SetUp();
            save().set_int(bought, 1);
            open_menu(v);
            // The lock is expected for whichever car was not bought: with Car2 in the save, lock2
            // is false and lock3 is true.
            const bool lock2 = bought != keys::Car2, lock3 = bought != keys::Car3;
            // Forward onto car 2 and car 3, then back onto each.
            turn("NextClick");
            // The first variant starts at 0, so its first Next reaches car 1 and a second is
            // needed. The second variant starts on the restored car 1 and is already at car 2.
            if (menu().counter() == 1) turn("NextClick");
            expect_car(2, lock2, false);
            turn("NextClick");
            expect_car(3, false, lock3);
            turn("BackClick");
            expect_car(2, lock2, false);
            // From car 2 two steps forward pass car 3 and wrap to car 1; the step back then
            // reaches car 3 from the other side of the wrap.
            turn("NextClick");
            turn("NextClick");
            turn("BackClick");
            expect_car(3, false, lock3);
        }
    }
}

// ---- buying ------------------------------------------------------------------------------------

TEST_F(VehicleMenus, ACarUnlocksAtItsExactPriceAndOneCoinShortShowsTheCoinsPanel) {
    // One purchase attempt: the car on show, the coins held, whether the sale goes through and
    // what is left. A refused sale must leave the coins as they were.
    struct Case {
        int car;
        int coins;
        bool bought;
        int coins_after;
    };
    // The rows fix the prices at 5000 for car 2 and 8500 for car 3. The 9000 row shows that the
    // price is subtracted and the balance not just cleared: 9000 - 5000 = 4000.
    const Case cases[] = {
        {2, 5000, true, 0},     {2, 4999, false, 4999},  {2, 9000, true, 4000}, {3, 8500, true, 0},
        {3, 8499, false, 8499}, {1, 99999, false, 99999}};  // car 1 is open: nothing to buy
    for (const std::string& v : kVariants)
        for (const Case& c : cases) {
            SCOPED_TRACE(v + ": car " + std::to_string(c.car) + " with " + std::to_string(c.coins));
            // Later rows depend on this reset: the first row buys car 2, and the second expects
            // its saved flag to read 0 again.
            SetUp();
            save().set_int(keys::TotalCoins, c.coins);
            open_menu(v);
            // Next runs through 1, 2, 3 and round again, so the loop ends from either starting
            // point, be it 0 in the first variant or 1 in the second.
            while (menu().counter() != c.car)
                turn("NextClick");
            press("UnlockCar");
            EXPECT_EQ(save().get_int(keys::TotalCoins), c.coins_after);
            // Both flags are read in every row, so a sale that marks the wrong car fails as well
            // as one that marks none.
            EXPECT_EQ(save().get_int(keys::Car2), c.bought && c.car == 2 ? 1 : 0);
            EXPECT_EQ(save().get_int(keys::Car3), c.bought && c.car == 3 ? 1 : 0);
            // The panel follows from no sale having taken place and not from a lack of coins:
            // pressing with car 1 on show and 99999 coins brings it up too.
            EXPECT_EQ(shown("Canvas/WatchVideo"), !c.bought);
            // Car 1 has no lock or buy button to look up, so its row stops at the coins, the flags
            // and the panel.
            if (c.car > 1) {
                const std::string n = std::to_string(c.car);
                EXPECT_EQ(shown("Canvas/CarSelection/Lock" + n), !c.bought);
                EXPECT_EQ(shown("Canvas/CarSelection/Buy" + n), !c.bought);
            }
        }
}

// ---- choosing --------------------------------------------------------------------------------

TEST_F(VehicleMenus, ChoosingAnOpenCarStoresItsNumberAndLockedOnesStayOnTheCarPanel) {
    // One press of Select. The vehicle column holds the value the save must have afterwards, which
    // the two variants count differently.
    struct Case {
        const char* variant;
        int car;
        bool owned;
        int vehicle;  // -1: "Vehicle" untouched
    };
    // The first variant stores the car number less one, the second the number itself: car 3 is
    // saved as 2 by the first and as 3 by the second.
    const Case cases[] = {{kFirst, 1, false, 0},  {kFirst, 2, true, 1},   {kFirst, 3, true, 2},
                          {kFirst, 2, false, -1}, {kFirst, 3, false, -1}, {kSecond, 1, false, 1},
                          {kSecond, 2, true, 2},  {kSecond, 3, true, 3},  {kSecond, 3, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + ": car " + std::to_string(c.car) +
                     (c.owned ? " owned" : ""));
        SetUp();
        // The marker also tells a stored 0 from no write at all, which matters for the first
        // variant, where car 1 is saved as 0.
        save().set_int(keys::Vehicle, 77);  // a value the second menu restores as car 1
        if (c.owned) save().set_int(c.car == 2 ? keys::Car2 : keys::Car3, 1);
        open_menu(c.variant);
        while (menu().counter() != c.car)
            turn("NextClick");
        press("SelectClick");
        EXPECT_EQ(save().get_int(keys::Vehicle), c.vehicle < 0 ? 77 : c.vehicle);
        // The panels swap only when the choice is accepted. With a locked car the car panel stays
        // and the mode panel remains hidden, so the player can go on turning the carousel.
        EXPECT_EQ(shown("Canvas/CarSelection"), c.vehicle < 0);
        EXPECT_EQ(shown("Canvas/ModeSelection"), c.vehicle >= 0);
        // Both lines are logged once per press whether or not the car is accepted, so a locked car
        // still leaves its trace.
        EXPECT_EQ(count_logged("Counter:" + std::to_string(c.car)), 1);
        EXPECT_EQ(count_logged("Car1:0"), 1);
    }
}

// ---- modes and levels ------------------------------------------------------------------------

TEST_F(VehicleMenus, TheCheckpointAndRadarModesOpenTheirListsAndTheBackButtonsReturn) {
    for (const std::string& v : kVariants) {
        SCOPED_TRACE(v);
        SetUp();
        open_menu(v);
        // Each class keeps its own flag per runtime. Binding a reference after the scene is open
        // lets the checks below see the value change with each press without fetching it again.
        const bool& mood =
            v == kFirst ? MainMenuController::IsMood.of(*rt) : MainUiController::IsMood.of(*rt);
        // The mode panel is switched on by hand, since the test skips the car choice that would
        // open it. Otherwise the check that the press hides it would prove nothing.
        at("Canvas/ModeSelection").set_active(true);
        press("OnCheckPointClick");
        EXPECT_EQ(save().get_int(keys::Mood), 1);
        EXPECT_TRUE(shown("Canvas/LevelPanel"));
        EXPECT_FALSE(shown("Canvas/ModeSelection"));
        EXPECT_TRUE(mood);
        // Hidden first so that the back button has something to restore; the same preparation
        // comes before the car panel's button below.
        at("Canvas/MainScreen").set_active(false);
        press("LevelPanelBackButton");
        EXPECT_FALSE(shown("Canvas/LevelPanel"));
        EXPECT_FALSE(shown("Canvas/LevelPanelRadar"));
        EXPECT_TRUE(shown("Canvas/MainScreen"));

        at("Canvas/ModeSelection").set_active(true);
        // The radar mode is the opposite case: it saves 2 where the checkpoint saves 1, and turns
        // the class-wide flag off again after the earlier press set it.
        press("OnRadarPointClick");
        EXPECT_EQ(save().get_int(keys::Mood), 2);
        EXPECT_TRUE(shown("Canvas/LevelPanelRadar"));
        EXPECT_FALSE(shown("Canvas/ModeSelection"));
        EXPECT_FALSE(mood);

        // The car panel's back button only brings the main screen back.
        at("Canvas/MainScreen").set_active(false);
        press("CarPanelBackButton");
        EXPECT_TRUE(shown("Canvas/MainScreen"));
        EXPECT_TRUE(shown("Canvas/CarSelection"));
    }
}

// Samples the bar once per frame and records each change, then checks the sequence of values and
// the total time to the scene change.
TEST_F(VehicleMenus, ALevelPressFillsTheBarElevenTimesAndLoadsTheDriveSceneAboutFourSecondsOn) {
    for (const std::string& v : kVariants) {
        SCOPED_TRACE(v);
        SetUp();
        open_menu(v);
        press("OnLevelClick", Arg::of(4));
        EXPECT_EQ(save().get_int(keys::Level), 4);
        EXPECT_TRUE(shown("Canvas/Loading"));
        std::vector<float> fills;
        // Starting from the scene's own value makes the drop to 0 count as the first change. The
        // eleven fills are then 0, 0.1, 0.2 and so on up to 1.0.
        float last = component<Image>("Canvas/Loading").fill();  // the scene's 0.5
        double elapsed = 0;
        // The ten-second bound ends the loop when the load does not happen, so the test fails on
        // its checks and does not hang.
        while (scenes() != std::vector<std::string>{"Drive"} && elapsed < 10) {
            step();
            elapsed += 1.0 / 60;
            // The loading image belongs to the menu scene. Once that scene is no longer the one
            // open, the lookup below would have nothing to find, so the loop leaves before reading
            // it.
            if (scenes() != std::vector<std::string>{scene_of(v)}) break;
            const float f = component<Image>("Canvas/Loading").fill();
            if (f != last) fills.push_back(last = f);
        }
        ASSERT_EQ(fills.size(), 11u);
        for (std::size_t k = 0; k < fills.size(); ++k)
            EXPECT_NEAR(fills[k], 0.1f * static_cast<float>(k), 1e-5f) << "fill " << k;
        EXPECT_EQ(scenes(), std::vector<std::string>{"Drive"});
        EXPECT_NEAR(elapsed, 4.0, 0.1);
    }
}

// The second press neither cancels nor restarts the first bar. The drive scene arrives about 4 s
// after the first press, not at 4.5 s when the second bar would be done, yet the level saved is
// the later one, 5.
TEST_F(VehicleMenus, TwoLevelPressesRunTwoBarsAndTheFirstToFinishLoads) {
    open_menu(kFirst);
    press("OnLevelClick", Arg::of(2));
    seconds(0.5);
    press("OnLevelClick", Arg::of(5));
    EXPECT_EQ(save().get_int(keys::Level), 5);
    seconds(3.4);  // 3.9 s after the first press
    EXPECT_EQ(scenes(), std::vector<std::string>{"CarMenu"});
    // This brings the total to 4.1 s after the first press but only 3.6 s after the second, so the
    // load can only be the first bar's.
    seconds(0.2);
    EXPECT_EQ(scenes(), std::vector<std::string>{"Drive"});
}

TEST_F(VehicleMenus, TheLinksOpenTheirPagesAndQuitEndsTheGame) {
    for (const std::string& v : kVariants) {
        SCOPED_TRACE(v);
        SetUp();
        open_menu(v);
        press("MoreGames");
        press("ClickPrivacy");
        press("RateUs");
        // The whole list is compared, so the order of the pages counts, and a press that opened a
        // page twice would fail too.
        EXPECT_EQ(device().opened_urls(), (std::vector<std::string>{"https://store.example/dev",
                                                                    "https://example.org/privacy",
                                                                    "https://store.example/rate"}));
        // Two presses must end at type 2, and the line naming 2 must appear once, so the first
        // press cannot have logged that value already.
        press("MainContrller");
        press("MainContrller");
        EXPECT_EQ(menu().controller_type(), 2);
        EXPECT_EQ(count_logged("ControllerType : 2"), 1);
        // The object travels as the argument of the press. Hiding it first gives the enabling
        // press a visible effect to check.
        press("DisableGameObject", Arg::of(&at("Spare")));
        EXPECT_FALSE(shown("Spare"));
        press("EnableGameObject", Arg::of(&at("Spare")));
        EXPECT_TRUE(shown("Spare"));
        // Checked just before the press, so that none of the earlier operations can be what asked
        // the game to quit.
        EXPECT_FALSE(device().quit_requested());
        press("QuitGame");
        EXPECT_TRUE(device().quit_requested());
    }
}

// ---- the rate-us prompt ------------------------------------------------------------------------

TEST_F(VehicleMenus, TheRateUsPromptComesAtEverySecondVisitUntilThePlayerRates) {
    struct Visit {
        int check_after;
        bool prompt;
    };
    // The count runs 1, 2, 3, 0 and starts over, one step per visit, with the prompt at 2 and at
    // 0. The fifth visit shows the wrap continuing at 1.
    const Visit visits[] = {{1, false}, {2, true}, {3, false}, {0, true}, {1, false}};
    for (const Visit& visit : visits) {
        SCOPED_TRACE("RateUsCheck to " + std::to_string(visit.check_after));
        // There is no SetUp inside this loop: the count must carry over in the save from one visit
        // to the next.
        open_menu(kFirst);
        EXPECT_EQ(save().get_int(keys::RateUsCheck), visit.check_after);
        EXPECT_EQ(shown("Canvas/RateUs"), visit.prompt);
    }
    // The count stands at 1 here, after the fifth visit. Once the rating is saved, three more
    // visits must leave it at 1; without the stop, the first of them would reach 2 and bring the
    // prompt up.
    press("RateUs");
    EXPECT_EQ(save().get_int(keys::RateUs), 1);
    for (int k = 0; k < 3; ++k) {  // stopped: the prompt keeps the scene's visibility
        open_menu(kFirst);
        EXPECT_EQ(save().get_int(keys::RateUsCheck), 1);
        EXPECT_FALSE(shown("Canvas/RateUs"));
    }
}

TEST_F(VehicleMenus, ARateUsCountOutsideTheCycleIsLeftAloneAndSoIsThePrompt) {
    // The cycle uses 0 to 3, so 7 matches none of its steps. It is neither advanced nor brought
    // back into range.
    save().set_int(keys::RateUsCheck, 7);
    open_menu(kFirst);
    EXPECT_EQ(save().get_int(keys::RateUsCheck), 7);
    EXPECT_FALSE(shown("Canvas/RateUs"));
}

// ---- the differences, point by point -----------------------------------------------------------

TEST_F(VehicleMenus, OpeningOnALevelListHidesTheOtherListInTheFirstVariantOnly) {
    // Where the player returns to after a level: mood says which list was in use, the other two
    // columns which lists are visible once the menu has opened.
    struct Case {
        const char* variant;
        bool mood;
        bool level_panel;  // shown afterwards (both lists start shown)
        bool radar_panel;
    };
    const Case cases[] = {{kFirst, true, true, false},
                          {kFirst, false, false, true},
                          {kSecond, true, true, true},
                          {kSecond, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + (c.mood ? " after checkpoint" : " after radar"));
        write_scenes({kFirst, true, true}, {kSecond, true, true});
        // The table holds plain character pointers; turning one side into a string makes this
        // compare the text and not the addresses.
        const bool first = c.variant == std::string(kFirst);
        (first ? MainMenuController::IsNextLevel : MainUiController::IsNextLevel).of(*rt) = true;
        (first ? MainMenuController::IsMood : MainUiController::IsMood).of(*rt) = c.mood;
        // Each class has its own pair: the other one's flag opens nothing.
        (first ? MainUiController::IsNextLevel : MainMenuController::IsNextLevel).of(*rt) = false;
        open_menu(c.variant);
        EXPECT_FALSE(shown("Canvas/MainScreen"));
        EXPECT_EQ(shown("Canvas/LevelPanel"), c.level_panel);
        EXPECT_EQ(shown("Canvas/LevelPanelRadar"), c.radar_panel);
        // Opening the menu uses up the flag. That is why the second opening below, with nothing
        // set in between, starts on the main screen.
        EXPECT_FALSE(
            (first ? MainMenuController::IsNextLevel : MainUiController::IsNextLevel).of(*rt));
        open_menu(c.variant);  // once only
        EXPECT_TRUE(shown("Canvas/MainScreen"));
    }
}

TEST_F(VehicleMenus, OnlyTheSecondVariantRestoresTheSavedCarAndHidesTheLocks) {
    struct Case {
        const char* variant;
        int saved;
        int car;  // on show after creation; 0: none
    };
    // Only 1 to 3 count as saved cars for the second variant; 0, 4 and -1 fall back to car 1. The
    // first variant ignores even a valid 3 and starts with none on show.
    const Case cases[] = {{kFirst, 3, 0},  {kSecond, 0, 1}, {kSecond, 1, 1}, {kSecond, 2, 2},
                          {kSecond, 3, 3}, {kSecond, 4, 1}, {kSecond, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + ": Vehicle " + std::to_string(c.saved));
        SetUp();
        save().set_int(keys::Vehicle, c.saved);
        open_menu(c.variant);
        // Until the first turn of the carousel the first variant has no car for its buttons to
        // work on: Select writes nothing, and Unlock ends in the coins panel as a refused sale
        // does.
        if (c.car == 0) {
            EXPECT_EQ(menu().counter(), 0);
            EXPECT_TRUE(shown("Canvas/CarSelection/Lock2"));  // as the scene has them
            press("SelectClick");                             // no car on show: nothing
            EXPECT_EQ(save().get_int(keys::Vehicle), c.saved);
            press("UnlockCar");
            EXPECT_TRUE(shown("Canvas/WatchVideo"));
            continue;
        }
        EXPECT_EQ(menu().counter(), c.car);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(shown("Cars/Car" + std::to_string(k)), k == c.car - 1);
        for (int k = 0; k < 3; ++k)  // the handling pictures are left as they were
            EXPECT_TRUE(shown("Canvas/CarSelection/Handling" + std::to_string(k)));
        // No car is owned in these rows, so a restored car 2 or 3 starts without its lock. The
        // carousel would show the lock on reaching the same car.
        for (const char* o : {"Lock2", "Buy2", "Lock3", "Buy3"})
            EXPECT_FALSE(shown(std::string("Canvas/CarSelection/") + o)) << o;
    }
}

TEST_F(VehicleMenus, TheFreeModeOnlyShowsTheBarInTheFirstVariantAndDrivesOffInTheSecond) {
    struct Case {
        const char* variant;
        int free_mood, mood, level;  // -1: not written
        bool loads;
    };
    // The first variant writes FreeMood and stays where it is; the second writes mode 0 and level
    // 20 and goes on to the drive scene.
    const Case cases[] = {{kFirst, 1, -1, -1, false}, {kSecond, -1, 0, 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        SetUp();
        open_menu(c.variant);
        at("Canvas/ModeSelection").set_active(true);
        press("OnFreeMoodClick");
        EXPECT_FALSE(shown("Canvas/ModeSelection"));
        EXPECT_TRUE(shown("Canvas/Loading"));
        // Reading a missing key could not be told from a stored 0, and 0 is just what the second
        // variant writes for the mode. Asking for the key first keeps the two apart.
        const auto written = [&](std::string_view key) {
            return save().has_key(key) ? save().get_int(key) : -1;
        };
        EXPECT_EQ(written(keys::FreeMood), c.free_mood);
        EXPECT_EQ(written(keys::Mood), c.mood);
        EXPECT_EQ(written(keys::Level), c.level);
        // Well past the four seconds or so a level load takes, so a first variant that did start a
        // load would have left the menu by now.
        seconds(6);
        EXPECT_EQ(scenes(), std::vector<std::string>{c.loads ? "Drive" : "CarMenu"});
    }
}

TEST_F(VehicleMenus, RatingIsRecordedAndUnlockingLoggedByTheFirstVariantOnly) {
    struct Case {
        const char* variant;
        int rate_us;
        int unlock_lines;
        bool has_url_and_banner_operations;
    };
    const Case cases[] = {{kFirst, 1, 2, true}, {kSecond, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        SetUp();
        // Too little for a purchase, so the unlock press changes no coins, and the amount gives
        // the log line a recognisable number.
        save().set_int(keys::TotalCoins, 120);
        open_menu(c.variant);
        press("RateUs");
        EXPECT_EQ(save().get_int(keys::RateUs), c.rate_us);
        EXPECT_EQ(device().last_url(), "https://store.example/rate");
        press("UnlockCar");
        // The two counts are added so that one column serves both variants: one line of each kind
        // makes 2 for the first, none of either makes 0 for the second.
        EXPECT_EQ(count_logged("TotalCoins:120") + count_logged("Unlock Car Counter:"),
                  c.unlock_lines);
        const ClassInfo* info = menu().class_info();
        // An operation can be pressed by name only if its class has bound it, so the lookup shows
        // the difference without pressing something the second variant lacks.
        EXPECT_EQ(info->method("OpenUrl") != nullptr, c.has_url_and_banner_operations);
        EXPECT_EQ(info->method("ShowBannerAd") != nullptr, c.has_url_and_banner_operations);
        if (c.has_url_and_banner_operations) {
            press("OpenUrl", Arg::of("https://example.org/other"));
            EXPECT_EQ(device().last_url(), "https://example.org/other");
        }
    }
}

TEST_F(VehicleMenus, ACreationLogLineNamesTheFlagsInTheSecondVariantOnly) {
    for (const std::string& v : kVariants) {
        SetUp();
        // Set after the reset and before the scene opens, because the line is written during
        // creation. The other flag is left off, hence one line saying true and one saying false.
        MainUiController::IsMood.of(*rt) = true;
        open_menu(v);
        EXPECT_EQ(count_logged("IsModeTrue"), v == kSecond ? 1 : 0) << v;
        EXPECT_EQ(count_logged("IsNextFalse"), v == kSecond ? 1 : 0) << v;
    }
}

// An unwired Cars list: the first variant steps over the models, except going back onto car 2;
// the second needs them at every step.
TEST_F(VehicleMenus, AnUnwiredCarsListStopsEveryStepOfTheSecondVariantAndOneOfTheFirst) {
    // One step of the carousel with no models wired. The presses column counts the steps up to and
    // including the one being judged.
    struct Case {
        const char* variant;
        const char* op;
        int presses;
        bool handling_switched;  // the step went on past the models
    };
    const Case cases[] = {{kFirst, "NextClick", 1, true},   {kFirst, "NextClick", 2, true},
                          {kFirst, "BackClick", 1, true},   // onto car 3
                          {kFirst, "BackClick", 2, false},  // onto car 2: stops
                          {kSecond, "NextClick", 1, false}, {kSecond, "BackClick", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " " + c.op + " x" + std::to_string(c.presses));
        write_scenes({kFirst, false}, {kSecond, false});
        open_menu(c.variant);
        // The leading presses just bring the carousel into position. For two Backs in the first
        // variant, the first goes from 0 to car 3 and the last one, onto car 2, is judged.
        for (int k = 0; k < c.presses - 1; ++k)
            press(c.op);
        // Counted before the last press, so that an error from a leading press is not taken for
        // one of the step being judged.
        const int errors_before = count_logged("Cars has no entry");
        press(c.op);
        const int car = menu().counter();
        // Car car - 1 is the picture that belongs to the car, and car % 3 the one after it: car 3
        // compares 2 with 0. The pictures start out all visible, so a step that stopped early
        // leaves this false. After the stopped Back it is false because the counter has already
        // moved to 2 while car 3's picture is still up.
        const bool only_this = shown("Canvas/CarSelection/Handling" + std::to_string(car - 1)) &&
                               !shown("Canvas/CarSelection/Handling" + std::to_string(car % 3));
        EXPECT_EQ(only_this, c.handling_switched);
        EXPECT_EQ(count_logged("Cars has no entry") > errors_before, !c.handling_switched);
    }
}

}  // namespace
}  // namespace sortie::garage_testing
