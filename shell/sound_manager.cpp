/*
 * Applies the saved sound switch to the audio module and keeps one manager per runtime.
 */
#include "shell/sound_manager.h"

#include "platform/core/binding.h"

#include "platform/modules/audio.h"
#include "shell/saved_keys.h"

namespace sortie {

ClassWide<Ref<SoundManager>> SoundManager::SoundInstance;

void SoundManager::bind(Binder<SoundManager>&) {}

void apply_sound_switch(Runtime& rt) {
    if (Audio* audio = rt.module<Audio>())
        audio->set_paused(!keys::flag_is(rt.store(), keys::SoundOnOrOff, 1));
}

void SoundManager::awake() {
    // An absent key would fail the exact match with 1 and pause a fresh install, so the default is
    // written before the switch is applied.
    if (!store().has_key(keys::SoundOnOrOff)) store().set_int(keys::SoundOnOrOff, 1);
    apply_sound_switch(runtime());
    if (SoundInstance.of(runtime()).get() && SoundInstance.of(runtime()).get() != this) {
        // The whole object goes, including its other components.
        runtime().destroy_immediate(game_object());
        return;
    }
    SoundInstance.of(runtime()) = Ref<SoundManager>(this);
    runtime().keep_across_loads(game_object());
}

}  // namespace sortie
