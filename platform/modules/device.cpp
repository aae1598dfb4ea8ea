/*
 * Keeps screen, quality, quit and link requests as plain state, and turns a permitted link into a
 * child process running the configured opener. The constructor settles the memory size and
 * starting quality and lends the overlay to the runtime; the destructor withdraws it. A link goes
 * to the front end's handler if one is set, and otherwise to a spawned opener whose pid is kept in
 * openers_. Finished children are collected from that list, without blocking at a frame's end and
 * blocking when a caller asks to wait.
 */
#include "platform/modules/device.h"

#ifndef __EMSCRIPTEN__
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace sortie {

int read_system_memory_mb(const std::string& meminfo_path) {
    std::ifstream in(meminfo_path);
    std::string key;
    long long kb = 0;
    std::string unit;
    // Each pass reads a key and a number, and getline then drops the rest of the line so that the
    // unit is not taken for the next key. A line whose second word is not a number ends the loop,
    // giving 0 if MemTotal has not come up yet.
    while (in >> key >> kb) {
        std::getline(in, unit);
        if (key == "MemTotal:") return static_cast<int>(kb / 1024);
    }
    return 0;
}

Device::Device(Runtime& rt, DeviceOptions options)
    : Module(rt),
      screen_width_(options.screen_width),
      screen_height_(options.screen_height),
      memory_mb_(options.system_memory_mb),
      quality_names_(std::move(options.quality_names)),
      start_opener_(options.start_url_opener),
      opener_(std::move(options.url_opener)) {
    if (memory_mb_ < 0) {
        memory_mb_ = read_system_memory_mb();
        if (memory_mb_ == 0) rt.log().write("System memory size unknown; reporting 0 MB");
    }
    if (quality_names_.empty()) quality_names_.push_back("Default");
    const int top = static_cast<int>(quality_names_.size()) - 1;
    // With six names top is 5, so -1 gives 5, 2 stays 2 and 9 is cut to 5. The fallback name above
    // keeps top at 0 or more; quality_name() relies on this, as it indexes without a check.
    quality_ = options.quality_level < 0 ? top : std::min(options.quality_level, top);
    rt.set_gui_overlay(&overlay_);
}

Device::~Device() {
    // The runtime was given a pointer to overlay_, which dies with this object.
    runtime().set_gui_overlay(nullptr);
    // Openers still running belong to the user now; only collect the ones already done.
    reap_openers(false);
}

void Device::set_screen_size(int width, int height) {
    screen_width_ = std::max(0, width);
    screen_height_ = std::max(0, height);
}

const std::string& Device::quality_name() const {
    return quality_names_[static_cast<std::size_t>(quality_)];
}

void Device::set_quality_level(int index, bool apply_expensive_changes) {
    if (index < 0 || index >= static_cast<int>(quality_names_.size())) {
        runtime().log().write(
            "Quality level " + std::to_string(index) + " does not exist (levels 0 to " +
            std::to_string(quality_names_.size() - 1) + "); keeping " + std::to_string(quality_));
        return;
    }
    quality_ = index;
    quality_expensive_ = apply_expensive_changes;
    ++quality_changes_;
}

void Device::quit() {
    if (!quit_requested_) runtime().log().write("Quit requested");
    quit_requested_ = true;
}

void Device::open_url(std::string_view url) {
    last_url_.assign(url);
    // Recorded before any check, so empty links and links that fail to open are listed too.
    urls_.push_back(last_url_);
    if (url.empty()) return;
    // A front end that opens links itself (a web page's new tab) takes them all.
    if (url_handler_) {
        url_handler_(last_url_);
        return;
    }
    if (!start_opener_) return;
#ifdef __EMSCRIPTEN__
    runtime().log().write("Cannot open \"" + last_url_ + "\": this platform has no system opener");
#else
    // argv is built by hand and handed to the program directly: the link is never parsed by a
    // shell, whatever characters it holds.
    std::string program = opener_;
    std::string argument = last_url_;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself instead of setting errno, hence strerror(err)
    // below.
    const int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        runtime().log().write("Cannot open \"" + last_url_ + "\": starting " + opener_ +
                              " failed: " + std::strerror(err));
        return;
    }
    // Kept because an ended child stays in the process table until its parent waits for it.
    openers_.push_back(pid);
#endif
}

void Device::wait_for_openers() {
    reap_openers(true);
}

void Device::reap_openers(bool wait) {
#ifdef __EMSCRIPTEN__
    (void)wait;
#else
    if (openers_.empty()) return;
    auto done = [wait](pid_t pid) {
        int status = 0;
        pid_t r;
        do {
            // With WNOHANG a result of 0 means still running, so the pid stays listed. A signal
            // can interrupt the blocking call, which is then repeated.
            r = waitpid(pid, &status, wait ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        return r != 0;  // ended, or not ours to wait for any more
    };
    openers_.erase(std::remove_if(openers_.begin(), openers_.end(), done), openers_.end());
#endif
}

}  // namespace sortie
