#pragma once
// Registers the vehicle menus' and the garage's behaviour classes: the two vehicle menu
// controllers, the orbit, the focus, the customisation, the rims, the truck test menu and the
// changing menu background.

namespace sortie {

class TypeRegistry;

void register_vehicle_menu_types(TypeRegistry& types);

}  // namespace sortie
