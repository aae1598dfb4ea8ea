// The daily reward: one prize a calendar day into the coins, which never wrap, and the screen's
// coin label told after the coins are saved.

#include "kits/daily_reward/daily_reward.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/core/store.h"
#include "platform/core/test_support.h"
#include "platform/modules/ui.h"

namespace sortie {
namespace {

using test::field;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct DailyRewardTest : ::testing::Test {
    test::TestGame game;
    std::int32_t day = 20000;
    DailyReward* reward = nullptr;
    Text* prize_text = nullptr;
    Button* claim = nullptr;
    std::vector<std::int32_t> coins_told;  // "TotalCoins" as each refresh saw it

    void SetUp() override {
        register_ui_types(game.types);
        register_daily_reward_types(game.types);
        game.rt.add_module<UiModule>();
        set_daily_reward_day_source(game.rt, [this] { return day; });
        Scene* scene = game.rt.create_object("World").scene();
        GameObject& panel = test::unwoken_object(game.rt, scene, "DailyReward", {0, 0, 0});
        panel.add_component<RectTransform>();
        reward = &panel.add_component<DailyReward>();
        GameObject& text = test::unwoken_object(game.rt, scene, "Prize", {0, 0, 0}, &panel);
        text.add_component<RectTransform>();
        prize_text = &text.add_component<Text>();
        GameObject& button = test::unwoken_object(game.rt, scene, "Claim", {0, 0, 0}, &panel);
        button.add_component<RectTransform>();
        claim = &button.add_component<Button>();
        field<Ref<Text>>(*reward, "prizeText") = Ref<Text>(prize_text);
        field<Ref<Button>>(*reward, "claimButton") = Ref<Button>(claim);
        reward->on_claimed().add_listener([this](const Arg&) {
            coins_told.push_back(store().get_int(kDailyRewardCoinsKey, -1));
        });
        game.rt.wake_tree(panel);
        game.step();
    }
    Store& store() { return game.rt.store(); }
};

TEST_F(DailyRewardTest, OnePrizeADay) {
    store().set_int(kDailyRewardCoinsKey, 250);
    EXPECT_TRUE(reward->available());
    EXPECT_EQ(prize_text->text(), "Daily reward: 100 coins");
    EXPECT_TRUE(claim->interactable());
    reward->Claim();
    EXPECT_EQ(store().get_int(kDailyRewardCoinsKey), 350);
    EXPECT_EQ(store().get_int(kDailyRewardDayKey), day);
    EXPECT_EQ(coins_told, std::vector<std::int32_t>{350});
    EXPECT_FALSE(reward->available());
    EXPECT_EQ(prize_text->text(), "Come back tomorrow");
    EXPECT_FALSE(claim->interactable());
    // Again the same day: nothing, and nobody told.
    reward->Claim();
    EXPECT_EQ(store().get_int(kDailyRewardCoinsKey), 350);
    EXPECT_EQ(coins_told.size(), 1u);
    // The next day it is there again; the panel shows it once refreshed.
    ++day;
    reward->Refresh();
    EXPECT_TRUE(claim->interactable());
    reward->Claim();
    EXPECT_EQ(store().get_int(kDailyRewardCoinsKey), 450);
    EXPECT_EQ(coins_told, (std::vector<std::int32_t>{350, 450}));
}

// A tap on the claim button claims; a second tap finds the button off.
TEST_F(DailyRewardTest, TheButtonClaimsOnceADay) {
    claim->on_click().add_listener([this](const Arg&) { reward->Claim(); });
    game.rt.module<UiModule>()->tap(claim->game_object());
    EXPECT_EQ(store().get_int(kDailyRewardCoinsKey), 100);
    EXPECT_FALSE(game.rt.module<UiModule>()->tap(claim->game_object()));
    EXPECT_EQ(store().get_int(kDailyRewardCoinsKey), 100);
}

// A clock set back (or forward) to another day than the one claimed offers the prize: a player
// whose clock jumped is never locked out for days.
TEST_F(DailyRewardTest, AnyOtherDayThanTheClaimedOneOffersThePrize) {
    reward->Claim();
    day -= 3;
    EXPECT_TRUE(reward->available());
}

TEST_F(DailyRewardTest, CoinsSaturateAndNeverGoNegative) {
    struct Case {
        std::int32_t coins, prize, after;
    };
    const Case cases[] = {
        {0, 100, 100},
        {kMax - 100, 100, kMax},
        {kMax - 99, 100, kMax},
        {kMax, 100, kMax},
        {-500, 100, 0},  // a damaged balance heals to what a prize can make of it
        {std::numeric_limits<std::int32_t>::min(), kMax, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coins << " + " << c.prize);
        EXPECT_EQ(add_coins_saturating(c.coins, c.prize), c.after);
        store().set_int(kDailyRewardCoinsKey, c.coins);
        store().set_int(kDailyRewardDayKey, day - 1);
        field<std::int32_t>(*reward, "prize") = c.prize;
        reward->Claim();
        EXPECT_EQ(store().get_int(kDailyRewardCoinsKey), c.after);
    }
    // A prize set below zero in scene data takes nothing away.
    store().set_int(kDailyRewardCoinsKey, 40);
    store().set_int(kDailyRewardDayKey, day - 1);
    field<std::int32_t>(*reward, "prize") = -100;
    reward->Claim();
    EXPECT_EQ(store().get_int(kDailyRewardCoinsKey), 40);
}

TEST(DailyRewardClock, TheDeviceDayIsTodaysCalendarDay) {
    const std::int32_t d = device_calendar_day();
    // Between 2020-01-01 and 2200-01-01, and the day counted from the epoch.
    EXPECT_GT(d, 18262);
    EXPECT_LT(d, 84006);
    test::TestGame game;
    EXPECT_EQ(daily_reward_today(game.rt), d);
    set_daily_reward_day_source(game.rt, [] { return 7; });
    EXPECT_EQ(daily_reward_today(game.rt), 7);
    set_daily_reward_day_source(game.rt, {});
    EXPECT_EQ(daily_reward_today(game.rt), d);
}

}  // namespace
}  // namespace sortie
