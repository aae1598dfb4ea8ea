#include "missions/player_types.h"

#include "missions/camandweapanims.h"

namespace sortie {

void register_missions_player_types(TypeRegistry& types) {
    types.add<CamAndWeapAnims>("CamAndWeapAnims");
}

}  // namespace sortie
