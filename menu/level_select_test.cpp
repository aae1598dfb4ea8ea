// The level-select screen: buying and starting levels of both lists, the refusals, the locks as
// the save has them, the analytics names, the night-mode save at the frame's end, and the coin
// label refreshed by the daily reward.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/game.h"
#include "game/registry.h"
#include "kits/analytics/analytics.h"
#include "kits/daily_reward/daily_reward.h"
#include "menu/level_select.h"
#include "platform/core/scene_library.h"
#include "platform/core/test_support.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

// Thirteen mode-two levels (so that level 12 exists) and three parking levels.
constexpr int kModeTwo = 13;
constexpr int kParking = 3;
// Both price functions have to agree with the steps of 100 and 150 that screen_json() hands to
// prices(): level 4 costs 400, parking level 2 costs 300, and level 0 of either list costs 0.
constexpr int price(int level) {
    return level * 100;
}
constexpr int parking_price(int level) {
    return level * 150;
}

// Builds the inside of a JSON array of object paths: prefix "P" and n = 2 give "P0", "P1". The
// comma goes in front of each item but the first, so none trails.
std::string list(const std::string& prefix, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? ", \"" : "\"") + prefix + std::to_string(i) + "\"";
    return out;
}
// Numbers its objects from 0 as list() does, so the paths made there find the objects made here.
std::string objects(const std::string& prefix, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? ", " : "") + std::string(R"({"name": ")") + prefix + std::to_string(i) + "\"}";
    return out;
}
// The price of level i stands at position i: n = 3 and step 150 give 0, 150, 300.
std::string prices(int n, int step) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? ", " : "") + std::to_string(i * step);
    return out;
}

// A scene with both lists, the panels, the toggle and the daily reward. The panels begin inactive,
// so one that is shown was opened during the test, while the lock covers carry no "active" entry
// and begin shown. The toggle and the reward reach the screen through its bound method names, so
// that wiring is exercised too.
std::string screen_json() {
    return R"({"objects": [
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Coins", "components": [{"class": "Text", "text": "-"}]},
    {"name": "Lists", "children": [)" +
           objects("Lock", kModeTwo) + R"(]},
    {"name": "Lists2", "children": [)" +
           objects("LockP", kParking) + R"(]},
    {"name": "Shop", "active": false}, {"name": "NoVideo", "active": false},
    {"name": "Loading", "active": false}, {"name": "Loading2", "active": false},
    {"name": "Night", "components": [{"class": "Toggle", "on": false, "onValueChanged":
      [{"target": "Screen:LevelSelect", "op": "SetNightMode"}]}]},
    {"name": "Daily", "components": [{"class": "DailyReward", "prize": 250, "onClaimed":
      [{"target": "Screen:LevelSelect", "op": "UpdateCoinstext"}]}]}]},
  {"name": "Screen", "components": [{"class": "LevelSelect",
    "Locks": [)" +
           list("Canvas/Lists/Lock", kModeTwo) + R"(], "levelValues": [)" + prices(kModeTwo, 100) +
           R"(],
    "LocksParking": [)" +
           list("Canvas/Lists2/LockP", kParking) + R"(], "LevelValueParking": [)" +
           prices(kParking, 150) + R"(],
    "TotalCoins": "Canvas/Coins", "Shop": "Canvas/Shop", "VideoNotAvailablePenal": "Canvas/NoVideo",
    "LevelSelectMenu": "Canvas/Lists", "LevelSelectMenu2": "Canvas/Lists2",
    "Loading": "Canvas/Loading", "Loading2": "Canvas/Loading2", "nightMode": "Canvas/Night"}]}]})";
}

// Runs a one-scene game written to a temporary folder. A test puts its flags into save() first and
// then calls open_screen(), because start() reads the flags once to hide the covers.
class LevelScreen : public ::testing::Test {
protected:
    // The order of these members matters: they are destroyed in reverse, so the runtime goes
    // before the types and the scene library it was built from.
    test::TempDir dir;
    std::unique_ptr<SceneLibrary> lib;
    std::unique_ptr<TypeRegistry> types;
    std::unique_ptr<Runtime> rt;

