#include "game/registry.h"

#include "platform/ui.h"

namespace sortie {

void register_game_types(TypeRegistry& types) { register_ui_types(types); }

// Modules come before any scene: components find their module when they are enabled.
void add_game_modules(Runtime& rt) { rt.add_module<UiModule>(); }

}  // namespace sortie
