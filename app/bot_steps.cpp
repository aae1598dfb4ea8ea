#include "app/bot_steps.h"

#include <cstdio>
#include <ostream>
#include <utility>

#include "kits/ads/ad_networks.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie {
BotSteps::BotSteps(Runtime& rt, int fps, std::function<bool(double)> after_frame)
    : rt_(rt), fps_(fps), after_frame_(std::move(after_frame)) {}

void BotSteps::step() {
    if (ended_) return;
    before_frame();
    rt_.step(1.0f / static_cast<float>(fps_));
    after_frame();
    simulated_ += 1.0 / fps_;
    if (after_frame_ && !after_frame_(1.0 / fps_)) ended_ = true;
}

bool BotSteps::wait_until(const std::function<bool()>& done, double seconds) {
    const double until = simulated_ + seconds;
    while (!done()) {
        if (simulated_ >= until || ended_) return false;
        step();
    }
    return true;
}

bool BotSteps::wait_shown(const std::string& path, double seconds) {
    if (wait_until([&] { return shown(path); }, seconds)) return true;
    stuck_at_ = path;
    return false;
}

bool BotSteps::ad_on_screen() {
    AdNetworks* net = rt_.module<AdNetworks>();
    AdKind kind{};
    return net && net->full_screen_showing(kind);
}

int BotSteps::coins() {
    return rt_.store().get_int(keys::TotalCoins);
}

bool BotSteps::press(const std::string& path) {
    wait_until([&] { return !ad_on_screen(); }, kAdWait);
    GameObject* o = find(path);
    UiModule* ui = rt_.module<UiModule>();
    if (!o || !ui) return false;
    before_input();
    const bool tapped = ui->tap(*o);
    after_input();
    return tapped;
}

bool BotSteps::tap(const std::string& path) {
    const bool ok = press(path);
    if (!ok) stuck_at_ = path;
    step();
    return ok;
}

void print_speed(double simulated, double wall, std::ostream& out) {
    const double speed = wall > 0 ? simulated / wall : 0;
    char line[120];
    std::snprintf(line, sizeof line, "speed: %.1f simulated s in %.2f wall s = %.0f x\n", simulated,
                  wall, speed);
    out << line;
}

}  // namespace sortie
