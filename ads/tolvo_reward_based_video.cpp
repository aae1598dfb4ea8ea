#include "ads/tolvo_reward_based_video.h"

#include "ads/ads_script.h"

namespace sortie {

void TolvoRewardBasedVideo::bind(Binder<TolvoRewardBasedVideo>& b) {
    b.field("idReward", &TolvoRewardBasedVideo::idReward);
    b.field("BtnReward", &TolvoRewardBasedVideo::BtnReward);
    b.field("CommentText", &TolvoRewardBasedVideo::CommentText);
    b.field("HeadingText", &TolvoRewardBasedVideo::HeadingText);
    b.field("OnUserEarnedRewardEvent", &TolvoRewardBasedVideo::OnUserEarnedRewardEvent);
    b.field("TestRewardedId", &TolvoRewardBasedVideo::TestRewardedId);
    b.field("GameRewardedId", &TolvoRewardBasedVideo::GameRewardedId);
    b.method("OnWatchVideoClicked", &TolvoRewardBasedVideo::OnWatchVideoClicked);
    b.method("OnclickBackBtn", &TolvoRewardBasedVideo::OnclickBackBtn);
    b.method("RequestRewardAd", &TolvoRewardBasedVideo::RequestRewardAd);
    b.method("ShowRewardAd", &TolvoRewardBasedVideo::ShowRewardAd);
}

void TolvoRewardBasedVideo::start() {
    CommentText->set_text(HeadingText);
    // Without a live ad manager there is no test switch to read: the game's own id is used.
    const AdsScript* ads = AdsScript::live(runtime());
    if (ads && ads->TestAD) {
        idReward = TestRewardedId;
        log("Test Tolvo reward");
    } else {
        idReward = GameRewardedId;
        log("Original Tolvo reward");
    }
    if (AdNetworks* net = runtime().module<AdNetworks>()) net->initialize_banner_network();
}

void TolvoRewardBasedVideo::OnWatchVideoClicked() {
    BtnReward->set_interactable(false);
    CommentText->set_text(kLoadingCaption);
    RequestRewardAd();
    start_sequence(fail_notice(), "fail notice");
}

void TolvoRewardBasedVideo::OnclickBackBtn() {
    BtnReward->set_interactable(true);
    CommentText->set_text(HeadingText);
}

void TolvoRewardBasedVideo::RequestRewardAd() {
    AdNetworks* net = runtime().module<AdNetworks>();
    if (!net) return;
    adReward = net->create_rewarded(idReward);
    // The network may report after this button is gone: the handlers hold a Ref, not `this`.
    Ref<TolvoRewardBasedVideo> self(this);
    adReward->on_loaded = [self] {
        if (!self) return;
        self->log("Reward Reward AD Loaded");
        // Shows whichever ad is current, which need not be the one that just loaded.
        self->ShowRewardAd();
    };
    adReward->on_earned_reward = [self](double, const std::string&) {
        if (!self) return;
        self->log("Reward Success");
        self->OnUserEarnedRewardEvent.invoke(self->runtime());
    };
    adReward->on_closed = [self] {
        if (!self) return;
        self->BtnReward->set_interactable(true);
        self->CommentText->set_text(self->HeadingText);
        self->log("Reward AD Close");
        self->unsubscribe();
    };
    // A refused show would leave the button disabled for good: it ends the request as a close
    // does, without a reward.
    adReward->on_failed_to_show = [self](const std::string& message) {
        if (!self) return;
        self->BtnReward->set_interactable(true);
        self->CommentText->set_text(self->HeadingText);
        self->log("Reward AD failed to show: " + message);
        self->unsubscribe();
    };
    adReward->request();
}

void TolvoRewardBasedVideo::ShowRewardAd() {
    if (adReward && adReward->loaded()) adReward->show_full_screen();
}

void TolvoRewardBasedVideo::on_destroy() {
    unsubscribe();
}

void TolvoRewardBasedVideo::unsubscribe() {
    if (!adReward) return;
    adReward->on_loaded = nullptr;
    adReward->on_earned_reward = nullptr;
    adReward->on_closed = nullptr;
    adReward->on_failed_to_show = nullptr;
}

Sequence TolvoRewardBasedVideo::fail_notice() {
    // Real time: the completion panel stops the game clock. Nothing cancels it, not even a
    // video that loaded and closed in the meantime.
    co_await real_seconds(kFailNoticeDelay);
    CommentText->set_text(kNotAvailableCaption);
}

}  // namespace sortie
