/*
 * Ties three menu component classes to the class names by which scene data such as "class":
 * "Menu_Manager" asks for them.
 */
#include "menu/menu_types.h"

#include "platform/core/binding.h"

#include "menu/level_handler_lock.h"
#include "menu/level_select.h"
#include "menu/menu_manager.h"

namespace sortie {

void register_menu_types(TypeRegistry& types) {
    types.add<Menu_Manager>("Menu_Manager");
    types.add<LevelHandlerLock>("LevelHandlerLock");
    types.add<LevelSelect>("LevelSelect");
}

}  // namespace sortie
