#include "game/registry.h"

namespace sortie {

void register_game_types(TypeRegistry& types) {
    (void)types;
}

}  // namespace sortie
