#pragma once
// The build: every class a scene may name, registered once, explicitly.

#include "platform/binding.h"

namespace sortie {

// Registers the runtime's own components and every class of the game.
void register_game_types(TypeRegistry& types);

}  // namespace sortie
