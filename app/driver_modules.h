#pragma once
// The driver's commands that reach the platform's modules: taps and UI changes, input, ad
// networks, device settings, and the expectations about what the screen and the speaker show
// (controls a finger can reach, the overlay, opacity, sound, quality, the pointer, ads).

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/script.h"
#include "app/targets.h"
#include "platform/core/runtime.h"

namespace sortie {

class UiModule;
class Input;

// Number comparisons as scripts write them: = and != within 1e-4 (a float field read back is
// never exact), the others by more than that.
bool number_holds(double got, const std::string& op, double want);

class DriverModules {
public:
    using Resolve = std::function<Object*(const std::string&)>;

    explicit DriverModules(Runtime& rt) : rt_(rt) {}

    // Input held for the next frame is handed over here; "went down" lasts one frame.
    void before_frame();
    void after_frame();

    // Runs a module command and gives its answer's value (empty, "ignored: ...", a query's
    // value); a command that cannot run throws ScriptFailure, as every driver command does.
    std::string execute(const Command& c, const Resolve& resolve);
    // Whether an expectation of this kind is answered here.
    static bool expects(const std::string& kind);
    // Empty when the expectation holds, else what was found; `words` start with the kind. An
    // error in the script itself (a bad target, a value that is no number, a missing module)
    // throws ScriptFailure, so that a wait-until fails at once instead of waiting it out.
    std::string expect(const std::vector<std::string>& words, const Resolve& resolve);
    std::optional<std::string> text_of(Object* target);
    // The overlay's labels of the last frame, one after another on one line.
    std::string overlay_listing() const;

private:
    // Where a tap aimed at an element goes and whether it reaches it.
    struct Reach {
        std::string error;    // the element cannot be aimed at (no rectangle): the command fails
        std::string blocked;  // why the tap does not reach it: "under an ad", "not shown", ...
        Vec2 at{0, 0};        // the centre of its screen rectangle
    };
    Reach reach(UiModule& ui, GameObject& element, const std::string& name) const;
    std::string click(UiModule& ui, GameObject& element, const std::string& name);
    std::string tap_pixel(UiModule& ui, const Command& c);
    Vec2 pixel(UiModule& ui, const std::string& x, const std::string& y) const;
    void finger_at(Vec2 at);
    std::string expect_ui(const std::vector<std::string>& w, const Resolve& resolve);
    std::string expect_sound(const std::vector<std::string>& w, const Resolve& resolve);
    std::string expect_device(const std::vector<std::string>& w);
    std::string expect_ads(const std::vector<std::string>& w);
    std::string expect_event(const std::vector<std::string>& w);
    void touch(Input& in, const Command& c);
    Vec2 screen_centre() const;
    Runtime& rt_;
    std::array<bool, 10> fingers_{};
    std::array<Vec2, 10> finger_at_{};
};

}  // namespace sortie
