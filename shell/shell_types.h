#pragma once
// The game shell's classes: start-up loaders, the loading bar, the first-start quality choice,
// the sound manager and button, the click sound, the quit prompt, the frame-time overlay and the
// settings panel.

#include "platform/core/class_info.h"

namespace sortie {

void register_shell_types(TypeRegistry& types);

}  // namespace sortie
