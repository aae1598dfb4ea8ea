#include "kits/shooter/shooter_kit.h"

namespace sortie {

void register_shooter_kit_types(TypeRegistry& types) {
    types.add<PlayerBody>("PlayerBody");
    types.add<DeadBody>("DeadBody");
    types.add<Weapon>("Weapon");
    types.add<WeaponSet>("WeaponSet");
    types.add<HitZone>("HitZone");
    types.add<Enemy>("Enemy");
    types.add<Destroyable>("Destroyable");
}

}  // namespace sortie
