#pragma once
// The shooter kit: the player's body and guns, enemies with hit zones and a small AI, things
// that can be shot, and the link to the mission in play (mission_link.h).
//
// It needs the Physics module for shots and sight, and reads "Fire1" from the Input module.

#include "kits/shooter/destroyable.h"
#include "kits/shooter/enemy.h"
#include "kits/shooter/enemy_feel.h"
#include "kits/shooter/hit_marker.h"
#include "kits/shooter/mission_link.h"
#include "kits/shooter/player_body.h"
#include "kits/shooter/player_feel.h"
#include "kits/shooter/shot_effects.h"
#include "kits/shooter/weapon.h"
#include "kits/shooter/wreck.h"

namespace sortie {

// Registers PlayerBody, DeadBody, Weapon, WeaponSet, HitZone, Enemy, Destroyable, ShotEffects
// HitMarker, EnemyFeel, Wreck, HitDirection and LowHealthEdges.
void register_shooter_kit_types(TypeRegistry& types);

}  // namespace sortie
