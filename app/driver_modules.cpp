#include "app/driver_modules.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/ads/ad_networks.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace sortie {

namespace {

GameObject& object_of(Object* o) {
    if (auto* g = dynamic_cast<GameObject*>(o)) return *g;
    return static_cast<Component*>(o)->game_object();
}

// The component of type T the target names, or the first such component of its object.
template <class T>
T* control(Object* o) {
    if (auto* t = dynamic_cast<T*>(o)) return t;
    return object_of(o).get_component<T>();
}

bool parse_number(const std::string& s, double& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty() && std::isfinite(out);
}

// A slider's value and an axis are floats: a number a float cannot hold is refused.
std::string float_error(const std::string& word) {
    double v = 0;
    if (!parse_number(word, v)) return "\"" + word + "\" is not a number";
    if (!parse_float_word(word, v))
        return "\"" + word + "\" is beyond a float's range (-3.4e38 to 3.4e38)";
    return {};
}

}  // namespace

void DriverModules::before_frame() {}
void DriverModules::after_frame() {}

std::string DriverModules::execute(const Command& c, const Resolve& resolve, std::string& result) {
    const std::string& n = c.name();
    UiModule* ui = rt_.module<UiModule>();
    if (n == "click" || n == "toggle" || n == "slide" || n == "type") {
        if (!ui) return "this game has no UI";
        Object* target = resolve(c.arg(0));
        if (n == "click") {
            if (!ui->tap(object_of(target))) result = "ignored";
            return {};
        }
        if (n == "toggle") {
            auto* t = control<Toggle>(target);
            if (!t) return "\"" + c.arg(0) + "\" has no Toggle";
            if (!t->set_by_player(c.arg(1) == "on")) result = "ignored";
            return {};
        }
        if (n == "slide") {
            auto* s = control<Slider>(target);
            if (!s) return "\"" + c.arg(0) + "\" has no Slider";
            if (std::string why = float_error(c.arg(1)); !why.empty()) return why;
            double v = 0;
            parse_float_word(c.arg(1), v);
            if (!s->set_by_player(static_cast<float>(v))) result = "ignored";
            return {};
        }
        auto* f = control<InputField>(target);
        if (!f) return "\"" + c.arg(0) + "\" has no InputField";
        if (!f->edit_by_player(c.arg(1))) result = "ignored";
        return {};
    }
    if (n == "tap-at") {
        if (!ui) return "this game has no UI";
        Vec2 at{0, 0};
        double x = 0, y = 0;
        if (c.args() == 2) {
            if (!parse_number(c.arg(0), x) || !parse_number(c.arg(1), y))
                return "tap-at takes a target or two pixel numbers";
            at = {static_cast<float>(x), static_cast<float>(y)};
        } else {
            const RectTransform* r = object_of(resolve(c.arg(0))).get_component<RectTransform>();
            if (!r) return "\"" + c.arg(0) + "\" has no RectTransform";
            at = r->screen_rect().center();
        }
        // A finger at that pixel: the pointer goes down and up there, and whatever is drawn on
        // top takes the tap, whether or not it is the element aimed at.
        if (Input* in = rt_.module<Input>()) {
            in->pointer_press(at);
            in->pointer_release(at);
        }
        if (!ui->tap_at(at)) result = "ignored";
        return {};
    }
    if (n == "tap") {
        Input* in = rt_.module<Input>();
        if (!in) return "this game has no input";
        const Vec2 centre = screen_centre();
        in->pointer_press(centre);
        in->pointer_release(centre);
        return {};
    }
    if (n == "input") {
        Input* in = rt_.module<Input>();
        if (!in) return "this game has no input";
        const std::string& kind = c.arg(0);
        const std::string& name = c.arg(1);
        if (kind == "axis") {
            if (std::string why = float_error(c.arg(2)); !why.empty()) return why;
            double v = 0;
            parse_float_word(c.arg(2), v);
            in->set_axis(name, static_cast<float>(v));
        } else if (kind == "button") {
            if (c.arg(2) == "down")
                in->press_button(name);
            else
                in->release_button(name);
        } else {
            if (c.arg(2) == "down")
                in->press_key(name);
            else
                in->release_key(name);
        }
        return {};
    }
    if (n == "device") {
        Device* d = rt_.module<Device>();
        if (!d) return "this game has no device";
        if (rt_.time().frame > 0 || !rt_.loaded_scenes().empty())
            return "device settings are made before boot";
        long long a = 0, b = 0;
        auto whole = [](const std::string& s, long long& out) {
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
            return ec == std::errc() && p == s.data() + s.size() && !s.empty() && out > 0 &&
                   out <= 1'000'000;
        };
        if (c.arg(0) == "memory") {
            if (!whole(c.arg(1), a)) return "memory is a whole number of megabytes";
            d->set_system_memory_mb(static_cast<int>(a));
            return {};
        }
        if (!whole(c.arg(1), a) || !whole(c.arg(2), b))
            return "screen takes a width and a height in pixels";
        d->set_screen_size(static_cast<int>(a), static_cast<int>(b));
        if (ui) {
            UiScreen s;
            s.width = static_cast<int>(a);
            s.height = static_cast<int>(b);
            ui->set_screen(s);
        }
        return {};
    }
    if (n == "ads") {
        AdNetworks* ads = rt_.module<AdNetworks>();
        if (!ads) return "this game has no ad networks";
        AdSettings& s = ads->settings();
        if (c.arg(0) == "delay") {
            double v = 0;
            if (!parse_number(c.arg(1), v) || v < 0) return "the delay is a number of seconds";
            s.load_delay = v;
            return {};
        }
        const std::string& net = c.arg(0);
        const AdKind kind = net == "banner"         ? AdKind::Banner
                            : net == "interstitial" ? AdKind::Interstitial
                            : net == "rewarded"     ? AdKind::Rewarded
                                                    : AdKind::Video;
        const int k = static_cast<int>(kind);
        const std::string& how = c.arg(1);
        if (how == "noreward" && (kind == AdKind::Banner || kind == AdKind::Interstitial))
            return "only rewarded ads and videos earn rewards";
        s.fill[k] = how != "nofill";
        s.reward[k] = how == "fill";
        return {};
    }
    return "\"" + n + "\" is not a module command";
}

