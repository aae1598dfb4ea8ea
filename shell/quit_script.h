#pragma once
// The quit prompt on the device's back key ("escape").

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class QuitScript : public Behaviour {
public:
    static void bind(Binder<QuitScript>& b);

    Ref<GameObject> quit;  // the prompt's panel

    void NoClick();
    void YesClick();

    void start() override;
    void update() override;

    static constexpr const char* kBackKey = "escape";
};

}  // namespace sortie
