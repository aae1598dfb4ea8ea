#pragma once
// The device and the application around the game: screen and memory size, quality levels,
// target frame rate, the pointer, quitting, opening links, and the immediate-mode overlay.
//
// The runtime is headless, so every request is recorded as the state a real device would be in;
// front ends and tests read it. Only opening a link may reach outside the process, and only when
// the front end allows it (DeviceOptions::start_url_opener).

#include <sys/types.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/overlay.h"
#include "platform/core/runtime.h"

namespace sortie {

enum class PointerLock { None, Locked, Confined };

struct DeviceOptions {
    int screen_width = 1920;
    int screen_height = 1080;
    // Megabytes; a negative value reads the machine's own (/proc/meminfo).
    int system_memory_mb = -1;
    // The project's quality levels, lowest first; what each one means is project data.
    std::vector<std::string> quality_names = {"Very Low", "Low",       "Medium",
                                              "High",     "Very High", "Ultra"};
    // The level the device starts at; negative means the highest.
    int quality_level = -1;
    // Opening a link starts `url_opener` with the link as its one argument. Off unless the front
    // end runs on a desktop and wants it, so tests and bots never open a browser.
    bool start_url_opener = false;
    std::string url_opener = "xdg-open";
};

// MemTotal of a meminfo file, in megabytes; 0 when it cannot be read.
int read_system_memory_mb(const std::string& meminfo_path = "/proc/meminfo");

class Device : public Module {
public:
    explicit Device(Runtime& rt, DeviceOptions options = {});
    ~Device() override;

    // ---- screen and machine (the front end may change them, e.g. on a window resize) ----
    int screen_width() const { return screen_width_; }
    int screen_height() const { return screen_height_; }
    void set_screen_size(int width, int height);
    int system_memory_mb() const { return memory_mb_; }
    void set_system_memory_mb(int mb) { memory_mb_ = mb; }

    // ---- quality ----
    const std::vector<std::string>& quality_names() const { return quality_names_; }
    int quality_level() const { return quality_; }
    const std::string& quality_name() const;
    // An index outside the list is logged and changes nothing. `apply_expensive_changes` is
    // recorded for the front end (a renderer would rebuild its targets only when it is set).
    void set_quality_level(int index, bool apply_expensive_changes = true);
    bool last_quality_change_was_expensive() const { return quality_expensive_; }
    // How many times the level was set (also to the level it already had).
    int quality_changes() const { return quality_changes_; }

    // ---- frame rate: -1 is the platform's default ----
    int target_frame_rate() const { return target_frame_rate_; }
    void set_target_frame_rate(int fps) { target_frame_rate_ = fps; }

    // ---- pointer ----
    PointerLock pointer_lock() const { return pointer_lock_; }
    void set_pointer_lock(PointerLock lock) { pointer_lock_ = lock; }
    bool pointer_visible() const { return pointer_visible_; }
    void set_pointer_visible(bool on) { pointer_visible_ = on; }

    // ---- the application ----
    // Asks the front end to end the application after this frame; the game goes on until then.
    void quit();
    bool quit_requested() const { return quit_requested_; }

    // Records the link and, when allowed, starts the system opener with the link as a single
    // argument: no shell sees it, so spaces, quotes and shell characters reach the opener as is.
    void open_url(std::string_view url);
    const std::string& last_url() const { return last_url_; }
    const std::vector<std::string>& opened_urls() const { return urls_; }
    // A front end that opens links its own way (a web page opens a tab) hands every link to
    // `handler` instead of any system opener; an empty one gives them back to the opener.
    void set_url_handler(std::function<void(const std::string&)> handler) {
        url_handler_ = std::move(handler);
    }
    // Waits for every opener started so far to end (tests, and a clean shutdown).
    void wait_for_openers();

    // ---- overlay ----
    Overlay& overlay() { return overlay_; }
    const Overlay& overlay() const { return overlay_; }

    void gui_begin() override { overlay_.clear(); }
    void frame_end() override { reap_openers(false); }

private:
    void reap_openers(bool wait);

    int screen_width_;
    int screen_height_;
    int memory_mb_;
    std::vector<std::string> quality_names_;
    int quality_ = 0;
    bool quality_expensive_ = false;
    int quality_changes_ = 0;
    int target_frame_rate_ = -1;
    PointerLock pointer_lock_ = PointerLock::None;
    bool pointer_visible_ = true;
    bool quit_requested_ = false;
    bool start_opener_;
    std::function<void(const std::string&)> url_handler_;
    std::string opener_;
    std::string last_url_;
    std::vector<std::string> urls_;
    std::vector<pid_t> openers_;
    Overlay overlay_;
};

}  // namespace sortie