    // A fresh game on a fresh save (each case of a table gets its own).
    void SetUp() override {
        // SetUp() also runs again in the middle of a test, so the old runtime has to go before the
        // types and library it uses are replaced.
        rt.reset();
        types = std::make_unique<TypeRegistry>();
        dir.write("assets.json", R"({"assets": []})");
        dir.write_build({"Screen"});
        dir.write("Screen.json", screen_json());
        // Accepts a folder that already exists, as it does when SetUp() is repeated.
        std::filesystem::create_directories(dir / "prefabs");
        lib = std::make_unique<SceneLibrary>();
        std::vector<SceneProblem> problems;
        lib->open(dir.path(), problems);
        register_game_types(*types);
        // Non-fatal failures, so one run reports every problem found and not just the first.
        for (const SceneProblem& p : problems)
            ADD_FAILURE() << p.to_string();
        // The scene is checked against the registered types, so registration has to come first.
        for (const SceneProblem& p : lib->check(*types))
            ADD_FAILURE() << p.to_string();
        rt = make_game_runtime(*types, lib.get());
        test::quiet_log(*rt);
    }
    // The balance is saved before the load because start() copies it into the label; the step
    // gives start() its turn to run.
    void open_screen(int coins) {
        save().set_int(keys::TotalCoins, coins);
        rt->load_scene("Screen");
        step();
    }
    void step(int frames = 1) { test::step(*rt, frames); }
    Store& save() { return rt->store(); }
    // Valid only after open_screen(), since start() is what sets the instance.
    LevelSelect& screen() { return *LevelSelect::instance.of(*rt); }
    GameObject& at(std::string_view path) { return test::object_at_or_throw(*rt, path); }
    bool shown(std::string_view path) { return at(path).active_self(); }
    std::string coins_label() { return at("Canvas/Coins").get_component<Text>()->text(); }
    const std::vector<AnalyticsEvent>& events() { return rt->module<Analytics>()->events(); }
};

TEST_F(LevelScreen, StartsWithTheBalanceAndOnlyTheLevelsHolding3Open) {
    save().set_int(keys::LevelN(0), 3);
    save().set_int(keys::LevelN(1), 1);  // any other value is locked
    // 30 would pass a check for "3 or more" or for a leading 3; only exactly 3 opens a level.
    save().set_int(keys::LevelN(2), 30);
    save().set_int(keys::LevelP(2), 3);
    // Stopped beforehand, so the check for 1 below shows that start() sets the scale.
    rt->set_time_scale(0);
    open_screen(1234);
    EXPECT_EQ(&screen(), at("Screen").get_component<LevelSelect>());
    EXPECT_EQ(coins_label(), "1234");
    EXPECT_EQ(rt->time().time_scale, 1);
    EXPECT_FALSE(shown("Canvas/Lists/Lock0"));
    EXPECT_TRUE(shown("Canvas/Lists/Lock1"));
    EXPECT_TRUE(shown("Canvas/Lists/Lock2"));
    EXPECT_TRUE(shown("Canvas/Lists2/LockP0"));
    EXPECT_FALSE(shown("Canvas/Lists2/LockP2"));
}

