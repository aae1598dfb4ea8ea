#pragma once
// Offsets that the shooter kit's camera, aiming and weapon scripts read for the current pose.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class CamAndWeapAnims : public Behaviour {
public:
    static void bind(Binder<CamAndWeapAnims>& b);

    Vec3 camPosAnim{0, 0, 0};
    Vec3 camAngleAnim{0, 0, 0};
    Vec3 weapPosAnim{0, 0, 0};
    Vec3 weapAngleAnim{0, 0, 0};
};

}  // namespace sortie
