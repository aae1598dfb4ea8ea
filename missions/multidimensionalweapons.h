#pragma once
// One of the shooter kit's third-person weapon models, as scene data.

#include "platform/core/class_info.h"

namespace sortie {

struct MultiDimensionalWeapons {
    Ref<GameObject> weaponObject;
    Ref<GameObject> weaponObject2;
    Ref<GameObject> weaponObjectBack;
    Ref<GameObject> muzzleFlashRenderer;
    Ref<GameObject> muzzleSmokePos;
    Ref<GameObject> shellEjectPos;

    static void bind(RecordBinder<MultiDimensionalWeapons>& b);
};

}  // namespace sortie
