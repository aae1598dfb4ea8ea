#pragma once
// Hides the main UI canvas whenever its own object (a full-screen panel) is shown.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class DisableMainUiCanvas : public Behaviour {
public:
    static void bind(Binder<DisableMainUiCanvas>& b);

    Ref<GameObject> MainUiCanvas;

    void on_enable() override;
};

}  // namespace sortie
