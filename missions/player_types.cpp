/*
 * Registers the player's component classes under their scene data names, which must happen before
 * a scene using them is loaded; the strings must match that data.
 */
#include "missions/player_types.h"

#include "platform/core/binding.h"

#include "missions/camandweapanims.h"
#include "missions/edgeclimbtriggeractivate.h"
#include "missions/ladder1.h"
#include "missions/playercontroller.h"

namespace sortie {

void register_missions_player_types(TypeRegistry& types) {
    types.add<playercontroller>("playercontroller");
    types.add<Ladder1>("Ladder1");
    types.add<EdgeClimbTriggerActivate>("EdgeClimbTriggerActivate");
    types.add<CamAndWeapAnims>("CamAndWeapAnims");
}

}  // namespace sortie
