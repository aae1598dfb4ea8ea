#pragma once
// The player's classes in a mission: the movement controller, ladders, the edge-climb trigger
// and the shooter kit's configuration component.

#include "platform/core/class_info.h"

namespace sortie {

// Registers playercontroller, Ladder1, EdgeClimbTriggerActivate and CamAndWeapAnims (the records
// MultiDimensionalInt and MultiDimensionalWeapons need no registration).
void register_missions_player_types(TypeRegistry& types);

}  // namespace sortie
