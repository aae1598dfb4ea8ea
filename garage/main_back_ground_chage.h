#pragma once
// The menu background that changes at every showing: BG1, BG2, BG3, BG1 ... across visits and
// program starts, through the saved key "MainBg".

#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {

class MainBackGroundChage : public Behaviour {
public:
    static void bind(Binder<MainBackGroundChage>& b);

    Ref<GameObject> BG1;
    Ref<GameObject> BG2;
    Ref<GameObject> BG3;

    void on_enable() override;
};

}  // namespace sortie
