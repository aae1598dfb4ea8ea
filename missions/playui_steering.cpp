/*
 * Exposes the button's image, its three sprites and its press operation by name, and adds one to
 * the count presses() returns on each ChangeControl call.
 */
#include "missions/playui_steering.h"

#include "platform/core/binding.h"

namespace sortie {

void playuiSteering::bind(Binder<playuiSteering>& b) {
    b.field("ChangeControlButton", &playuiSteering::ChangeControlButton);
    b.field("Steering", &playuiSteering::Steering);
    b.field("Tilt", &playuiSteering::Tilt);
    b.field("Arrows", &playuiSteering::Arrows);
    b.method("ChangeControl", &playuiSteering::ChangeControl);
}

void playuiSteering::ChangeControl() {
    ++steeringtiltarrow;
}

}  // namespace sortie
