#pragma once
// The driver's commands that reach the platform's modules: taps and UI changes, input, ad
// networks, device settings, and the expectations about audio, URLs, quitting and ads.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/script.h"
#include "platform/runtime.h"

namespace sortie {

class DriverModules {
public:
    using Resolve = std::function<Object*(const std::string&)>;

    explicit DriverModules(Runtime& rt) : rt_(rt) {}

    // Input held for the next frame is handed over here; "went down" lasts one frame.
    void before_frame();
    void after_frame();

    // Runs a module command; returns an error message or empty (with `result` for queries).
    std::string execute(const Command& c, const Resolve& resolve, std::string& result);
    // Empty when the expectation holds, else what was found.
    std::string expect(const std::vector<std::string>& words);
    std::optional<bool> interactable(Object* target);
    std::optional<std::string> text_of(Object* target);

private:
    Vec2 screen_centre() const;
    Runtime& rt_;
};

}  // namespace sortie
