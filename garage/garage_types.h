#pragma once
// Registers the garage's behaviour classes: the menu camera movers.

namespace sortie {

class TypeRegistry;

void register_garage_types(TypeRegistry& types);

}  // namespace sortie
