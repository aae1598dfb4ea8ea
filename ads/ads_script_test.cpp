// The ad manager over the stand-in networks.

#include <gtest/gtest.h>

#include "ads/ads_script.h"
#include "platform/core/test_support.h"

namespace sortie {
namespace {

struct AdsTest : ::testing::Test {
    test::TestGame g;
    AdNetworks* net = nullptr;
    void SetUp() override {
        register_ads_types(g.types);
        net = &g.rt.add_module<AdNetworks>();
    }
    AdsScript& make(bool test_ad = false) {
        GameObject& o = g.rt.create_object("Ads");
        o.set_active(false);
        auto& a = o.add_component<AdsScript>();
        a.TestAD = test_ad;
        a.BannerAD_ID = "own/banner";
        a.Vexta_AD_ID = "4242";
        o.set_active(true);
        return a;
    }
    void seconds(double s) { g.step(static_cast<int>(s * 60 + 0.5)); }
};

TEST_F(AdsTest, CreationRequestsTheStartUpAds) {
    AdsScript& a = make(true);
    EXPECT_EQ(AdsScript::live(g.rt), &a);
    EXPECT_EQ(a.BannerAD_ID, AdsScript::kTestBannerId);
    EXPECT_EQ(a.Vexta_AD_ID, "4242");  // never overwritten
    EXPECT_TRUE(net->video_test_mode() || !net->video_initialized());
    seconds(1.1);
    EXPECT_TRUE(net->video_initialized());
    EXPECT_EQ(net->banner_state(), "shown");
    EXPECT_EQ(a.bannerView->size(), BannerSize::MediumRectangle);
    EXPECT_EQ(a.bannerView->position(), BannerPosition::TopLeft);
    EXPECT_TRUE(g.rt.log().contains("Vexta Ads initialization complete."));
}

TEST_F(AdsTest, SecondManagerDestroysItselfAndTheFirstStays) {
    AdsScript& first = make();
    seconds(1.1);
    const int banners = static_cast<int>(net->banners().size());
    GameObject& dup = g.rt.create_object("Ads");
    dup.add_component<AdsScript>();
    EXPECT_EQ(AdsScript::live(g.rt), &first);
    EXPECT_EQ(g.rt.find("Ads"), &first.game_object());
    seconds(1.1);
    EXPECT_EQ(static_cast<int>(net->banners().size()), banners);  // no second banner request
}

TEST_F(AdsTest, InterstitialPolicyShowsALoadedOneElseTheVideo) {
    AdsScript& a = make();
    seconds(1.1);  // the creation interstitial has loaded
    a.ShowInterstitial();
    EXPECT_EQ(net->shows(AdKind::Interstitial), 1);
    EXPECT_TRUE(g.rt.log().contains("Call to Interstitial"));
    seconds(5.1);  // the new request loaded meanwhile; use it up, then call again at once
    a.ShowInterstitial();
    a.ShowInterstitial();  // the replacement is not loaded yet: a video load instead
    EXPECT_EQ(net->shows(AdKind::Interstitial), 2);
    EXPECT_FALSE(g.rt.log().contains("OnVextaAdsAdLoaded"));
    seconds(1.1);
    // Loaded while the interstitial is still on screen, so its show is refused, and logged.
    EXPECT_TRUE(g.rt.log().contains("OnVextaAdsAdLoaded"));
    EXPECT_TRUE(g.rt.log().contains("OnVextaAdsShowFailure"));
    EXPECT_EQ(net->shows(AdKind::Video), 0);
}

TEST_F(AdsTest, AFailedInterstitialSendsEveryLaterRequestToTheVideo) {
    net->settings().fill[static_cast<int>(AdKind::Interstitial)] = false;
    AdsScript& a = make();
    seconds(1.1);
    for (int i = 0; i < 2; ++i) {
        a.ShowInterstitial();
        seconds(1.1);
        EXPECT_TRUE(net->shows(AdKind::Video) == i + 1);
        seconds(5.1);
    }
    EXPECT_EQ(net->shows(AdKind::Interstitial), 0);
}

// The video nearly stops the clock and gives back the clock it found: a paused mission stays
// paused behind its panel, a running game runs on.
TEST_F(AdsTest, VideoShowNearlyStopsTheClockAndRestoresTheOneItFound) {
    for (const float before : {0.0f, 1.0f, 0.5f}) {
        SCOPED_TRACE(before);
        AdsScript& a = make();
        seconds(1.1);
        g.rt.set_time_scale(before);
        a.ShowVextaAD();
        seconds(1.1);
        EXPECT_FLOAT_EQ(g.rt.time().time_scale, 0.001f);
        seconds(5.1);
        EXPECT_FLOAT_EQ(g.rt.time().time_scale, before);
        g.rt.destroy(a.game_object());
        seconds(0.1);
    }
}

// A scene that sets the clock while the video plays (a load that starts the clock) keeps it.
TEST_F(AdsTest, AClockSetDuringTheVideoStands) {
    AdsScript& a = make();
    seconds(1.1);
    g.rt.set_time_scale(0);
    a.ShowVextaAD();
    seconds(1.1);
    g.rt.set_time_scale(1);
    seconds(5.1);
    EXPECT_FLOAT_EQ(g.rt.time().time_scale, 1);
}

TEST_F(AdsTest, ShowBannerTable) {
    AdsScript& a = make();
    seconds(1.1);
    struct Case {
        const char* name;
        BannerSize size;
        BannerPosition pos;
    };
    const Case cases[] = {{"CenterBig", BannerSize::MediumRectangle, BannerPosition::Top},
                          {"TopCenterBig", BannerSize::MediumRectangle, BannerPosition::Top},
                          {"Smart", BannerSize::Smart, BannerPosition::Top},
                          {"BottomBannerSmall", BannerSize::Standard, BannerPosition::Bottom},
                          {"BottomLeft", BannerSize::MediumRectangle, BannerPosition::BottomLeft}};
    for (const Case& c : cases) {
        a.ShowBanner(c.name);
        ASSERT_EQ(net->banners().size(), 1u) << c.name;
        EXPECT_EQ(a.bannerView->size(), c.size) << c.name;
        EXPECT_EQ(a.bannerView->position(), c.pos) << c.name;
    }
    a.ShowBanner("topleft");  // names match exactly: no banner at all
    EXPECT_EQ(net->banner_state(), "none");
    a.HideBannerTopRight();  // harmless without a banner
    a.ShowBannerTopRight();
}

TEST_F(AdsTest, EarnedRewardAddsExactlyAThousandToMm) {
    AdsScript& a = make();
    g.rt.store().set_int("mm", 500);
    a.ShowRewardedVideo();  // nothing requested yet: nothing happens
    a.LoadRewardedAd();
    EXPECT_TRUE(g.rt.log().contains("False"));
    seconds(1.1);
    a.ShowRewardedVideo();
    seconds(5.1);
    EXPECT_EQ(g.rt.store().get_int("mm"), 1500);
    EXPECT_TRUE(g.rt.log().contains("HandleRewardedAdRewarded event received for 10 coins"));
    EXPECT_EQ(g.rt.store().get_int("TotalCoins"), 0);
}

}  // namespace
}  // namespace sortie
