/*
 * Polls the key on every update; without an input module it stays silent.
 */
#include "missions/nos_particles.h"

#include "platform/core/binding.h"
#include "platform/modules/input.h"

namespace sortie {

void Nos_Particles::update() {
    if (Input* input = runtime().module<Input>(); input && input->get_key("n")) log("N Pressed");
}

}  // namespace sortie
