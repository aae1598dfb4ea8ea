/*
 * Carries out the script commands that act on the game's modules (UI, input, device, ads) and
 * checks what a script expects of them. execute() picks the action by the command's name and
 * returns an empty string, or text starting with "ignored" when the game did not take it. expect()
 * picks a check by its first word and returns an empty string when it holds, or else a sentence
 * saying what was found. A request that makes no sense ends in fail(), which does not return. The
 * fingers held down, and where each last was, are kept here between commands.
 */
#include "app/driver_modules.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "kits/ads/ad_networks.h"
#include "kits/analytics/analytics.h"
#include "platform/core/scene_library.h"
#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "platform/modules/services.h"
#include "platform/modules/ui.h"

namespace sortie {

namespace {

// The second cast is unchecked, so o must be a non-null GameObject or Component.
GameObject& object_of(Object* o) {
    if (auto* g = dynamic_cast<GameObject*>(o)) return *g;
    return static_cast<Component*>(o)->game_object();
}

// The component of type T the target names, or the first such component of its object.
template <class T>
T* control(Object* o) {
    // A component named outright is tried first, so a target can pick one of several on the same
    // object. Callers must check for null, which means that the object has no T at all.
    if (auto* t = dynamic_cast<T*>(o)) return t;
    return object_of(o).get_component<T>();
}

// Being noreturn, it lets a caller use a pointer straight after the check that fails on null, and
// lets execute() end without a return.
[[noreturn]] void fail(std::string message) {
    Targets::fail(std::move(message));
}

// A slider's value and an axis are floats: a number a float cannot hold is refused.
float float_word(const std::string& word) {
    double v = 0;
    if (!parse_number(word, v)) fail("\"" + word + "\" is not a number");
    // The word is read a second time so that the two mistakes get different messages: 1e39 fits a
    // double but not a float.
    if (!parse_float_word(word, v))
        fail("\"" + word + "\" is beyond a float's range (-3.4e38 to 3.4e38)");
    return static_cast<float>(v);
}

std::string where(const GameObject& o) {
    return "/" + o.path();
}

std::string pair(Vec2 p) {
    return detail::format_float(p.x) + ", " + detail::format_float(p.y);
}

// The rectangle a finger aims at: the element's own, or for a graphic without one the parent's
// it fills.
std::optional<UiRect> screen_rect_of(const UiModule& ui, const GameObject& o) {
    if (const auto* r = o.get_component<RectTransform>()) return r->screen_rect();
    if (const auto* g = o.get_component<Graphic>()) {
        // A graphic's placement is in canvas units while fingers aim in screen pixels. With a
        // scale factor of 2, a canvas x of 100 and width of 50 become 200 and 100.
        const UiRect c = g->placement().canvas();
        const float s = ui.scale_factor();
        return UiRect{c.x * s, c.y * s, c.width * s, c.height * s};
    }
    return std::nullopt;
}

// Why a control would refuse a press whatever the screen shows now (hidden panels included),
// or empty when it would take one.
std::string refusal(const Selectable& s) {
    const std::string cls(s.class_name());
    if (!s.enabled()) return "its " + cls + " is disabled";
    if (!s.interactable()) return "its " + cls + " is not interactable";
    // The walk starts at the control's own object and goes up to the root, since one enabled
    // CanvasGroup that is not interactable, on any of them, is enough to refuse the press.
    for (const Transform* t = &s.game_object().transform(); t; t = t->parent()) {
        const GameObject& g = t->game_object();
        for (std::size_t i = 0; i < g.component_count(); ++i)
            if (auto* cg = dynamic_cast<const CanvasGroup*>(&g.component(i));
                cg && cg->enabled() && !cg->interactable())
                return "the CanvasGroup on " + where(g) + " is not interactable";
    }
    return {};
}

// An object counts as within itself, which lets reach() accept a control whose own graphic is hit.
bool within(const GameObject& inner, const GameObject& outer) {
    return &inner == &outer || inner.transform().is_child_of(outer.transform());
}

}  // namespace

// Both hooks are empty because commands act on the modules as soon as they are executed, with
// nothing queued for a frame.
void DriverModules::before_frame() {}
void DriverModules::after_frame() {}

// The number of words is not checked here, so each branch relies on the command having the
// arguments it reads.
std::string DriverModules::execute(const Command& c, const Resolve& resolve) {
    std::string result;
    const std::string& n = c.name();
    // This may be null. Commands that cannot work without a UI check it themselves, while "device"
    // only passes the new screen size on when there is one.
    UiModule* ui = rt_.module<UiModule>();
    // A tap with two arguments aims at a pixel and goes through the UI. It has to be picked out
    // before the plain tap further down, which has the same name.
    if (n == "tap" && c.args() == 2) {
        if (!ui) fail("this game has no UI");
        return tap_pixel(*ui, c);
    }
    if (n == "click" || n == "toggle" || n == "slide" || n == "type") {
        if (!ui) fail("this game has no UI");
        Object* target = resolve(c.arg(0));
        if (n == "click") return click(*ui, object_of(target), c.arg(0));
        if (n == "toggle") {
            auto* t = control<Toggle>(target);
            if (!t) fail("\"" + c.arg(0) + "\" has no Toggle");
            // A control that turns the change down does not fail the script: the command passes
            // and its result says "ignored".
            if (!t->set_by_player(c.arg(1) == "on")) result = "ignored";
            return result;
        }
        if (n == "slide") {
            auto* s = control<Slider>(target);
            if (!s) fail("\"" + c.arg(0) + "\" has no Slider");
            if (!s->set_by_player(float_word(c.arg(1)))) result = "ignored";
            return result;
        }
        auto* f = control<InputField>(target);
        if (!f) fail("\"" + c.arg(0) + "\" has no InputField");
        if (!f->edit_by_player(c.arg(1))) result = "ignored";
        return result;
    }
    // The plain tap is heard by the input module alone, so no UI control is pressed even if one
    // lies at the centre.
    if (n == "tap") {
        Input* in = rt_.module<Input>();
        if (!in) fail("this game has no input");
        const Vec2 centre = screen_centre();
        in->pointer_press(centre);
        in->pointer_release(centre);
        return result;
    }
    if (n == "input") {
        Input* in = rt_.module<Input>();
        if (!in) fail("this game has no input");
        const std::string& kind = c.arg(0);
        // For "acceleration" and "touch" this word is not a name but the first number: the x of
        // the acceleration or the finger's id.
        const std::string& name = c.arg(1);
        if (kind == "axis") {
            in->set_axis(name, float_word(c.arg(2)));
        } else if (kind == "acceleration") {
            in->set_acceleration(
                {float_word(c.arg(1)), float_word(c.arg(2)), float_word(c.arg(3))});
        } else if (kind == "touch") {
            touch(*in, c);
        } else if (kind == "button") {
            if (c.arg(2) == "down")
                in->press_button(name);
            else
                in->release_button(name);
        } else {
            // A kind not matched above is taken as a key, and a word other than "down" as its
            // release.
            if (c.arg(2) == "down")
                in->press_key(name);
            else
                in->release_key(name);
        }
        return result;
    }
    if (n == "device") {
        Device* d = rt_.module<Device>();
        if (!d) fail("this game has no device");
        // Either sign of a started game is enough: a frame already stepped, or a scene already
        // loaded.
        if (rt_.time().frame > 0 || !rt_.loaded_scenes().empty())
            fail("device settings are made before boot");
        long long a = 0, b = 0;
        // Takes a whole number from 1 to 1,000,000 that fills the entire word, so "0", "-5" and
        // "12x" are refused. The upper limit also keeps the later casts to int in range.
        auto whole = [](const std::string& s, long long& out) {
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
            return ec == std::errc() && p == s.data() + s.size() && !s.empty() && out > 0 &&
                   out <= 1'000'000;
        };
        if (c.arg(0) == "memory") {
            if (!whole(c.arg(1), a)) fail("memory is a whole number of megabytes");
            d->set_system_memory_mb(static_cast<int>(a));
            return result;
        }
        if (!whole(c.arg(1), a) || !whole(c.arg(2), b))
            fail("screen takes a width and a height in pixels");
        d->set_screen_size(static_cast<int>(a), static_cast<int>(b));
        // The UI keeps its own screen size. pixel() measures against that one and screen_centre()
        // against the device's, so both must be told or the two would disagree.
        if (ui) {
            UiScreen s;
            s.width = static_cast<int>(a);
            s.height = static_cast<int>(b);
            ui->set_screen(s);
        }
        return result;
    }
    if (n == "ads") {
        AdNetworks* ads = rt_.module<AdNetworks>();
        if (!ads) fail("this game has no ad networks");
        // A reference, so the changes below land in the module's own settings.
        AdSettings& s = ads->settings();
        if (c.arg(0) == "delay") {
            double v = 0;
            if (!parse_number(c.arg(1), v) || v < 0) fail("the delay is a number of seconds");
            s.load_delay = v;
            return result;
        }
        const std::string& net = c.arg(0);
        const AdKind kind = net == "banner"         ? AdKind::Banner
                            : net == "interstitial" ? AdKind::Interstitial
                            : net == "rewarded"     ? AdKind::Rewarded
                                                    : AdKind::Video;
        // The fill and reward settings are indexed by the numeric value of AdKind.
        const int k = static_cast<int>(kind);
        const std::string& how = c.arg(1);
        if (how == "noreward" && (kind == AdKind::Banner || kind == AdKind::Interstitial))
            fail("only rewarded ads and videos earn rewards");
        // One word sets both flags: "fill" gives an ad and its reward, "noreward" an ad without
        // one, and "nofill" neither.
        s.fill[k] = how != "nofill";
        s.reward[k] = how == "fill";
        return result;
    }
    fail("\"" + n + "\" is not a module command");
}

// Works out whether a finger could press the element now. An error means the question cannot be
// asked of this element, blocked says what stops the press, and both empty means it can be
// pressed. The ad check comes first, so under an ad even an element without a rectangle is
// reported as blocked, and the point is not filled in.
DriverModules::Reach DriverModules::reach(UiModule& ui, GameObject& element,
                                          const std::string& name) const {
    Reach r;
    if (ui.covered()) {
        r.blocked = "under an ad";
        return r;
    }
    const std::optional<UiRect> rect = screen_rect_of(ui, element);
    if (!rect) {
        r.error = "\"" + name + "\" has no RectTransform";
        return r;
    }
    r.at = rect->center();
    // Hidden, or shrunk to nothing by a zero scale: nothing is drawn there to aim at.
    if (!element.active_in_hierarchy() || !(rect->width > 0 && rect->height > 0)) {
        // The size test is written as a negation so that a negative or NaN width or height ends
        // here as well as zero.
        r.blocked = "not shown";
        return r;
    }
    // The finger reaches the element when what is drawn on top at its centre is the element
    // (or inside it) and the tap goes to the element or to the control that holds it.
    const Graphic* hit = ui.hit_test(r.at);
    // The graphic on top and the object that takes the tap may differ: a button's label can be hit
    // while the button takes the tap.
    GameObject* taker = ui.tap_target(r.at);
    if (!hit || !taker) {
        r.blocked = "nothing at its centre takes taps";
        return r;
    }
    // Both directions are needed. Aiming at a button or at its label passes when the label is hit
    // and the button takes the tap. Aiming at a panel with that button at its centre does not: the
    // label is inside the panel, but the panel is not inside the button.
    if (!within(hit->game_object(), element) || !within(element, *taker)) {
        r.blocked = "covered by " + where(*taker);
        return r;
    }
    // This comes last, so "not interactable" means the finger did arrive and the taker has a
    // Selectable. click() and expect_ui() compare this exact text, so it must change in all three
    // places together. A taker without a Selectable passes.
    if (const auto* s = taker->get_component<Selectable>(); s && !s->can_press())
        r.blocked = "not interactable";
    return r;
}

// A finger on the screen: the input module hears the pointer go down and up there.
void DriverModules::finger_at(Vec2 at) {
    // Without an input module this does nothing, and the callers still go on to tap the UI.
    if (Input* in = rt_.module<Input>()) {
        in->pointer_press(at);
        in->pointer_release(at);
    }
}

std::string DriverModules::click(UiModule& ui, GameObject& element, const std::string& name) {
    const Reach r = reach(ui, element, name);
    // An element that cannot be aimed at fails the script, while one that is merely blocked gives
    // an "ignored" result and lets the script go on.
    if (!r.error.empty()) fail(r.error);
    // A control that refuses the press still feels the finger (a locked button clicks its
    // sound); anything else in the way means the finger never got there.
    if (!r.blocked.empty() && r.blocked != "not interactable") return "ignored: " + r.blocked;
    finger_at(r.at);
    // The tap is sent even to a control known to refuse it. "not taken" is left for the case where
    // reach() saw no obstacle but the UI still declined.
    if (!ui.tap_at(r.at)) return "ignored: " + (r.blocked.empty() ? "not taken" : r.blocked);
    return {};
}

Vec2 DriverModules::pixel(UiModule& ui, const std::string& x, const std::string& y) const {
    const double w = ui.screen_width();
    const double h = ui.screen_height();
    double px = 0, py = 0;
    // Both edges are included, so on a 1920 x 1080 screen X may be 1920 but Y may not be 5000. The
    // words are put in the message as they were typed.
    if (!parse_real(x, 0, w, px) || !parse_real(y, 0, h, py))
        fail("a pixel of this " + detail::format_float(w) + " x " + detail::format_float(h) +
             " screen is X from 0 to " + detail::format_float(w) + " and Y from 0 to " +
             detail::format_float(h) + ", not " + x + ", " + y);
    return {static_cast<float>(px), static_cast<float>(py)};
}

std::string DriverModules::tap_pixel(UiModule& ui, const Command& c) {
    const Vec2 at = pixel(ui, c.arg(0), c.arg(1));
    // The pixel has been checked by now, so a bad one fails even under an ad. Returning here keeps
    // the finger from the input module as well as from the UI.
    if (ui.covered()) return "ignored: under an ad";
    // Whatever is drawn on top at that pixel and takes taps gets it, as on a phone.
    finger_at(at);
    GameObject* taker = ui.tap_target(at);
    // The input module has already heard the finger, so game code that reads the pointer may react
    // even though the result says "ignored".
    if (!taker) return "ignored: nothing takes taps there";
    if (!ui.tap(*taker)) return "ignored: " + where(*taker) + " is not interactable";
    return {};
}

Vec2 DriverModules::screen_centre() const {
    if (Device* d = rt_.module<Device>())
        return {static_cast<float>(d->screen_width()) / 2,
                static_cast<float>(d->screen_height()) / 2};
    // Without a device, the middle of a 1920 x 1080 screen is used.
    return {960, 540};
}

// Values that began as floats are rarely exact as doubles, so anything within 0.0001 counts as
// equal, for each operator. With got 0.10005 and want 0.1, "=", "<=" and ">=" hold while "<", ">"
// and "!=" do not. A NaN satisfies none of them. An operator not matched by name is treated as
// ">=".
bool number_holds(double got, const std::string& op, double want) {
    constexpr double kTol = 1e-4;
    if (op == "=") return std::fabs(got - want) <= kTol;
    if (op == "!=") return std::fabs(got - want) > kTol;
    if (op == "<") return got < want - kTol;
    if (op == ">") return got > want + kTol;
    if (op == "<=") return got <= want + kTol;
    return got >= want - kTol;
}

namespace {

// These tables decide both which kinds expects() claims and which check expect() sends them to, so
// a new kind must be added to one of them as well as to its check.
const char* const kUiKinds[] = {
    "interactable", "not-interactable", "pressable", "not-pressable", "hit", "alpha"};
const char* const kSoundKinds[] = {"volume",      "audio-paused", "playing",
                                   "not-playing", "audible",      "inaudible"};
const char* const kDeviceKinds[] = {"url", "quit", "overlay", "quality", "pointer", "fps-target"};
const char* const kAdKinds[] = {"banner", "ad-shown"};
const char* const kAnalyticsKinds[] = {"event"};

template <std::size_t N>
bool listed(const std::string& s, const char* const (&list)[N]) {
    for (const char* k : list)
        if (s == k) return true;
    return false;
}

// A word that is not a number fails the command, whereas a comparison that does not hold is
// returned as text giving the actual value.
std::string compare(double got, const std::string& op, const std::string& word,
                    const std::string& what) {
    double want = 0;
    if (!parse_number(word, want)) fail("\"" + word + "\" is not a number");
    return number_holds(got, op, want) ? std::string() : what + " is " + detail::format_float(got);
}

}  // namespace

bool DriverModules::expects(const std::string& kind) {
    return listed(kind, kUiKinds) || listed(kind, kSoundKinds) || listed(kind, kDeviceKinds) ||
           listed(kind, kAdKinds) || listed(kind, kAnalyticsKinds);
}

std::string DriverModules::expect(const std::vector<std::string>& w, const Resolve& resolve) {
    if (listed(w[0], kUiKinds)) return expect_ui(w, resolve);
    if (listed(w[0], kSoundKinds)) return expect_sound(w, resolve);
    if (listed(w[0], kDeviceKinds)) return expect_device(w);
    if (listed(w[0], kAnalyticsKinds)) return expect_event(w);
    // The ad kinds are whatever is left, without a test, so expects() must have accepted the word
    // before this is called.
    return expect_ads(w);
}

std::string DriverModules::expect_ui(const std::vector<std::string>& w, const Resolve& resolve) {
    UiModule* ui = rt_.module<UiModule>();
    if (!ui) fail("this game has no UI");
    const std::string& kind = w[0];
    if (kind == "hit") {
        const Vec2 at = pixel(*ui, w[1], w[2]);
        GameObject& want = object_of(resolve(w[3]));
        const Graphic* hit = ui->hit_test(at);
        // The graphic must sit on the named object itself. Unlike in reach(), a child lying on top
        // does not count.
        if (hit && &hit->game_object() == &want) return {};
        return hit ? "the topmost raycast target at " + pair(at) + " is " +
                         where(hit->game_object())
                   : "no raycast target at " + pair(at);
    }
    Object* target = resolve(w[1]);
    const std::string name = "\"" + w[1] + "\"";
    if (kind == "alpha") {
        const auto* g = control<Graphic>(target);
        if (!g) return name + " has no Text or Image";
        // What a renderer draws: the colour's own alpha under the fade and the groups'.
        const double got = g->color().a * g->drawn_alpha();
        // A colour alpha of 0.8 drawn at 0.5 is compared as 0.4.
        return compare(got, w[2], w[3], "the alpha of " + name);
    }
    if (kind == "interactable" || kind == "not-interactable") {
        const auto* s = control<Selectable>(target);
        if (!s) return name + " has no Button, Toggle, Slider or InputField";
        const std::string why = refusal(*s);
        // Comparing the two truths serves both kinds. With "not-interactable" and a disabled
        // button, there is a reason and interactable was not asked for, so false equals false and
        // the check holds.
        if (why.empty() == (kind == "interactable")) return {};
        return why.empty() ? name + " is interactable" : name + " is not interactable: " + why;
    }
    // pressable, not-pressable
    const Reach r = reach(*ui, object_of(target), w[1]);
    // Returned for both kinds, so "not-pressable" cannot pass just because the element has no
    // rectangle.
    if (!r.error.empty()) return r.error;
    if (r.blocked.empty() == (kind == "pressable")) return {};
    if (r.blocked.empty()) return name + " is pressable at " + pair(r.at);
    std::string why = name + " is not pressable: " + r.blocked;
    if (r.blocked == "not interactable") {
        // No null checks are needed: reach() gives this text only after finding a taker with a
        // Selectable at this same point. The detail may still be empty when refusal() finds no
        // reason of its own.
        const auto* s = ui->tap_target(r.at)->get_component<Selectable>();
        if (std::string detail = refusal(*s); !detail.empty()) why += " (" + detail + ")";
    }
    return why;
}

namespace {
// A tenth of the way off the middle already reads as a side.
const char* side_of(float pan) {
    // The limits themselves count as the centre: a pan of -0.1 is "centre" and -0.25 is "left".
    if (pan < -0.1f) return "left";
    if (pan > 0.1f) return "right";
    return "centre";
}
}  // namespace

std::string DriverModules::expect_sound(const std::vector<std::string>& w, const Resolve& resolve) {
    Audio* a = rt_.module<Audio>();
    if (!a) fail("this game has no audio");
    const std::string& kind = w[0];
    if (kind == "volume") return compare(a->master_volume(), w[1], w[2], "volume");
    if (kind == "audio-paused") {
        const bool want = w[1] == "true";
        return a->paused() == want
                   ? std::string()
                   : std::string("audio is ") + (a->paused() ? "paused" : "not paused");
    }
    if (kind == "audible" || kind == "inaudible") {
        const SceneLibrary* lib = rt_.library();
        const Asset* clip = lib ? lib->assets().find(w[1]) : nullptr;
        // An unknown clip fails outright, so a misspelt name cannot make "inaudible" pass.
        if (!clip || clip->kind != "clip") fail("no clip \"" + w[1] + "\" in the asset list");
        const std::string side = w.size() > 2 ? w[2] : std::string();
        std::string heard;
        for (const Voice& v : a->audible()) {
            if (v.clip == clip) {
                if (kind == "inaudible") return "\"" + w[1] + "\" is audible";
                if (side.empty() || side == side_of(v.pan)) return {};
                return "\"" + w[1] + "\" is heard " + side_of(v.pan) + " (pan " +
                       detail::format_float(v.pan) + ")";
            }
            if (v.clip) heard += (heard.empty() ? "" : ", ") + v.clip->name;
        }
        if (kind == "inaudible") return {};
        // Reached only when the clip should be audible and no voice plays it, so the names listed
        // are those of other clips.
        return heard.empty() ? "nothing is audible" : "audible: " + heard;
    }
    // playing, not-playing
    const auto* s = control<AudioSource>(resolve(w[1]));
    if (!s) fail("\"" + w[1] + "\" has no AudioSource");
    const bool playing = s->is_playing();
    if (playing == (kind == "playing")) return {};
    return "\"" + w[1] + "\" is " + (playing ? "playing" : "not playing") +
           (s->clip() ? " " + detail::quote(s->clip().name()) : std::string(" (no clip)"));
}

std::string DriverModules::expect_device(const std::vector<std::string>& w) {
    Device* d = rt_.module<Device>();
    if (!d) fail("this game has no device");
    const std::string& kind = w[0];
    if (kind == "url") {
        // Only the latest URL is compared. One opened earlier does not satisfy the check.
        if (d->last_url() == w[1]) return {};
        return d->opened_urls().empty() ? std::string("no URL was opened")
                                        : "the last URL opened is " + detail::quote(d->last_url());
    }
    if (kind == "quit")
        return d->quit_requested() ? std::string() : std::string("the game did not quit");
    if (kind == "overlay") {
        if (d->overlay().find(w[1])) return {};
        return "no overlay text has " + detail::quote(w[1]) + "; the overlay shows " +
               overlay_listing();
    }
    if (kind == "pointer") {
        const PointerLock got = d->pointer_lock();
        const char* name = got == PointerLock::Locked     ? "locked"
                           : got == PointerLock::Confined ? "confined"
                                                          : "free";
        return w[1] == name ? std::string() : std::string("the pointer is ") + name;
    }
    if (kind == "fps-target")
        return compare(d->target_frame_rate(), w[1], w[2], "the target frame rate");
    // quality: a level's index, or its name for = and !=
    const std::string got =
        std::to_string(d->quality_level()) + " (" + detail::quote(d->quality_name()) + ")";
    double want = 0;
    // The word is tried as a number first, and only one that does not parse is looked up as a
    // level name.
    if (!parse_number(w[2], want)) {
        bool known = false;
        for (const std::string& q : d->quality_names())
            known = known || q == w[2];
        // An unknown name is refused even with "!=", which a misspelling would otherwise always
        // satisfy.
        if (!known) fail("no quality level is named " + detail::quote(w[2]));
        if (w[1] != "=" && w[1] != "!=") fail("only = and != compare quality names");
        // Holds when the names match and "=" was asked, or when they differ and "!=" was asked.
        if ((d->quality_name() == w[2]) == (w[1] == "=")) return {};
        return "the quality level is " + got;
    }
    return number_holds(d->quality_level(), w[1], want) ? std::string()
                                                        : "the quality level is " + got;
}

std::string DriverModules::expect_ads(const std::vector<std::string>& w) {
    AdNetworks* ads = rt_.module<AdNetworks>();
    if (!ads) fail("this game has no ad networks");
    if (w[0] == "banner") {
        const std::string got = ads->banner_state();
        // With one word after "banner" only the overall state is compared. The longer form looks
        // at the banners one by one.
        if (w.size() == 2) return got == w[1] ? std::string() : "banner is " + got;
        // shown POSITION [SIZE]: a visible banner there, of that size when one is named
        std::string seen;
        for (const auto& b : ads->banners()) {
            if (!b->visible()) continue;
            // The enum values index the name tables, so the tables must keep the order of the
            // enums.
            const char* at = kBannerPositions[static_cast<std::size_t>(b->position())];
            const char* size = kBannerSizes[static_cast<std::size_t>(b->size())];
            // One matching banner is enough, and without a size word any size at that position
            // will do.
            if (w[2] == at && (w.size() == 3 || w[3] == size)) return {};
            seen += std::string(seen.empty() ? "" : ", ") + at + " " + size;
        }
        return seen.empty() ? "banner is " + got : "the banner shown is " + seen;
    }
    // ad-shown KIND N
    const AdKind k = w[1] == "interstitial" ? AdKind::Interstitial
                     : w[1] == "rewarded"   ? AdKind::Rewarded
                                            : AdKind::Video;
    long long want = 0;
    // The upper limit matches the int that the count is compared with.
    if (!parse_whole(w[2], 0, INT32_MAX, want))
        fail("ad-shown counts whole times from 0 to " + std::to_string(INT32_MAX) + ", not \"" +
             w[2] + "\"");
    const int got = ads->shows(k);
    return got == want ? std::string() : w[1] + " shown " + std::to_string(got) + " times";
}

// event NAME [N]: sent at least once, or exactly N times.
std::string DriverModules::expect_event(const std::vector<std::string>& w) {
    const Analytics* a = analytics(rt_);
    if (!a) fail("this game has no analytics");
    const int got = a->count(w[1]);
    // Sent twice, an event passes with no number or with 2, but not with 1. The command's usage
    // limits N to 0 to 2147483647, which std::stoi can hold.
    if (w.size() == 2 ? got > 0 : got == std::stoi(w[2])) return {};
    std::string sent;
    for (const AnalyticsEvent& e : a->events()) {
        // The length is checked before each name is added, so the list can run past 200 characters
        // by one name before it is cut. An event sent several times is listed each time.
        if (sent.size() > 200) {
            sent += ", ...";
            break;
        }
        sent += (sent.empty() ? "" : ", ") + detail::quote(e.name);
    }
    return detail::quote(w[1]) + " was sent " + std::to_string(got) +
           " times; sent: " + (sent.empty() ? std::string("nothing") : sent);
}

// touch ID down|move X Y, touch ID up: a finger of its own, held between commands, so that
// several can be on the screen at once (a thumb on the gas, the other on the wheel).
void DriverModules::touch(Input& in, const Command& c) {
    long long id = 0;
    // The id indexes fingers_ and finger_at_, so it must be held to this range before either is
    // touched.
    if (!parse_whole(c.arg(1), 0, 9, id))
        fail("a finger is a number from 0 to 9, not \"" + c.arg(1) + "\"");
    const int finger = static_cast<int>(id);
    if (c.arg(2) == "up") {
        if (!fingers_[finger]) fail("finger " + c.arg(1) + " is not down");
        fingers_[finger] = false;
        // "up" carries no position, so the finger is lifted where its last "down" or "move" left
        // it.
        in.touch_end(finger, finger_at_[finger]);
        return;
    }
    // Without a UI there is no screen size to check against, so any two floats are accepted. The
    // position is read before the finger's state is tested, so a bad pixel is reported first.
    UiModule* ui = rt_.module<UiModule>();
    const Vec2 at =
        ui ? pixel(*ui, c.arg(3), c.arg(4)) : Vec2{float_word(c.arg(3)), float_word(c.arg(4))};
    if (c.arg(2) == "down") {
        // The check comes before any change, so a refused command leaves the finger as it was.
        if (fingers_[finger]) fail("finger " + c.arg(1) + " is down already");
        fingers_[finger] = true;
        in.touch_begin(finger, at);
        // As on a phone, a finger that lands on a control taps it too.
        if (ui && !ui->covered())
            if (GameObject* taker = ui->tap_target(at)) ui->tap(*taker);
    } else {
        if (!fingers_[finger]) fail("finger " + c.arg(1) + " is not down");
        in.touch_move(finger, at);
    }
    // Kept for the "up" that will end this touch.
    finger_at_[finger] = at;
}

std::string DriverModules::overlay_listing() const {
    const Device* d = rt_.module<Device>();
    // No device and an empty overlay read the same, because this text only fills out a failure
    // message.
    if (!d || d->overlay().labels().empty()) return "nothing";
    std::string out;
    for (const Overlay::Label& l : d->overlay().labels()) {
        const Overlay::Rect& r = l.rect;
        const Color& c = l.colour;
        if (!out.empty()) out += "; ";
        out += detail::quote(l.text) + " at (" + detail::format_float(r.x) + ", " +
               detail::format_float(r.y) + ", " + detail::format_float(r.width) + ", " +
               detail::format_float(r.height) + ") size " + std::to_string(l.font_size) +
               " colour (" + detail::format_float(c.r) + ", " + detail::format_float(c.g) + ", " +
               detail::format_float(c.b) + ", " + detail::format_float(c.a) + ")";
    }
    return out;
}

// Text is tried before InputField, so an object with both gives its Text. No value means that
// there is neither, which differs from a control whose text is empty.
std::optional<std::string> DriverModules::text_of(Object* target) {
    if (auto* t = control<Text>(target)) return t->text();
    if (auto* f = control<InputField>(target)) return f->text();
    return std::nullopt;
}

}  // namespace sortie
