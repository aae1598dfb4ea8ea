/*
 * Binds the four pose offsets under their own names, so they can be set by name; unset ones stay
 * zero.
 */
#include "missions/camandweapanims.h"

#include "platform/core/binding.h"

namespace sortie {

void CamAndWeapAnims::bind(Binder<CamAndWeapAnims>& b) {
    b.field("camPosAnim", &CamAndWeapAnims::camPosAnim);
    b.field("camAngleAnim", &CamAndWeapAnims::camAngleAnim);
    b.field("weapPosAnim", &CamAndWeapAnims::weapPosAnim);
    b.field("weapAngleAnim", &CamAndWeapAnims::weapAngleAnim);
}

}  // namespace sortie
