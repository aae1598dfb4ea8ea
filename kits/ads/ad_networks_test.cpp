// The stand-in ad networks: fills, delays, show lengths and rewards as steered.

#include <gtest/gtest.h>

#include "kits/ads/ad_networks.h"
#include "platform/core/test_support.h"

namespace sortie {
namespace {

struct Listener : Behaviour, VideoListener {
    std::vector<std::string> heard;
    void on_video_initialized() override { heard.push_back("init"); }
    void on_video_initialize_failed(VideoError e, const std::string&) override {
        heard.push_back(std::string("init failed ") + video_error_name(e));
    }
    void on_video_loaded(const std::string& p) override { heard.push_back("loaded " + p); }
    void on_video_load_failed(const std::string& p, VideoError e, const std::string&) override {
        heard.push_back("load failed " + p + " " + video_error_name(e));
    }
    void on_video_show_start(const std::string& p) override { heard.push_back("start " + p); }
    void on_video_show_failure(const std::string& p, VideoError e, const std::string&) override {
        heard.push_back("show failed " + p + " " + video_error_name(e));
    }
    void on_video_show_complete(const std::string& p, VideoShowState s) override {
        heard.push_back("complete " + p + " " + video_show_state_name(s));
    }
};

struct AdNetworksTest : ::testing::Test {
    test::TestGame g;
    AdNetworks* net = nullptr;
    void SetUp() override { net = &g.rt.add_module<AdNetworks>(); }
    void seconds(double s) { g.step(static_cast<int>(s * 60 + 0.5)); }
};

TEST_F(AdNetworksTest, RewardedAdLoadsShowsEarnsAndCloses) {
    std::vector<std::string> heard;
    auto ad = net->create_rewarded("unit");
    ad->on_loaded = [&] { heard.push_back("loaded"); };
    ad->on_opening = [&] { heard.push_back("opening"); };
    ad->on_earned_reward = [&](double, const std::string& type) {
        heard.push_back("earned " + type);
    };
    ad->on_closed = [&] { heard.push_back("closed"); };
    ad->request();
    EXPECT_FALSE(ad->loaded());
    seconds(0.9);
    EXPECT_FALSE(ad->loaded());
    seconds(0.2);
    ASSERT_TRUE(ad->loaded());
    g.rt.set_time_scale(0);  // ads run in real time
    EXPECT_TRUE(ad->show_full_screen());
    AdKind kind;
    ASSERT_TRUE(net->full_screen_showing(kind));
    EXPECT_EQ(kind, AdKind::Rewarded);
    seconds(5.1);
    EXPECT_FALSE(net->full_screen_showing(kind));
    EXPECT_EQ(heard, (std::vector<std::string>{"loaded", "opening", "earned coins", "closed"}));
    EXPECT_EQ(net->shows(AdKind::Rewarded), 1);
    EXPECT_FALSE(ad->show_full_screen());  // one show per ad object
}

TEST_F(AdNetworksTest, SteeredNoFillAndNoReward) {
    net->settings().fill[static_cast<int>(AdKind::Interstitial)] = false;
    net->settings().reward[static_cast<int>(AdKind::Rewarded)] = false;
    bool failed = false, earned = false, closed = false;
    auto inter = net->create_interstitial("i");
    inter->on_failed_to_load = [&](const std::string&) { failed = true; };
    inter->request();
    auto rew = net->create_rewarded("r");
    rew->on_earned_reward = [&](double, const std::string&) { earned = true; };
    rew->on_closed = [&] { closed = true; };
    rew->request();
    seconds(1.1);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(inter->show_full_screen());
    ASSERT_TRUE(rew->show_full_screen());
    seconds(5.1);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(earned);
}

TEST_F(AdNetworksTest, BannersShowOnceLoadedAndStayHiddenWhenHidden) {
    EXPECT_EQ(net->banner_state(), "none");
    auto a = net->create_banner("b", BannerSize::MediumRectangle, BannerPosition::TopLeft);
    a->request();
    EXPECT_EQ(net->banner_state(), "hidden");
    seconds(1.1);
    EXPECT_EQ(net->banner_state(), "shown");
    a->hide();
    EXPECT_EQ(net->banner_state(), "hidden");
    a->show();
    auto b = net->create_banner("b", BannerSize::Standard, BannerPosition::Top);
    b->request();
    b->hide();  // hidden before it loads: stays hidden
    a->destroy();
    seconds(1.1);
    EXPECT_EQ(net->banner_state(), "hidden");
    b->destroy();
    EXPECT_EQ(net->banner_state(), "none");
    a->show();  // harmless on a destroyed banner
    EXPECT_EQ(net->banner_state(), "none");
}

TEST_F(AdNetworksTest, VideoNetworkInitialisesLoadsAndShowsByPlacement) {
    auto& l = g.rt.create_object("Ads").add_component<Listener>();
    net->load_video("video", &l);  // before initialisation
    net->initialize_video("1234", true, &l);
    seconds(1.1);
    EXPECT_TRUE(net->video_initialized());
    net->show_video("video", &l);  // not loaded
    net->load_video("video", &l);
    seconds(1.1);
    net->show_video("video", &l);
    seconds(5.1);
    EXPECT_EQ(l.heard, (std::vector<std::string>{"load failed video NOT_INITIALIZED", "init",
                                                 "show failed video NOT_READY", "loaded video",
                                                 "start video", "complete video COMPLETED"}));
    EXPECT_EQ(net->shows(AdKind::Video), 1);
}

TEST_F(AdNetworksTest, DestroyedListenerHearsNothing) {
    auto& l = g.rt.create_object("Ads").add_component<Listener>();
    net->initialize_video("", false, &l);
    g.rt.destroy(l.game_object());
    seconds(1.1);  // the failure report finds nobody and nothing breaks
    EXPECT_FALSE(net->video_initialized());
}

// The game makes a new interstitial for every show. The network hands out again an ad object
// that neither the game nor the network holds any more, as new: idle, without the handlers it
// had, under the id asked for. One that is still held (in the game's hands, or showing) is not
// touched.
TEST_F(AdNetworksTest, AnAdNoOneHoldsComesBackAsNew) {
    int old_heard = 0;
    auto first = net->create_interstitial("unit/one");
    first->on_loaded = [&] { ++old_heard; };
    first->on_closed = [&] { ++old_heard; };
    first->request();
    seconds(1.1);
    ASSERT_TRUE(first->loaded());
    g.rt.set_time_scale(0);
    ASSERT_TRUE(first->show_full_screen());
    old_heard = 0;
    const std::weak_ptr<NetworkAd> kept = first;
    const NetworkAd* was = first.get();
    first.reset();
    // Still on screen: the network holds it, so a new one is made.
    auto second = net->create_interstitial("unit/one");
    EXPECT_NE(second.get(), was);
    seconds(5.1);  // the first one closes
    EXPECT_EQ(old_heard, 1);
    // Held by the game: never handed out twice.
    auto third = net->create_interstitial("unit/one");
    EXPECT_NE(third.get(), second.get());
    // Let go and done with: the same object, as new.
    third.reset();
    auto fourth = net->create_interstitial("unit/two");
    ASSERT_FALSE(kept.expired());
    EXPECT_EQ(fourth, kept.lock());
    EXPECT_EQ(fourth->unit_id(), "unit/two");
    EXPECT_EQ(fourth->kind(), AdKind::Interstitial);
    EXPECT_FALSE(fourth->loaded());
    EXPECT_FALSE(fourth->on_loaded);
    EXPECT_FALSE(fourth->on_closed);
    old_heard = 0;
    int heard = 0;
    fourth->on_loaded = [&] { ++heard; };
    EXPECT_FALSE(fourth->show_full_screen());  // not loaded yet
    fourth->request();
    seconds(1.1);
    EXPECT_TRUE(fourth->loaded());
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(old_heard, 0);
    // A rewarded ad is never made out of an interstitial.
    fourth.reset();
    auto rewarded = net->create_rewarded("unit/two");
    EXPECT_EQ(rewarded->kind(), AdKind::Rewarded);
    EXPECT_NE(rewarded.get(), was);
}

}  // namespace
}  // namespace sortie
