#pragma once
// A relay that opens the next stage of a level: when its object is destroyed (an enemy, a
// camera, a crate), it hides one object and shows another. Unloading the scene opens nothing.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class Ondestroy_Enable_Next_Obj : public Behaviour {
public:
    static void bind(Binder<Ondestroy_Enable_Next_Obj>& b);

    Ref<GameObject> HideObj;       // optional
    Ref<GameObject> EnableObject;  // optional

    void on_destroy() override;
};

}  // namespace sortie
