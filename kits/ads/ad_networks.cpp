/*
 * Plays the part of the ad networks with timers and settings: a request or a show sets a due time,
 * and frame_begin later carries out what has come due and calls the handlers. Banners,
 * interstitials and rewarded ads are shared NetworkAd objects with their own state, while videos
 * are named placements worked through a queue of jobs. The two sides share one screen, so
 * full_screen_showing is asked before either starts a show. Nothing completes unless frame_begin
 * keeps being called.
 */
#include "kits/ads/ad_networks.h"

#include <algorithm>
#include <array>

namespace sortie {

const char* ad_kind_name(AdKind k) {
    switch (k) {
        case AdKind::Banner:
            return "banner";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Rewarded:
            return "rewarded";
        case AdKind::Video:
            return "video";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from a number.
    return "?";
}

const char* video_error_name(VideoError e) {
    switch (e) {
        case VideoError::NotInitialized:
            return "NOT_INITIALIZED";
        case VideoError::NoFill:
            return "NO_FILL";
        case VideoError::NotReady:
            return "NOT_READY";
        case VideoError::InvalidArgument:
            return "INVALID_ARGUMENT";
    }
    return "UNKNOWN";
}

const char* video_show_state_name(VideoShowState s) {
    switch (s) {
        case VideoShowState::Completed:
            return "COMPLETED";
        case VideoShowState::Skipped:
            return "SKIPPED";
        case VideoShowState::Unknown:
            return "UNKNOWN";
    }
    return "UNKNOWN";
}

// ---- ad objects --------------------------------------------------------------------------------

void NetworkAd::request() {
    // The network is handed a shared reference to the ad, so the ad must itself be owned by a
    // shared_ptr. After destroy the request is dropped without calling a handler.
    if (net_ && !destroyed_) net_->request(shared_from_this());
}

bool NetworkAd::show_full_screen() {
    return net_ && net_->show_full_screen(*this);
}

void NetworkAd::show() {
    hidden_ = false;
}
void NetworkAd::hide() {
    hidden_ = true;
}

// Takes the ad off the banner list and makes later requests do nothing; a second call returns at
// once. Full-screen ads are not on that list, so for them just the flag changes. The flag is set
// before the erase because that may release the last reference.
void NetworkAd::destroy() {
    if (destroyed_ || !net_) return;
    destroyed_ = true;
    auto& list = net_->banners_;
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](const auto& b) { return b.get() == this; }),
        list.end());
}

// Run when a pooled ad is handed out again, so that its previous user's handlers are not called
// for the new one.
void NetworkAd::clear_handlers() {
    on_loaded = nullptr;
    on_failed_to_load = nullptr;
    on_opening = nullptr;
    on_failed_to_show = nullptr;
    on_earned_reward = nullptr;
    on_closed = nullptr;
}

// ---- the networks ------------------------------------------------------------------------------

namespace {
constexpr std::array<AdKind, 2> kFullScreenKinds = {AdKind::Interstitial, AdKind::Rewarded};
// The game holds at most one ad of each kind at a time, and the network one more while it shows.
constexpr std::size_t kSparesPerKind = 2;
// Room for an ad unit id as the networks write them ("ca-app-pub-...~..." runs to 40 or so).
constexpr std::size_t kUnitIdRoom = 64;
}  // namespace

// Fills the pool with two interstitials and two rewarded ads, four in all, still without a unit
// id. The working lists get the same capacity, so up to that many ads can be at work without
// growing them.
AdNetworks::AdNetworks(Runtime& rt, AdSettings settings) : Module(rt), settings_(settings) {
    // The game makes its first rewarded ad when a panel offers a video, mid-play: that ad object,
    // and the lists that hold ads at work, are made here so that the panel touches no heap.
    made_.reserve(kFullScreenKinds.size() * kSparesPerKind);
    for (AdKind kind : kFullScreenKinds)
        for (std::size_t i = 0; i < kSparesPerKind; ++i)
            made_.push_back(make(kind, {}));
    ads_.reserve(made_.capacity());
    due_.reserve(made_.capacity());
}

std::shared_ptr<NetworkAd> AdNetworks::make(AdKind kind, std::string_view unit_id) {
    auto ad = std::make_shared<NetworkAd>();
    ad->net_ = this;
    ad->kind_ = kind;
    // Reserved before the id is assigned, so a spare made with an empty id already has room for
    // the real one.
    ad->unit_id_.reserve(kUnitIdRoom);
    ad->unit_id_.assign(unit_id);
    return ad;
}

