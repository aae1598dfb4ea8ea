/*
 * Requests, shows and replaces ads through the AdNetworks module; without that module the requests
 * do nothing. awake() settles which object is the shared instance and fixes the unit ids before
 * the first interstitial and banner are requested. The level and pause calls meet in
 * interstitial_policy(), which shows a loaded interstitial or starts a video load. A video load
 * comes back through on_video_loaded(), which shows it, and the start and complete reports slow
 * the game clock and put it back. Rewarded ads stand apart: LoadRewardedAd() has to run before
 * ShowRewardedVideo() can show anything.
 */
#include "ads/ads_script.h"

#include "ads/change_ads.h"
#include "ads/custom_inter.h"
#include "ads/tolvo_reward_based_video.h"
#include "shell/game_names.h"

namespace sortie {

// Filled by awake() once an object has passed the duplicate check, and read through live().
ClassWide<Ref<AdsScript>> AdsScript::instance;

void AdsScript::bind(Binder<AdsScript>& b) {
    b.field("TestAD", &AdsScript::TestAD);
    b.field("BannerAD_ID", &AdsScript::BannerAD_ID);
    b.field("Interstitial_ID", &AdsScript::Interstitial_ID);
    b.field("RewardedAds_ID", &AdsScript::RewardedAds_ID);
    b.field("Vexta_AD_ID", &AdsScript::Vexta_AD_ID);
    b.method("ShowInterstitial", &AdsScript::ShowInterstitial);
    b.method("ShowAdOnLevelCompleteOrPause", &AdsScript::ShowAdOnLevelCompleteOrPause);
    b.method("ShowAdOnLevelFail", &AdsScript::ShowAdOnLevelFail);
    b.method("ShowVextaAD", &AdsScript::ShowVextaAD);
    b.method("ShowBanner", &AdsScript::ShowBanner);
    b.method("ShowBannerTopRight", &AdsScript::ShowBannerTopRight);
    b.method("HideBannerTopRight", &AdsScript::HideBannerTopRight);
    b.method("RemoveBanner", &AdsScript::RemoveBanner);
    b.method("LoadInterstitialAds", &AdsScript::LoadInterstitialAds);
    b.method("LoadInerstitialAd", &AdsScript::LoadInerstitialAd);
    b.method("LoadRewardedAd", &AdsScript::LoadRewardedAd);
    b.method("ShowRewardedVideo", &AdsScript::ShowRewardedVideo);
    b.method("LoadingMain", &AdsScript::LoadingMain);
    b.method("LoadRemoteSettingParameters", &AdsScript::LoadRemoteSettingParameters);
}

AdsScript* AdsScript::live(Runtime& rt) {
    return instance.of(rt).get();
}

AdNetworks* AdsScript::networks() const {
    return runtime().module<AdNetworks>();
}

void AdsScript::awake() {
    // The start-up scene can be loaded again later in a run; its copy of the ad manager must
    // not take over from the one that lives on, nor request ads a second time.
    if (AdsScript* first = live(runtime()); first && first != this) {
        runtime().destroy_immediate(game_object());
        return;
    }
    // A run starts at normal speed whatever the clock was before. A duplicate has already returned
    // above, so it cannot unpause a running scene.
    runtime().set_time_scale(1);
    instance.of(runtime()) = Ref<AdsScript>(this);
    runtime().keep_across_loads(game_object());
    // The ids must be swapped before the requests below, which read them. Vexta_AD_ID keeps its
    // value, because the video network takes the test switch as an argument of its own.
    if (TestAD) {
        BannerAD_ID = kTestBannerId;
        Interstitial_ID = kTestInterstitialId;
        RewardedAds_ID = kTestRewardedId;
    }
    if (AdNetworks* net = networks()) net->initialize_video(Vexta_AD_ID, TestAD, this);
    LoadInterstitialAds();
    LoadBannerAD(BannerSize::MediumRectangle, BannerPosition::TopLeft);
}

// ---- interstitials ---------------------------------------------------------------------------

void AdsScript::ShowInterstitial() {
    log("Call to Interstitial");
    interstitial_policy();
}
void AdsScript::ShowAdOnLevelCompleteOrPause() {
    interstitial_policy();
}
void AdsScript::ShowAdOnLevelFail() {
    interstitial_policy();
}
void AdsScript::ShowVextaAD() {
    LoadInerstitialAd();
}

// A new interstitial is requested only after one has been shown. While the current one is loading,
// or if it never fills, each call goes to the video instead. Two calls in a row show this: the
// first shows the loaded ad, the second finds its replacement still loading and starts a video
// load.
void AdsScript::interstitial_policy() {
    if (interstitalAd && interstitalAd->loaded()) {
        interstitalAd->show_full_screen();
        // Must follow the show, since it overwrites interstitalAd with an ad that has not loaded
        // yet.
        LoadInterstitialAds();
    } else {
        LoadInerstitialAd();
    }
}

void AdsScript::LoadInterstitialAds() {
    AdNetworks* net = networks();
    if (!net) return;
    interstitalAd = net->create_interstitial(Interstitial_ID);
    interstitalAd->request();
}

// Goes to the video network, unlike LoadInterstitialAds(). Nothing is shown here: the show follows
// when on_video_loaded() reports the placement.
void AdsScript::LoadInerstitialAd() {
    if (AdNetworks* net = networks()) net->load_video("video", this);
}

// ---- banners ---------------------------------------------------------------------------------

void AdsScript::LoadBannerAD(BannerSize size, BannerPosition position) {
    AdNetworks* net = networks();
    if (!net) return;
    bannerView = net->create_banner(BannerAD_ID, size, position);
    bannerView->request();
}

// The old banner goes before the name is looked up, so an unknown name leaves no banner at all.
// The match is exact: "topleft" finds nothing, "TopLeft" gives a standard banner in that corner.
void AdsScript::ShowBanner(const std::string& name) {
    RemoveBanner();
    struct Layout {
        const char* name;
        BannerSize size;
        BannerPosition position;
    };
    // Size and position come from this table, not from the wording of the name: "TopLeft" is a
    // standard banner, while "BottomLeft" is a medium rectangle.
    static constexpr Layout kLayouts[] = {
        {"TopLeft", BannerSize::Standard, BannerPosition::TopLeft},
        {"TopCenter", BannerSize::Standard, BannerPosition::Top},
        {"TopCenterBig", BannerSize::MediumRectangle, BannerPosition::Top},
        {"TopRight", BannerSize::Standard, BannerPosition::TopRight},
        {"BottomLeft", BannerSize::MediumRectangle, BannerPosition::BottomLeft},
        {"BottomRight", BannerSize::MediumRectangle, BannerPosition::BottomRight},
        {"BottomCenter", BannerSize::Standard, BannerPosition::Bottom},
        {"CenterBig", BannerSize::MediumRectangle, BannerPosition::Top},
        {"Smart", BannerSize::Smart, BannerPosition::Top},
        {"BottomBannerSmall", BannerSize::Standard, BannerPosition::Bottom},
    };
    for (const Layout& l : kLayouts)
        if (name == l.name) {
            LoadBannerAD(l.size, l.position);
            return;
        }
}

void AdsScript::ShowBannerTopRight() {
    if (bannerView) bannerView->show();
}

void AdsScript::HideBannerTopRight() {
    if (bannerView) bannerView->hide();
}

void AdsScript::RemoveBanner() {
    if (bannerView) bannerView->destroy();
}

// ---- rewarded ads ----------------------------------------------------------------------------

void AdsScript::LoadRewardedAd() {
    AdNetworks* net = networks();
    if (!net) return;
    rewardedAds = net->create_rewarded(RewardedAds_ID);
    rewardedAds->request();
    // The handlers capture a Ref, not `this`: the ad may report after this object is gone.
    Ref<AdsScript> self(this);
    rewardedAds->on_loaded = [self] {
        if (self) self->log("HandleRewardedAdLoaded event received");
    };
    rewardedAds->on_opening = [self] {
        if (self) self->log("HandleRewardedAdOpening event received");
    };
    rewardedAds->on_failed_to_show = [self](const std::string& message) {
        if (self) self->log("HandleRewardedAdFailedToShow event received with message: " + message);
    };
    // The amount and type from the network are only logged. The payment is a fixed 1000 added to
    // the stored value: with 500 stored and a report of 10 coins, the store ends at 1500.
    rewardedAds->on_earned_reward = [self](double amount, const std::string& type) {
        if (!self) return;
        self->log("HandleRewardedAdRewarded event received for " + detail::format_float(amount) +
                  " " + type);
        self->log("Congratulation You Recevie 1000 Coins");
        Store& s = self->store();
        s.set_int(keys::mm, s.get_int(keys::mm) + 1000);
    };
    rewardedAds->on_closed = [self] {
        if (self) self->log("HandleRewardedAdClosed event received");
    };
    // Only logs the state just after the request, so an ad that is still loading gives "False".
    CheckRewardedVideoLoaded();
}

void AdsScript::ShowRewardedVideo() {
    // Does nothing before the first LoadRewardedAd() or while the ad is still loading; the caller
    // is not told.
    if (!rewardedAds || !rewardedAds->loaded()) return;
    rewardedAds->show_full_screen();
    // Gets the next ad ready. It comes after the show because it replaces rewardedAds.
    LoadRewardedAd();
}

bool AdsScript::CheckRewardedVideoLoaded() {
    const bool loaded = rewardedAds && rewardedAds->loaded();
    log(loaded ? "True" : "False");
    return loaded;
}

// ---- video network reports -------------------------------------------------------------------

void AdsScript::on_video_initialized() {
    log("Vexta Ads initialization complete.");
}

void AdsScript::on_video_initialize_failed(VideoError e, const std::string& message) {
    log(std::string("Vexta Ads Initialization Failed: ") + video_error_name(e) + " - " + message);
}

void AdsScript::on_video_loaded(const std::string& placement) {
    log("OnVextaAdsAdLoaded");
    // A loaded video is shown at once, so asking for a load amounts to asking for a show as soon
    // as the network can deliver.
    if (AdNetworks* net = networks()) net->show_video(placement, this);
}

void AdsScript::on_video_load_failed(const std::string& placement, VideoError e,
                                     const std::string& message) {
    log("Error showing Ad Unit " + placement + ": " + video_error_name(e) + " - " + message);
}

void AdsScript::on_video_show_start(const std::string&) {
    log("OnVextaAdsShowStart");
    // Only the first start saves the clock. A second start before the complete report would
    // otherwise save 0.001, and the game would stay nearly stopped afterwards.
    if (!video_on_screen_) clock_before_video_ = runtime().time().time_scale;
    video_on_screen_ = true;
    runtime().set_time_scale(kVideoClock);
}

void AdsScript::on_video_show_click(const std::string&) {
    log("OnVextaAdsShowClick");
}

void AdsScript::on_video_show_failure(const std::string&, VideoError, const std::string&) {
    log("OnVextaAdsShowFailure");
}

// Restores the clock only if it still reads kVideoClock. A mission paused at 0 goes to 0.001 and
// back to 0; if a scene set it to 1 during the video, 1 differs from 0.001 and stays.
void AdsScript::on_video_show_complete(const std::string& placement, VideoShowState state) {
    log(std::string("OnVextaAdsShowComplete ") + video_show_state_name(state));
    if (placement == "Rewarded_Android" && state == VideoShowState::Completed)
        log("rewared Player");
    // A scene that set the clock while the video played has the last word.
    if (video_on_screen_ && runtime().time().time_scale == kVideoClock)
        runtime().set_time_scale(clock_before_video_);
    video_on_screen_ = false;
}

// Registers the four ad component types in one call; the test fixtures make it before they create
// any ad object.
void register_ads_types(TypeRegistry& types) {
    types.add<AdsScript>("AdsScript");
    types.add<TolvoRewardBasedVideo>("TolvoRewardBasedVideo");
    types.add<ChangeAds>("ChangeAds");
    types.add<CustomInter>("CustomInter");
}

}  // namespace sortie
