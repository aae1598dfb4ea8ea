/*
 * Ties each component class of the kit to the name that scene data gives in its "class" entries,
 * so a name changed here no longer matches scenes written with the old one.
 */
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
    types.add<ShotEffects>("ShotEffects");
    types.add<HitMarker>("HitMarker");
    types.add<EnemyFeel>("EnemyFeel");
    types.add<Wreck>("Wreck");
    types.add<HitDirection>("HitDirection");
    types.add<LowHealthEdges>("LowHealthEdges");
}

}  // namespace sortie
