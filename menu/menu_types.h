#pragma once
// The classes of the main menu scene: the menu manager and the level-button lock.

#include "platform/core/class_info.h"

namespace sortie {

void register_menu_types(TypeRegistry& types);

}  // namespace sortie
