#pragma once
// A probe of the boost key: it only says in the log that the key is held.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class Nos_Particles : public Behaviour {
public:
    static void bind(Binder<Nos_Particles>&) {}
    void update() override;
};

}  // namespace sortie
