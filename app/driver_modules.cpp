#include "app/driver_modules.h"

#include <charconv>
#include <cmath>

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
            double v = 0;
            if (!parse_number(c.arg(1), v)) return "\"" + c.arg(1) + "\" is not a number";
            if (!s->set_by_player(static_cast<float>(v))) result = "ignored";
            return {};
        }
        auto* f = control<InputField>(target);
        if (!f) return "\"" + c.arg(0) + "\" has no InputField";
        if (!f->edit_by_player(c.arg(1))) result = "ignored";
        return {};
    }
    return "\"" + n + "\" needs a module this build does not have yet";
}

std::string DriverModules::expect(const std::vector<std::string>& words) {
    return "\"expect " + words[0] + "\" needs a module this build does not have yet";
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
