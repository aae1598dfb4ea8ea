/*
 * Handles a press of the sound button: the audio module's paused state is flipped, stored as 1 or
 * 0, and shown by swapping the sprite.
 */
#include "shell/sound_on_off_ui.h"

#include "platform/core/binding.h"

#include "platform/modules/audio.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie {

void SoundOnOffUi::bind(Binder<SoundOnOffUi>& b) {
    b.field("SoundOnSprite", &SoundOnOffUi::SoundOnSprite);
    b.field("SoundOffSprite", &SoundOnOffUi::SoundOffSprite);
    b.field("SoundButton", &SoundOnOffUi::SoundButton);
    b.method("SoundOnOffSprite", &SoundOnOffUi::SoundOnOffSprite);
}

void SoundOnOffUi::show(SpriteRef sprite) {
    Ref<Image>(SoundButton->get_component<Image>())->set_sprite(sprite);
}

void SoundOnOffUi::SoundOnOffSprite() {
    Audio* audio = runtime().module<Audio>();
    if (!audio) return;
    // The live state decides, not the stored number. A stored 2 pauses audio through
    // apply_sound_switch, so the next press resumes it and stores 1.
    if (audio->paused()) {
        audio->set_paused(false);
        store().set_int(keys::SoundOnOrOff, 1);
        show(SoundOnSprite);
    } else {
        store().set_int(keys::SoundOnOrOff, 0);
        audio->set_paused(true);
        show(SoundOffSprite);
    }
}

}  // namespace sortie
