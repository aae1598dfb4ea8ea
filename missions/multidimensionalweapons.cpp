/*
 * Binds the references of one weapon model to their scene data names. The strings must stay as the
 * data spells them, while the members may be renamed freely if the pointers beside them follow.
 */
#include "missions/multidimensionalweapons.h"

#include "platform/core/binding.h"

namespace sortie {

void MultiDimensionalWeapons::bind(RecordBinder<MultiDimensionalWeapons>& b) {
    b.name("MultiDimensionalWeapons");
    b.field("weaponObject", &MultiDimensionalWeapons::weaponObject);
    b.field("weaponObject2", &MultiDimensionalWeapons::weaponObject2);
    b.field("weaponObjectBack", &MultiDimensionalWeapons::weaponObjectBack);
    b.field("muzzleFlashRenderer", &MultiDimensionalWeapons::muzzleFlashRenderer);
    b.field("muzzleSmokePos", &MultiDimensionalWeapons::muzzleSmokePos);
    b.field("shellEjectPos", &MultiDimensionalWeapons::shellEjectPos);
}

}  // namespace sortie
