#pragma once
// The build: every class a scene may name, registered once, explicitly.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

// Registers the runtime's own components and every class of the game.
void register_game_types(TypeRegistry& types);

// Adds every platform module (physics, UI, audio, input, animation, device) to a runtime.
void add_game_modules(Runtime& rt);

}  // namespace sortie
