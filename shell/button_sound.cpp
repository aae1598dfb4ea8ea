/*
 * Looks the shared sound object up by name on each press, so no reference is kept between presses.
 */
#include "shell/button_sound.h"

#include "platform/core/binding.h"

#include "platform/modules/audio.h"

namespace sortie {

void Button_Sound::bind(Binder<Button_Sound>&) {}

void Button_Sound::on_pointer_down() {
    Ref<GameObject> sound(runtime().find(kSoundObject));
    Ref<AudioSource>(sound->get_component<AudioSource>())->play();
}

}  // namespace sortie
