#pragma once
// The game's one ad manager. It lives from the first scene to the end of the run and every
// other scene reaches it through its shared instance: banners and interstitials from the banner
// network, the video network's "video" placement whenever no interstitial is ready.

#include <memory>
#include <string>

#include "kits/ads/ad_networks.h"
#include "platform/core/class_wide.h"
#include "platform/core/runtime.h"

namespace sortie {

class AdsScript : public Behaviour, public VideoListener {
public:
    static void bind(Binder<AdsScript>& b);
    // The live ad manager, or nullptr.
    static AdsScript* live(Runtime& rt);
    static ClassWide<Ref<AdsScript>> instance;

    // The test switch and ids are settings on the object.
    bool TestAD = false;
    std::string BannerAD_ID;
    std::string Interstitial_ID;
    std::string RewardedAds_ID;
    std::string Vexta_AD_ID;

    std::shared_ptr<NetworkAd> bannerView;
    std::shared_ptr<NetworkAd> interstitalAd;
    std::shared_ptr<NetworkAd> rewardedAds;

    void ShowInterstitial();
    void ShowAdOnLevelCompleteOrPause();
    void ShowAdOnLevelFail();
    void ShowVextaAD();
    void ShowBanner(const std::string& name);
    void LoadBannerAD(BannerSize size, BannerPosition position);
    void ShowBannerTopRight();
    void HideBannerTopRight();
    void RemoveBanner();
    void LoadInterstitialAds();
    void LoadInerstitialAd();
    void LoadRewardedAd();
    void ShowRewardedVideo();
    bool CheckRewardedVideoLoaded();
    void LoadingMain() {}
    void LoadRemoteSettingParameters() {}

    void awake() override;

    // The video network's reports.
    void on_video_initialized() override;
    void on_video_initialize_failed(VideoError e, const std::string& message) override;
    void on_video_loaded(const std::string& placement) override;
    void on_video_load_failed(const std::string& placement, VideoError e,
                              const std::string& message) override;
    void on_video_show_start(const std::string& placement) override;
    void on_video_show_click(const std::string& placement) override;
    void on_video_show_failure(const std::string& placement, VideoError e,
                               const std::string& message) override;
    void on_video_show_complete(const std::string& placement, VideoShowState state) override;

    // The test ad-unit ids the banner network publishes for its stand-in.
    static constexpr const char* kTestBannerId = "test/banner";
    static constexpr const char* kTestInterstitialId = "test/interstitial";
    static constexpr const char* kTestRewardedId = "test/rewarded";

private:
    void interstitial_policy();
    AdNetworks* networks() const;

    // The clock as it stood when a video took the screen, put back when the video ends: a
    // paused mission stays paused behind its panel, a running one runs on.
    static constexpr float kVideoClock = 0.001f;
    float clock_before_video_ = 1;
    bool video_on_screen_ = false;
};

void register_ads_types(TypeRegistry& types);

}  // namespace sortie
