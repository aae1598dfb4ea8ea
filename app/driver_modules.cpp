#include "app/driver_modules.h"

namespace sortie {

void DriverModules::before_frame() {}
void DriverModules::after_frame() {}

std::string DriverModules::execute(const Command& c, const Resolve&, std::string&) {
    return "\"" + c.name() + "\" needs a module this build does not have yet";
}

std::string DriverModules::expect(const std::vector<std::string>& words) {
    return "\"expect " + words[0] + "\" needs a module this build does not have yet";
}

std::optional<bool> DriverModules::interactable(Object*) {
    return std::nullopt;
}
std::optional<std::string> DriverModules::text_of(Object*) {
    return std::nullopt;
}

}  // namespace sortie