// Hands out a pooled ad or, when none is free, makes one and keeps it in the pool. A third
// interstitial requested while two are still held takes the pool from four to five.
std::shared_ptr<NetworkAd> AdNetworks::make_full_screen(AdKind kind, std::string_view unit_id) {
    for (const std::shared_ptr<NetworkAd>& spare : made_) {
        // A count of 1 means the pool is the sole owner: the game has let go of the ad, and it is
        // neither at work, due, nor on screen. With a second owner the reset below would change an
        // ad still in use.
        if (spare.use_count() != 1 || spare->kind_ != kind) continue;
        NetworkAd& ad = *spare;
        ad.clear_handlers();
        ad.unit_id_.assign(unit_id);  // the same id as before, in practice: no new buffer
        ad.state_ = NetworkAd::State::Idle;
        ad.hidden_ = false;
        ad.destroyed_ = false;
        ad.due_ = 0;
        return spare;
    }
    made_.push_back(make(kind, unit_id));
    return made_.back();
}

// Banners are made new and not pooled. The list keeps one alive until destroy is called, even if
// the caller drops its reference; loading starts with a separate request.
std::shared_ptr<NetworkAd> AdNetworks::create_banner(std::string_view unit_id, BannerSize size,
                                                     BannerPosition pos) {
    auto ad = make(AdKind::Banner, unit_id);
    ad->size_ = size;
    ad->position_ = pos;
    banners_.push_back(ad);
    return ad;
}

std::shared_ptr<NetworkAd> AdNetworks::create_interstitial(std::string_view unit_id) {
    return make_full_screen(AdKind::Interstitial, unit_id);
}

std::shared_ptr<NetworkAd> AdNetworks::create_rewarded(std::string_view unit_id) {
    return make_full_screen(AdKind::Rewarded, unit_id);
}

// Once the network is up, the callback runs inside this call. Before that it waits for the load
// delay and runs from frame_begin.
void AdNetworks::initialize_banner_network(std::function<void()> done) {
    if (banner_init_) {
        if (done) runtime().guard(nullptr, "banner network initialised", done);
        return;
    }
    banner_init_done_ = std::move(done);
    banner_init_due_ = now() + settings_.load_delay;
}

// Requesting an ad that is already loading starts its delay over. The search keeps it from being
// listed, and so settled, twice.
void AdNetworks::request(const std::shared_ptr<NetworkAd>& ad) {
    ad->state_ = NetworkAd::State::Loading;
    ad->due_ = now() + settings_.load_delay;
    // The network keeps the ad alive while it works on it, whatever its creator does with it.
    if (std::find(ads_.begin(), ads_.end(), ad) == ads_.end()) ads_.push_back(ad);
}

bool AdNetworks::covers_screen() const {
    AdKind kind;
    return full_screen_showing(kind);
}

const char* AdNetworks::cover_caption() const {
    AdKind kind;
    if (!full_screen_showing(kind)) return nullptr;
    return kind == AdKind::Interstitial ? "Advertisement"
           : kind == AdKind::Rewarded   ? "Rewarded ad"
                                        : "Video ad";
}

// A finished show stays up until the next frame_begin, so its due time can already have passed;
// the floor at 0 covers that gap. -1 means nothing covers the screen.
double AdNetworks::cover_seconds_left() const {
    if (showing_) return std::max(showing_->due_ - now(), 0.0);
    for (const VideoJob& j : jobs_)
        if (video_showing_ && j.step == VideoJob::Step::ShowEnd)
            return std::max(j.due - now(), 0.0);
    return -1;
}

// Starts a show if the ad is loaded and the screen free. Otherwise the failure handler is called
// before false is returned; a banner gets false without it.
bool AdNetworks::show_full_screen(NetworkAd& ad) {
    if (ad.kind_ == AdKind::Banner) return false;
    AdKind on_screen;
    if (ad.state_ != NetworkAd::State::Loaded || full_screen_showing(on_screen)) {
        if (ad.on_failed_to_show) {
            // The handler is copied before the call, here and at the other ad events, because it
            // may replace or clear the ad's handlers while it is running.
            auto f = ad.on_failed_to_show;
            runtime().guard(nullptr, "ad failed to show",
                            [&] { f("Ad is not ready to be shown"); });
        }
        return false;
    }
    ad.state_ = NetworkAd::State::Showing;
    ad.due_ = now() + settings_.show_length;
    ++shows_[static_cast<int>(ad.kind_)];
    showing_ = ad.shared_from_this();
    // A loaded ad has normally left the list and must go back on it for frame_begin to end the
    // show. One shown from its own on_loaded handler is still there, hence the search.
    if (std::find(ads_.begin(), ads_.end(), showing_) == ads_.end()) ads_.push_back(showing_);
    if (ad.on_opening) {
        auto f = ad.on_opening;
        runtime().guard(nullptr, "ad opening", f);
    }
    return true;
}

