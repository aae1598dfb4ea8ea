#pragma once
// The control-scheme button of a level: it counts its presses and changes nothing else. The car
// switches its own scheme; the faces are held for the button.

#include <cstdint>

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/modules/ui.h"

namespace sortie {

class playuiSteering : public Behaviour {
public:
    static void bind(Binder<playuiSteering>& b);

    Ref<Image> ChangeControlButton;
    SpriteRef Steering, Tilt, Arrows;

    void ChangeControl();

    std::int32_t presses() const { return steeringtiltarrow; }

private:
    std::int32_t steeringtiltarrow = 0;
};

}  // namespace sortie
