/*
 * Hides the panel at start, shows it when the back key goes down, and leaves closing it or
 * quitting to two click handlers bound by name.
 */
#include "shell/quit_script.h"

#include "platform/core/binding.h"

#include "platform/modules/device.h"
#include "platform/modules/input.h"

namespace sortie {

void QuitScript::bind(Binder<QuitScript>& b) {
    b.field("quit", &QuitScript::quit);
    b.method("NoClick", &QuitScript::NoClick);
    b.method("YesClick", &QuitScript::YesClick);
}

void QuitScript::start() {
    quit->set_active(false);
}

void QuitScript::update() {
    const Input* input = runtime().module<Input>();
    // Reacts to the press, not the hold, so a key still down after NoClick() does not reopen the
    // panel.
    if (input && input->get_key_down(kBackKey)) quit->set_active(true);
}

void QuitScript::NoClick() {
    quit->set_active(false);
}

void QuitScript::YesClick() {
    if (Device* device = runtime().module<Device>()) device->quit();
}

}  // namespace sortie
