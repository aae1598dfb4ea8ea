// The watch-a-video button over the stand-in banner network.

#include "ads/tolvo_reward_based_video.h"

#include <gtest/gtest.h>

#include "ads/ads_script.h"
#include "platform/core/test_support.h"

namespace sortie {
namespace {

constexpr const char* kIdle = "Watch a video: 2X";
constexpr int kRewarded = static_cast<int>(AdKind::Rewarded);

// A panel with the button, its caption and a counter on the reward event.
struct RewardVideoTest : ::testing::Test {
    test::TestGame g;
    AdNetworks* net = nullptr;
    Button* button = nullptr;
    Text* caption = nullptr;
    int rewards = 0;

    void SetUp() override {
        register_ads_types(g.types);
        register_ui_types(g.types);
        g.rt.add_module<UiModule>();
        net = &g.rt.add_module<AdNetworks>();
    }
    TolvoRewardBasedVideo& make(const std::string& preset_id = {}) {
        GameObject& panel = g.rt.create_object("Panel");
        GameObject& b = g.rt.create_object("DoubleReward");
        b.transform().set_parent(&panel.transform());
        button = &b.add_component<Button>();
        GameObject& c = g.rt.create_object("Comment");
        c.transform().set_parent(&b.transform());
        caption = &c.add_component<Text>();
        caption->set_text("set in the scene");
        auto& v = b.add_component<TolvoRewardBasedVideo>();
        v.BtnReward = Ref<Button>(button);
        v.CommentText = Ref<Text>(caption);
        v.HeadingText = kIdle;
        v.idReward = preset_id;
        v.OnUserEarnedRewardEvent.add_listener([this](const Arg&) { ++rewards; });
        g.step();  // start
        return v;
    }
    void seconds(double s) { g.step(static_cast<int>(s * 60 + 0.5)); }
    bool logged(const char* line) { return g.rt.log().contains(line); }
};

TEST_F(RewardVideoTest, StartShowsTheIdleCaptionAndInitialisesTheBannerNetwork) {
    make();
    EXPECT_EQ(caption->text(), kIdle);
    EXPECT_FALSE(net->banner_network_initialized());
    seconds(1.1);
    EXPECT_TRUE(net->banner_network_initialized());
}

TEST_F(RewardVideoTest, FilledRequestPlaysAtOnceRewardsOnceAndCloseRestoresTheButton) {
    net->settings().show_length = 3;  // closed well before the fail notice is due
    auto& v = make();
    v.OnWatchVideoClicked();
    EXPECT_FALSE(button->interactable());
    EXPECT_EQ(caption->text(), "Loading Ad...");
    seconds(1.1);
    EXPECT_TRUE(logged("Reward Reward AD Loaded"));
    AdKind on_screen;
    ASSERT_TRUE(net->full_screen_showing(on_screen));
    EXPECT_EQ(on_screen, AdKind::Rewarded);
    EXPECT_EQ(rewards, 0);
    seconds(3);  // 4.1 s after the press: closed with its reward
    EXPECT_TRUE(logged("Reward Success"));
    EXPECT_TRUE(logged("Reward AD Close"));
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(button->interactable());
    EXPECT_EQ(caption->text(), kIdle);
    EXPECT_FALSE(v.adReward->on_loaded || v.adReward->on_earned_reward || v.adReward->on_closed);
    // The fail notice of the press still runs out, on an enabled button.
    seconds(1.8);
    EXPECT_EQ(caption->text(), kIdle);
    seconds(0.2);
    EXPECT_EQ(caption->text(), "Video is not available");
    EXPECT_TRUE(button->interactable());

    v.OnWatchVideoClicked();  // a second video pays a second time
    seconds(4.2);
    EXPECT_EQ(rewards, 2);
    EXPECT_EQ(net->shows(AdKind::Rewarded), 2);
}

TEST_F(RewardVideoTest, NoFillLeavesTheButtonDisabledAndGivesUpAfterSixRealSeconds) {
    net->settings().fill[kRewarded] = false;
    auto& v = make();
    g.rt.set_time_scale(0);  // as on the completion panel
    v.OnWatchVideoClicked();
    seconds(5.9);
    EXPECT_EQ(caption->text(), "Loading Ad...");
    seconds(0.2);
    EXPECT_EQ(caption->text(), "Video is not available");
    seconds(10);
    EXPECT_FALSE(button->interactable());
    EXPECT_EQ(net->shows(AdKind::Rewarded), 0);
    EXPECT_EQ(rewards, 0);
    v.OnclickBackBtn();
    EXPECT_TRUE(button->interactable());
    EXPECT_EQ(caption->text(), kIdle);
}

TEST_F(RewardVideoTest, BackWhileLoadingEnablesTheButtonAndThePendingAdStillPlays) {
    auto& v = make();
    v.OnWatchVideoClicked();
    seconds(0.5);
    v.OnclickBackBtn();
    EXPECT_TRUE(button->interactable());
    EXPECT_EQ(caption->text(), kIdle);
    seconds(0.6);
    EXPECT_EQ(net->shows(AdKind::Rewarded), 1);
    seconds(5);  // 6.1 s after the press: the notice was not stopped by the back control
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(caption->text(), "Video is not available");
}

// The network refuses to show a loaded ad (another full-screen ad is up): the request ends as a
// close does, so the button is not left disabled for good, and nothing is paid.
TEST_F(RewardVideoTest, ARefusedShowEndsTheRequestAsACloseWithoutReward) {
    auto& v = make();
    auto other = net->create_interstitial("own/interstitial");
    other->request();
    seconds(1.1);
    ASSERT_TRUE(other->show_full_screen());
    v.OnWatchVideoClicked();
    seconds(1.1);  // loaded while the interstitial is on screen
    EXPECT_TRUE(logged("Reward AD failed to show"));
    EXPECT_TRUE(button->interactable());
    EXPECT_EQ(caption->text(), kIdle);
    EXPECT_FALSE(v.adReward->on_loaded || v.adReward->on_earned_reward || v.adReward->on_closed ||
                 v.adReward->on_failed_to_show);
    seconds(10);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(net->shows(AdKind::Rewarded), 0);
}

TEST_F(RewardVideoTest, VideoClosedWithoutRewardFiresNothingAndStillResets) {
    net->settings().reward[kRewarded] = false;
    net->settings().show_length = 3;
    auto& v = make();
    v.OnWatchVideoClicked();
    seconds(4.2);  // loaded at 1 s, closed at 4 s
    EXPECT_TRUE(logged("Reward AD Close"));
    EXPECT_FALSE(logged("Reward Success"));
    EXPECT_EQ(rewards, 0);
    EXPECT_TRUE(button->interactable());
    EXPECT_EQ(caption->text(), kIdle);
}

TEST_F(RewardVideoTest, TheTestSwitchOfTheAdManagerPicksTheId) {
    struct Case {
        const char* name;
        int manager;  // -1: none live, else its TestAD
        const char* id;
        const char* line;
    };
    const Case cases[] = {
        {"test ads", 1, "test/rewarded", "Test Tolvo reward"},
        {"live ads", 0, "sortie/rewarded", "Original Tolvo reward"},
        {"no ad manager", -1, "sortie/rewarded", "Original Tolvo reward"},
    };
    for (const Case& c : cases) {
        test::TestGame game;
        register_ads_types(game.types);
        register_ui_types(game.types);
        game.rt.add_module<UiModule>();
        AdNetworks& n = game.rt.add_module<AdNetworks>();
        if (c.manager >= 0) {
            GameObject& o = game.rt.create_object("Ads");
            o.set_active(false);
            o.add_component<AdsScript>().TestAD = c.manager == 1;
            o.set_active(true);
        }
        GameObject& b = game.rt.create_object("DoubleReward");
        auto& v = b.add_component<TolvoRewardBasedVideo>();
        v.BtnReward = Ref<Button>(&b.add_component<Button>());
        v.CommentText = Ref<Text>(&game.rt.create_object("Comment").add_component<Text>());
        v.idReward = "set/on/the/object";
        game.step();
        EXPECT_EQ(v.idReward, c.id) << c.name;
        EXPECT_TRUE(game.rt.log().contains(c.line)) << c.name;
        v.OnWatchVideoClicked();
        EXPECT_EQ(v.adReward->unit_id(), c.id) << c.name;
        EXPECT_EQ(n.shows(AdKind::Rewarded), 0) << c.name;
    }
}

TEST_F(RewardVideoTest, ALoadReportOfAnEarlierRequestActsOnTheCurrentAd) {
    // A: the current ad is still loading, so the earlier report shows nothing.
    auto& v = make();
    v.OnWatchVideoClicked();
    auto first = v.adReward;
    seconds(0.5);
    v.OnclickBackBtn();
    v.OnWatchVideoClicked();
    seconds(0.6);  // the first ad has loaded, the second has not
    EXPECT_TRUE(first->loaded());
    EXPECT_EQ(net->shows(AdKind::Rewarded), 0);
    seconds(0.5);
    EXPECT_EQ(net->shows(AdKind::Rewarded), 1);
    EXPECT_TRUE(first->loaded());  // never shown: only the current ad is
}

TEST_F(RewardVideoTest, AnEarlierReportShowsTheCurrentAdWhenThatOneIsLoaded) {
    // The current ad loads while an interstitial holds the screen, so its own report cannot show
    // it; the report of the earlier, slower request then does.
    AdSettings& s = net->settings();
    auto inter = net->create_interstitial("x");
    inter->request();
    auto& v = make();
    seconds(1.1);
    s.load_delay = 3;
    v.OnWatchVideoClicked();
    v.OnclickBackBtn();
    s.load_delay = 1;
    v.OnWatchVideoClicked();
    s.show_length = 1.5;
    ASSERT_TRUE(inter->show_full_screen());
    seconds(1.1);
    EXPECT_TRUE(v.adReward->loaded());
    EXPECT_EQ(net->shows(AdKind::Rewarded), 0);
    seconds(2);
    EXPECT_EQ(net->shows(AdKind::Rewarded), 1);
    EXPECT_FALSE(v.adReward->loaded());  // it is the one on screen
}

TEST_F(RewardVideoTest, ADestroyedButtonLeavesNoHandlersOnItsAd) {
    auto& v = make();
    v.OnWatchVideoClicked();
    auto ad = v.adReward;
    g.rt.destroy(v.game_object());
    seconds(7);
    EXPECT_FALSE(ad->on_loaded || ad->on_earned_reward || ad->on_closed);
    EXPECT_EQ(net->shows(AdKind::Rewarded), 0);
    EXPECT_FALSE(logged("Reward Reward AD Loaded"));
}

}  // namespace
}  // namespace sortie
