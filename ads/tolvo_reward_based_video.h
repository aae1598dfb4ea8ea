#pragma once
// The watch-a-video button: requests a rewarded ad from the banner network when pressed, plays
// it as soon as it has loaded and fires its reward event when the network says the reward was
// earned. It pays nothing itself; the screen that carries it wires its own reward operation to
// the event. It is also what initialises the banner network, which the ad manager never does.

#include <memory>
#include <string>

#include "kits/ads/ad_networks.h"
#include "platform/core/event.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"
#include "platform/modules/ui.h"

namespace sortie {

class TolvoRewardBasedVideo : public Behaviour {
public:
    static void bind(Binder<TolvoRewardBasedVideo>& b);

    static constexpr const char* kLoadingCaption = "Loading Ad...";
    static constexpr const char* kNotAvailableCaption = "Video is not available";
    // Real seconds after a press until the caption gives up on the video, loaded or not.
    static constexpr double kFailNoticeDelay = 6;

    std::shared_ptr<NetworkAd> adReward;  // the ad of the latest request
    std::string idReward;                 // chosen at start from the two ids below
    Ref<Button> BtnReward;
    Ref<Text> CommentText;
    std::string HeadingText;  // the idle caption
    Event OnUserEarnedRewardEvent{Arg::Kind::None};

    // The ad-unit ids: the network's published test id while the ad manager's TestAD is on,
    // else the game's own.
    std::string TestRewardedId = "test/rewarded";
    std::string GameRewardedId = "sortie/rewarded";

    void OnWatchVideoClicked();
    void OnclickBackBtn();
    void RequestRewardAd();
    void ShowRewardAd();

    void start() override;
    void on_destroy() override;

private:
    Sequence fail_notice();
    void unsubscribe();
};

}  // namespace sortie
