#include "app/play.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/modules/device.h"

namespace sortie {

namespace {

// A display refreshes at 60 Hz or faster; a frame drawn sooner than this after the last one
// would not be seen, so a fast-forwarded run skips it rather than wait for the display.
constexpr double kShowInterval = 1.0 / 75.0;
// How far a watched run may fall behind real time before it stops trying to catch up.
constexpr double kMostBehind = 0.25;

bool quit_asked(const Runtime& rt) {
    const Device* d = rt.module<Device>();
    return d && d->quit_requested();
}

void sleep_seconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

}  // namespace

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

float frame_seconds(double measured) {
    if (!(measured > 0)) return 0;
    return static_cast<float>(std::min(measured, static_cast<double>(kLongestFrame)));
}

void play_in_window(Game& game, Window& window, const Clock& clock) {
    Runtime& rt = game.runtime();
    window.attach(rt);
    game.prepare_scenes();
    game.boot();
    double last = clock();
    while (true) {
        window.pump(rt);
        if (window.closed()) break;
        const double now = clock();
        rt.step(frame_seconds(now - last));
        last = now;
        if (quit_asked(rt)) break;
        window.present(rt);
        window.pace(rt);
    }
}

WatchedRun::WatchedRun(Runtime& rt, Window& window, double speed, Clock clock, Sleep sleep)
    : rt_(rt),
      window_(window),
      speed_(speed > 0 ? speed : 1),
      clock_(std::move(clock)),
      sleep_(sleep ? std::move(sleep) : Sleep(sleep_seconds)) {
    window_.attach(rt_);
    start_ = clock_();
}

bool WatchedRun::after_frame(double frame_seconds) {
    window_.pump(rt_);
    if (window_.closed()) return false;
    simulated_ += frame_seconds;
    const double now = clock_();
    if (last_shown_ < 0 || now - last_shown_ >= kShowInterval) {
        window_.present(rt_);
        last_shown_ = now;
    }
    const double due = start_ + simulated_ / speed_;
    const double ahead = due - clock_();
    if (ahead > 0) {
        sleep_(ahead);
    } else if (ahead < -kMostBehind) {
        // Far behind (a slow load): keep the pace from here rather than race to catch up.
        start_ -= ahead;
    }
    return !window_.closed();
}

}  // namespace sortie
