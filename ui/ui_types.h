#pragma once

#include "platform/core/class_info.h"

namespace sortie {

// The game's small UI widgets: the gradient, the sliding panels, the counting text and the
// timed activators.
void register_ui_widget_types(TypeRegistry& types);

}  // namespace sortie