Vec2 DriverModules::screen_centre() const {
    if (Device* d = rt_.module<Device>())
        return {static_cast<float>(d->screen_width()) / 2,
                static_cast<float>(d->screen_height()) / 2};
    return {960, 540};
}

std::string DriverModules::expect(const std::vector<std::string>& w) {
    const std::string& kind = w[0];
    if (kind == "volume") {
        Audio* a = rt_.module<Audio>();
        if (!a) return "this game has no audio";
        double want = 0;
        if (!parse_number(w[2], want)) return "\"" + w[2] + "\" is not a number";
        const double got = a->master_volume();
        const std::string& op = w[1];
        constexpr double kTol = 1e-4;
        bool ok = op == "="    ? std::fabs(got - want) <= kTol
                  : op == "!=" ? std::fabs(got - want) > kTol
                  : op == "<"  ? got < want - kTol
                  : op == ">"  ? got > want + kTol
                  : op == "<=" ? got <= want + kTol
                               : got >= want - kTol;
        return ok ? std::string() : "volume is " + detail::format_float(got);
    }
    if (kind == "audio-paused") {
        Audio* a = rt_.module<Audio>();
        if (!a) return "this game has no audio";
        const bool want = w[1] == "true";
        return a->paused() == want
                   ? std::string()
                   : std::string("audio is ") + (a->paused() ? "paused" : "not paused");
    }
    if (kind == "url") {
        Device* d = rt_.module<Device>();
        if (!d) return "this game has no device";
        if (d->last_url() == w[1]) return {};
        return d->opened_urls().empty() ? std::string("no URL was opened")
                                        : "the last URL opened is " + detail::quote(d->last_url());
    }
    if (kind == "quit") {
        Device* d = rt_.module<Device>();
        if (!d) return "this game has no device";
        return d->quit_requested() ? std::string() : std::string("the game did not quit");
    }
    AdNetworks* ads = rt_.module<AdNetworks>();
    if (!ads) return "this game has no ad networks";
    if (kind == "banner") {
        const std::string got = ads->banner_state();
        return got == w[1] ? std::string() : "banner is " + got;
    }
    // ad-shown KIND N
    const AdKind k = w[1] == "interstitial" ? AdKind::Interstitial
                     : w[1] == "rewarded"   ? AdKind::Rewarded
                                            : AdKind::Video;
    long long want = 0;
    if (!parse_whole(w[2], 0, INT32_MAX, want))
        return "ad-shown counts whole times from 0 to " + std::to_string(INT32_MAX) + ", not \"" +
               w[2] + "\"";
    const int got = ads->shows(k);
    return got == want ? std::string() : w[1] + " shown " + std::to_string(got) + " times";
}

std::optional<bool> DriverModules::interactable(Object* target) {
    if (auto* s = control<Selectable>(target)) return s->interactable();
    return std::nullopt;
}

std::optional<std::string> DriverModules::text_of(Object* target) {
    if (auto* t = control<Text>(target)) return t->text();
    if (auto* f = control<InputField>(target)) return f->text();
    return std::nullopt;
}

}  // namespace sortie
