/*
 * Drives a game frame by frame for bots and remembers where a run got stuck. Waiting and tapping
 * both advance through step(), so simulated time, the caller's callback and the ended flag change
 * in one place. Shown-object waits go through HeldObject, which caches matches by path and
 * refreshes them when they may be out of date.
 */
#include "app/bot_steps.h"

#include <cstdio>
#include <ostream>
#include <utility>

#include "kits/ads/ad_networks.h"
#include "platform/core/scene.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie {

GameObject* HeldObject::get(const Runtime& rt) {
    if (by_name_) return rt.find(path_);
    bool stale = !found_ || rt.scenes_built() != built_;
    // One dead handle makes the whole list stale; an empty list stays valid until another scene is
    // built.
    for (std::size_t i = 0; !stale && i < candidates_.size(); ++i)
        stale = !candidates_[i];
    if (stale) find_candidates(rt);
    for (const Ref<GameObject>& c : candidates_) {
        GameObject* o = c.get();
        if (o && o->active_in_hierarchy()) return o;
    }
    return nullptr;
}

void HeldObject::find_candidates(const Runtime& rt) {
    const std::string_view path = path_;
    // "Canvas/Panel/Button" splits into root "Canvas" and "Panel/Button" below it; get() sends
    // only paths with a slash here.
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const std::string_view rest = path.substr(slash + 1);
    candidates_.clear();
    for (Scene* s : rt.loaded_scenes())
        for (GameObject* r : s->roots()) {
            if (r->name() != head) continue;
            if (Transform* t = r->transform().find(rest)) {
                const Ref<GameObject> held(&t->game_object());
                // Hidden objects are kept too, since get() tests visibility on each call.
                if (held) candidates_.push_back(held);
            }
        }
    found_ = true;
    built_ = rt.scenes_built();
}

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
    // Tested before the clock, so a condition met by the last frame still counts, and zero seconds
    // checks once without stepping.
    while (!done()) {
        if (simulated_ >= until || ended_) return false;
        step();
    }
    return true;
}

bool BotSteps::wait_shown(const std::string& path, double seconds) {
    HeldObject held(path);
    if (wait_until([&] { return held.get(rt_) != nullptr; }, seconds)) return true;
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
    // The result is ignored: after a timeout or an ended run the tap is still tried. The lookup
    // follows the wait because its frames can change the scene.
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
    // 120 simulated seconds in 0.5 wall seconds give 240; zero wall time gives 0 instead of
    // dividing.
    const double speed = wall > 0 ? simulated / wall : 0;
    char line[120];
    std::snprintf(line, sizeof line, "speed: %.1f simulated s in %.2f wall s = %.0f x\n", simulated,
                  wall, speed);
    out << line;
}

}  // namespace sortie