// Each list is tried at its exact price and one coin below it: 400 and 399 for level 4, 300 and
// 299 for parking level 2. The cases that buy press a second time to start the level.
TEST_F(LevelScreen, BuyingNeedsThePriceAndASecondPressStarts) {
    struct Case {
        bool parking;
        int level, coins;
        bool buys;
        const char* why;
    } cases[] = {
        {false, 4, price(4), true, "mode two at exactly the price"},
        {false, 4, price(4) - 1, false, "mode two a coin short"},
        {true, 2, parking_price(2), true, "parking at exactly the price"},
        {true, 2, parking_price(2) - 1, false, "parking a coin short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        open_screen(c.coins);
        const std::string lock = c.parking ? "Canvas/Lists2/LockP" + std::to_string(c.level)
                                           : "Canvas/Lists/Lock" + std::to_string(c.level);
        const std::string key = c.parking ? keys::LevelP(c.level) : keys::LevelN(c.level);
        // Calls the handler directly, so a press works even when the list or its cover is hidden.
        auto press = [&] {
            if (c.parking)
                screen().SelectLevelparking(c.level);
            else
                screen().SelectLevel(c.level);
        };
        press();
        EXPECT_EQ(shown("Canvas/Shop"), !c.buys);
        EXPECT_EQ(shown(lock), !c.buys);
        EXPECT_EQ(save().get_int(key), c.buys ? 3 : 0);
        EXPECT_EQ(save().get_int(keys::TotalCoins), c.buys ? 0 : c.coins);
        EXPECT_EQ(coins_label(), std::to_string(c.buys ? 0 : c.coins));
        // Only a mode-two purchase writes this key; in the other cases it is unset and reads as 0.
        EXPECT_EQ(save().get_int(keys::Level), !c.parking && c.buys ? c.level : 0);
        // Bought, not started.
        EXPECT_FALSE(shown("Canvas/Loading"));
        EXPECT_FALSE(shown("Canvas/Loading2"));
        // No event for a purchase or a refusal, so the single event counted at the end belongs to
        // the second press.
        EXPECT_TRUE(events().empty());
        if (!c.buys) continue;

        // The balance is now 0, so this press can succeed only because the level is open, and it
        // must not charge again.
        press();
        EXPECT_TRUE(shown(c.parking ? "Canvas/Loading2" : "Canvas/Loading"));
        // Both handlers hide LevelSelectMenu, which this scene sets to Canvas/Lists, so the check
        // is the same for parking.
        EXPECT_FALSE(shown("Canvas/Lists"));
        EXPECT_EQ(save().get_int(keys::TotalCoins), 0);
        if (c.parking)
            EXPECT_EQ(save().get_int(keys::MyLevel), c.level);
        else
            EXPECT_EQ(save().get_int(keys::Level_1), c.level + 1);
        ASSERT_EQ(events().size(), 1u);
    }
}

// Levels 0 and 12 cover one-digit and two-digit numbers, both for the stored value and for the
// event name with its closing "1".
TEST_F(LevelScreen, StartingLevelsStoresTheirNumbersAndNamesTheirEvents) {
    for (int n : {0, 12})
        save().set_int(keys::LevelN(n), 3);
    save().set_int(keys::LevelP(0), 3);
    open_screen(0);
    screen().SelectLevel(0);
    EXPECT_EQ(save().get_int(keys::Level_1), 1);
    // Starting another level from the same screen works because the handler looks at the saved
    // flag, not at whether the list is still shown.
    screen().SelectLevel(12);
    EXPECT_EQ(save().get_int(keys::Level_1), 13);
    screen().SelectLevelparking(0);
    EXPECT_EQ(save().get_int(keys::MyLevel), 0);
    // A missing key also reads as 0, so only this check proves that level 0 was written.
    EXPECT_TRUE(save().has_key(keys::MyLevel));
    ASSERT_EQ(events().size(), 3u);
    EXPECT_EQ(events()[0].name, "Mode2Level01");
    EXPECT_EQ(events()[1].name, "Mode2Level121");
    EXPECT_EQ(events()[2].name, "Mode3Level01");
}

TEST_F(LevelScreen, ChooseLevelUsesTheListsPriceAndLeavesTheLabel) {
    open_screen(price(3));
    screen().ChooseLevel(3, 1);  // the argument's price is not the one that counts
    EXPECT_EQ(save().get_int(keys::TotalCoins), 0);
    // The label still reads 300 although the saved balance is 0, because ChooseLevel does not
    // refresh it.
    EXPECT_EQ(coins_label(), std::to_string(price(3)));
    EXPECT_EQ(save().get_int(keys::LevelN(3)), 3);
    EXPECT_EQ(save().get_int(keys::LevelID), 3);
    EXPECT_EQ(save().get_int(keys::MenueSelectedLevel), 3);
    EXPECT_FALSE(shown("Canvas/Lists/Lock3"));
    // The purchase chose the level but left the list up; choosing it again below is what hides
    // both lists.
    EXPECT_TRUE(shown("Canvas/Lists"));

    // Level 5 costs 500, so it is refused: LevelID stays at 3, while MenueSelectedLevel moves to 5
    // all the same.
    screen().ChooseLevel(5, 0);  // no coins left
    EXPECT_TRUE(shown("Canvas/Shop"));
    EXPECT_EQ(save().get_int(keys::LevelID), 3);
    EXPECT_EQ(save().get_int(keys::MenueSelectedLevel), 5);

    screen().ChooseLevel(3, 0);  // open: chosen, both lists hidden
    EXPECT_FALSE(shown("Canvas/Lists"));
    EXPECT_FALSE(shown("Canvas/Lists2"));
}

TEST_F(LevelScreen, NightModeIsSavedAtTheEndOfTheFrameFromTheToggle) {
    // 3 is also what a switched-on toggle saves, as the last check shows, so the later 0 can come
    // only from a save made with the toggle off.
    save().set_int(keys::NightMode, 3);
    open_screen(0);
    auto& night = *at("Canvas/Night").get_component<Toggle>();
    EXPECT_FALSE(night.on());  // as the scene sets it, whatever is stored
    // The change calls SetNightMode through the scene's wiring, but the save it starts waits for
    // the end of the frame, which comes only with step().
    night.set_on(true);
    EXPECT_EQ(save().get_int(keys::NightMode), 3);  // not yet the new state: still the old 3
    night.set_on(false);
    EXPECT_EQ(save().get_int(keys::NightMode), 3);
    step();
    EXPECT_EQ(save().get_int(keys::NightMode), 0);  // the final state of the frame
    night.set_on(true);
    step();
    EXPECT_EQ(save().get_int(keys::NightMode), 3);
}

TEST_F(LevelScreen, PanelsCloseAndTheDailyRewardRefreshesTheLabel) {
    open_screen(40);
    at("Canvas/NoVideo").set_active(true);
    at("Canvas/Shop").set_active(true);
    // One call has to close two things: the panel passed in and the no-video notice opened above.
    screen().CloseGameObject(&at("Canvas/Shop"));
    EXPECT_FALSE(shown("Canvas/NoVideo"));
    EXPECT_FALSE(shown("Canvas/Shop"));
    at("Canvas/Shop").set_active(true);
    screen().GotoShop(&at("Canvas/Shop"));
    EXPECT_FALSE(shown("Canvas/Shop"));
    at("Canvas/NoVideo").set_active(true);
    screen().enablefalseVideoNotAvailableAfter();
    EXPECT_FALSE(shown("Canvas/NoVideo"));

    // 40 coins and the prize of 250 make 290. The reward's onClaimed entry calls UpdateCoinstext,
    // so the label is right at once, with no step in between.
    at("Canvas/Daily").get_component<DailyReward>()->Claim();
    EXPECT_EQ(coins_label(), "290");
}

}  // namespace
}  // namespace sortie