// Ends a load. Whether it succeeds depends solely on the fill setting for the ad's kind. The state
// changes before the handler runs, so on_loaded can show the ad straight away.
void AdNetworks::settle(NetworkAd& ad) {
    const bool fills = settings_.fill[static_cast<int>(ad.kind_)];
    ad.state_ = fills ? NetworkAd::State::Loaded : NetworkAd::State::Failed;
    if (fills && ad.on_loaded) {
        auto f = ad.on_loaded;
        runtime().guard(nullptr, "ad loaded", f);
    } else if (!fills && ad.on_failed_to_load) {
        auto f = ad.on_failed_to_load;
        runtime().guard(nullptr, "ad failed to load", [&] { f("No fill"); });
    }
}

void AdNetworks::finish_show(NetworkAd& ad) {
    ad.state_ = NetworkAd::State::Used;
    // The screen is freed before the handlers run, so on_closed can start another show. The ad
    // itself stays alive through due_, which the caller is still walking.
    showing_.reset();
    // The reward comes before the closing, so a handler for on_closed can rely on it having been
    // given. With the reward setting off, on_closed comes alone.
    if (ad.kind_ == AdKind::Rewarded && settings_.reward[static_cast<int>(AdKind::Rewarded)] &&
        ad.on_earned_reward) {
        auto f = ad.on_earned_reward;
        runtime().guard(nullptr, "ad reward", [&] { f(10, "coins"); });
    }
    if (ad.on_closed) {
        auto f = ad.on_closed;
        runtime().guard(nullptr, "ad closed", f);
    }
}

// Calls a listener if it still exists and is a VideoListener. A listener that has gone, or one of
// another type, gives a null cast and the event is dropped.
template <class F>
void AdNetworks::tell(const Ref<Behaviour>& listener, const char* what, F&& f) {
    Behaviour* b = listener.get();
    auto* l = dynamic_cast<VideoListener*>(b);
    if (!l) return;
    runtime().guard(b, what, [&] { f(*l); });
}

// Finds a placement by name or adds it as not loaded, so asking to show an unknown name fails as
// not ready.
AdNetworks::Placement& AdNetworks::placement(const std::string& name) {
    for (Placement& p : placements_)
        if (p.name == name) return p;
    placements_.push_back(Placement{name, false});
    return placements_.back();
}

// Does nothing once initialised. An attempt with an empty id fails when it comes due and leaves
// the network uninitialised, so another can follow.
void AdNetworks::initialize_video(std::string game_id, bool test_mode, Behaviour* listener) {
    if (video_init_) return;
    video_test_ = test_mode;
    jobs_.push_back(VideoJob{VideoJob::Step::Init, std::move(game_id), Ref<Behaviour>(listener),
                             now() + settings_.load_delay});
}

// Nothing is checked until the job comes due. A load asked for right after initialize_video can
// therefore succeed: with the same delay, the earlier job is handled first.
void AdNetworks::load_video(std::string placement_name, Behaviour* listener) {
    jobs_.push_back(VideoJob{VideoJob::Step::Load, std::move(placement_name),
                             Ref<Behaviour>(listener), now() + settings_.load_delay});
}

void AdNetworks::show_video(std::string placement_name, Behaviour* listener) {
    Ref<Behaviour> who(listener);
    AdKind on_screen;
    Placement& p = placement(placement_name);
    if (!video_init_ || !p.loaded || full_screen_showing(on_screen)) {
        // Missing initialisation is reported ahead of the rest; an unloaded placement and an
        // occupied screen both come out as NotReady.
        const VideoError e = !video_init_ ? VideoError::NotInitialized : VideoError::NotReady;
        tell(who, "video show failure", [&](VideoListener& l) {
            l.on_video_show_failure(placement_name, e, "placement is not ready");
        });
        return;
    }
    // A load is good for one show; the placement has to be loaded again before the next.
    p.loaded = false;
    video_showing_ = true;
    ++shows_[static_cast<int>(AdKind::Video)];
    tell(who, "video show start", [&](VideoListener& l) { l.on_video_show_start(placement_name); });
    jobs_.push_back(
        VideoJob{VideoJob::Step::ShowEnd, placement_name, who, now() + settings_.show_length});
}

// One visible banner is enough for "shown"; "hidden" means that banners exist but none is visible.
std::string AdNetworks::banner_state() const {
    if (banners_.empty()) return "none";
    for (const auto& b : banners_)
        if (b->visible()) return "shown";
    return "hidden";
}

