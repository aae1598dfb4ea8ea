#pragma once
// The classes of a mission scene: the mission manager and its companions (mission start, task
// trigger, task arrow) and the course's triggers (checkpoints, countdown, camera views, destroy
// relays).

#include "platform/core/class_info.h"

namespace sortie {

void register_missions_types(TypeRegistry& types);

}  // namespace sortie
