#include "game/registry.h"

namespace sortie {

void register_game_types(TypeRegistry& types) {
    (void)types;
}

void add_game_modules(Runtime& rt) {
    (void)rt;
}

}  // namespace sortie
