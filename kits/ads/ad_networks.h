#pragma once
// Stand-ins for the two ad networks: the banner network (banners, interstitials and rewarded ads
// created for an ad-unit id) and the video network (placements loaded and shown by name).
//
// They are deterministic and steerable: whether each kind fills, whether a rewarded video earns
// its reward, how long a load takes and how long a full-screen ad runs (real seconds; ads run
// while the game clock is stopped). Notifications arrive on the frame loop, in the networks'
// frame pass, through the callback boundary. A full-screen ad on screen is visible state that
// front ends draw and tests read.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/modules/ui.h"

namespace sortie {

enum class AdKind { Banner, Interstitial, Rewarded, Video };
const char* ad_kind_name(AdKind k);

struct AdSettings {
    bool fill[4] = {true, true, true, true};  // by AdKind
    bool reward[4] = {true, true, true, true};
    double load_delay = 1;   // real seconds from request to loaded (or failed)
    double show_length = 5;  // real seconds a full-screen ad stays on screen
};

enum class BannerSize { Standard, MediumRectangle, Smart };
enum class BannerPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

class AdNetworks;

// One ad object of the banner network. Handlers may be set and cleared at any time.
class NetworkAd : public std::enable_shared_from_this<NetworkAd> {
public:
    AdKind kind() const { return kind_; }
    const std::string& unit_id() const { return unit_id_; }
    // Starts loading (a default, empty ad request). Requesting again restarts.
    void request();
    bool loaded() const { return state_ == State::Loaded; }
    // Full-screen kinds: shows it if loaded (false otherwise, or for a banner).
    bool show_full_screen();

    // Banners: visible from the moment they load until hidden or destroyed.
    void show();
    void hide();
    void destroy();
    bool visible() const { return state_ == State::Loaded && !hidden_ && !destroyed_; }
    bool destroyed() const { return destroyed_; }
    BannerSize size() const { return size_; }
    BannerPosition position() const { return position_; }

    std::function<void()> on_loaded;
    std::function<void(const std::string&)> on_failed_to_load;
    std::function<void()> on_opening;
    std::function<void(const std::string&)> on_failed_to_show;
    std::function<void(double amount, const std::string& type)> on_earned_reward;
    std::function<void()> on_closed;
    void clear_handlers();

private:
    friend class AdNetworks;
    enum class State { Idle, Loading, Loaded, Failed, Showing, Used };
    AdNetworks* net_ = nullptr;
    AdKind kind_ = AdKind::Banner;
    std::string unit_id_;
    BannerSize size_ = BannerSize::Standard;
    BannerPosition position_ = BannerPosition::Top;
    State state_ = State::Idle;
    bool hidden_ = false;
    bool destroyed_ = false;
    double due_ = 0;
};

enum class VideoError { NotInitialized, NoFill, NotReady, InvalidArgument };
const char* video_error_name(VideoError e);
enum class VideoShowState { Completed, Skipped, Unknown };
const char* video_show_state_name(VideoShowState s);

// What the video network reports to. A listener that is a destroyed behaviour hears nothing.
class VideoListener {
public:
    virtual void on_video_initialized() {}
    virtual void on_video_initialize_failed(VideoError, const std::string&) {}
    virtual void on_video_loaded(const std::string&) {}
    virtual void on_video_load_failed(const std::string&, VideoError, const std::string&) {}
    virtual void on_video_show_start(const std::string&) {}
    virtual void on_video_show_click(const std::string&) {}
    virtual void on_video_show_failure(const std::string&, VideoError, const std::string&) {}
    virtual void on_video_show_complete(const std::string&, VideoShowState) {}

protected:
    ~VideoListener() = default;
};

// A full-screen ad on screen takes every tap: register the networks as a cover with the UI.
class AdNetworks : public Module, public ScreenCover {
public:
    explicit AdNetworks(Runtime& rt, AdSettings settings = {});

    AdSettings& settings() { return settings_; }

    // ---- banner network ----------------------------------------------------------------------
    void initialize_banner_network(std::function<void()> done = {});
    bool banner_network_initialized() const { return banner_init_; }
    // A new ad object: idle, without handlers. A full-screen ad object that no one holds any
    // more (neither the game nor the network) is reset and handed out again, since the game
    // makes a new one for every show.
    std::shared_ptr<NetworkAd> create_banner(std::string_view unit_id, BannerSize size,
                                             BannerPosition pos);
    std::shared_ptr<NetworkAd> create_interstitial(std::string_view unit_id);
    std::shared_ptr<NetworkAd> create_rewarded(std::string_view unit_id);

    // ---- video network -----------------------------------------------------------------------
    // `listener` must be a behaviour implementing VideoListener (or null).
    void initialize_video(std::string game_id, bool test_mode, Behaviour* listener);
    bool video_initialized() const { return video_init_; }
    bool video_test_mode() const { return video_test_; }
    void load_video(std::string placement, Behaviour* listener);
    void show_video(std::string placement, Behaviour* listener);

    // ---- what is on screen -------------------------------------------------------------------
    // "shown" when a banner is visible, "hidden" when one exists but none is visible, "none".
    std::string banner_state() const;
    // The kind of full-screen ad on screen, if any.
    bool full_screen_showing(AdKind& kind) const;
    bool covers_screen() const override;
    const char* cover_caption() const override;
    double cover_seconds_left() const override;
    int shows(AdKind kind) const { return shows_[static_cast<int>(kind)]; }
    const std::vector<std::shared_ptr<NetworkAd>>& banners() const { return banners_; }

    void frame_begin() override;

private:
    friend class NetworkAd;
    struct VideoJob {
        enum class Step { Init, Load, ShowEnd } step;
        std::string placement;
        Ref<Behaviour> listener;
        double due;
    };
    struct Placement {
        std::string name;
        bool loaded = false;
    };
    double now() const { return runtime().time().unscaled_time; }
    void request(const std::shared_ptr<NetworkAd>& ad);
    std::shared_ptr<NetworkAd> make(AdKind kind, std::string_view unit_id);
    std::shared_ptr<NetworkAd> make_full_screen(AdKind kind, std::string_view unit_id);
    bool show_full_screen(NetworkAd& ad);
    void settle(NetworkAd& ad);
    void finish_show(NetworkAd& ad);
    template <class F>
    void tell(const Ref<Behaviour>& listener, const char* what, F&& f);
    Placement& placement(const std::string& name);

    AdSettings settings_;
    bool banner_init_ = false;
    std::function<void()> banner_init_done_;
    double banner_init_due_ = -1;
    bool video_init_ = false;
    bool video_test_ = false;
    std::vector<std::shared_ptr<NetworkAd>> ads_;  // in flight: loading or showing
    // Every full-screen ad object made, for reuse once only this list holds it.
    std::vector<std::shared_ptr<NetworkAd>> made_;
    // frame_begin's lists of what is due, kept so that a pass allocates nothing.
    std::vector<std::shared_ptr<NetworkAd>> due_;
    std::vector<VideoJob> ready_;
    std::vector<std::shared_ptr<NetworkAd>> banners_;
    std::vector<VideoJob> jobs_;
    std::vector<Placement> placements_;
    std::shared_ptr<NetworkAd> showing_;
    bool video_showing_ = false;
    int shows_[4] = {0, 0, 0, 0};
};

}  // namespace sortie