// Writes kind only when it returns true, so callers must not read it otherwise.
bool AdNetworks::full_screen_showing(AdKind& kind) const {
    if (showing_) {
        kind = showing_->kind_;
        return true;
    }
    if (video_showing_) {
        kind = AdKind::Video;
        return true;
    }
    return false;
}

// Carries out what has come due, in a fixed order: banner initialisation, ads, then video jobs.
// The time is read once, so the whole pass works from the same moment.
void AdNetworks::frame_begin() {
    const double t = now();
    // A negative due time means no initialisation is pending. It is put back to -1 before the
    // callback runs, so the callback is not repeated in the next frame.
    if (banner_init_due_ >= 0 && t >= banner_init_due_) {
        banner_init_due_ = -1;
        banner_init_ = true;
        if (auto f = std::move(banner_init_done_))
            runtime().guard(nullptr, "banner network initialised", f);
    }
    // Handlers may request or show more ads; walk what was due when the pass began.
    due_.clear();
    for (const auto& a : ads_) {
        const bool loading = a->state_ == NetworkAd::State::Loading;
        const bool showing = a->state_ == NetworkAd::State::Showing;
        if ((loading || showing) && t >= a->due_) due_.push_back(a);
    }
    for (const auto& a : due_) {
        // The state is read again here because a handler run earlier in this loop may have changed
        // it since the ad was collected.
        if (a->state_ == NetworkAd::State::Loading)
            settle(*a);
        else if (a->state_ == NetworkAd::State::Showing)
            finish_show(*a);
    }
    due_.clear();  // the ads that are done may go now
    // Done with: neither loading nor on screen (banners stay in banners_ until destroyed).
    ads_.erase(std::remove_if(ads_.begin(), ads_.end(),
                              [](const auto& a) {
                                  // Dropping an ad here together with clearing due_ gives up the
                                  // network's working references. The pool can then hand the ad
                                  // out again once the game lets go too.
                                  return a->state_ != NetworkAd::State::Loading &&
                                         a->state_ != NetworkAd::State::Showing;
                              }),
               ads_.end());
    if (jobs_.empty()) return;
    // A listener may ask for more jobs; those wait for the next pass.
    std::vector<VideoJob>& ready = ready_;
    ready.clear();
    // Due jobs are moved out in the order they were queued, so an initialisation and a load that
    // come due in the same pass run in that order.
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (t >= it->due) {
            ready.push_back(std::move(*it));
            it = jobs_.erase(it);
        } else {
            ++it;
        }
    }
    for (VideoJob& j : ready) {
        switch (j.step) {
            case VideoJob::Step::Init:
                if (j.placement.empty()) {
                    tell(j.listener, "video initialisation", [&](VideoListener& l) {
                        l.on_video_initialize_failed(VideoError::InvalidArgument,
                                                     "the game id is empty");
                    });
                } else {
                    // Set before the listener is told, so it can react at once, and seen by load
                    // jobs later in the same pass.
                    video_init_ = true;
                    tell(j.listener, "video initialisation",
                         [](VideoListener& l) { l.on_video_initialized(); });
                }
                break;
            case VideoJob::Step::Load:
                if (!video_init_) {
                    tell(j.listener, "video load", [&](VideoListener& l) {
                        l.on_video_load_failed(j.placement, VideoError::NotInitialized,
                                               "not initialised");
                    });
                } else if (!settings_.fill[static_cast<int>(AdKind::Video)]) {
                    tell(j.listener, "video load", [&](VideoListener& l) {
                        l.on_video_load_failed(j.placement, VideoError::NoFill, "no fill");
                    });
                } else {
                    // Marked loaded first, so a listener may show the placement from inside
                    // on_video_loaded.
                    placement(j.placement).loaded = true;
                    tell(j.listener, "video load",
                         [&](VideoListener& l) { l.on_video_loaded(j.placement); });
                }
                break;
            case VideoJob::Step::ShowEnd: {
                // The screen is released before the listener hears of the end, so it can start the
                // next show from its handler. The reward setting decides between Completed and
                // Skipped.
                video_showing_ = false;
                const VideoShowState s = settings_.reward[static_cast<int>(AdKind::Video)]
                                             ? VideoShowState::Completed
                                             : VideoShowState::Skipped;
                tell(j.listener, "video show complete",
                     [&](VideoListener& l) { l.on_video_show_complete(j.placement, s); });
                break;
            }
        }
    }
    // Releases the finished jobs' names and listener references now, while the buffer is kept for
    // the next pass.
    ready.clear();
}

}  // namespace sortie
