/*
 * Moves the panel's state between its controls, the save and the audio module. At start the stored
 * ambient number becomes a volume and a switch position. After that a switch's handler starts a
 * sequence that waits for the frame's end, reads the control and stores a number, while the
 * slider's value is written at once. The display switches share one sequence; ambient sound has
 * its own, which also sets the volume and stores a nonzero number for off.
 */
#include "shell/settings.h"

#include "platform/core/binding.h"

#include "platform/modules/audio.h"
#include "shell/saved_keys.h"

namespace sortie {

// Scene data names fields and handlers by these strings, so the two must change together.
void Settings::bind(Binder<Settings>& b) {
    b.field("AmbientSound", &Settings::AmbientSound);
    b.field("ShowFPS", &Settings::ShowFPS);
    b.field("Bloom", &Settings::Bloom);
    b.field("amplifyColor", &Settings::amplifyColor);
    b.field("fog", &Settings::fog);
    b.field("resolutionState", &Settings::resolutionState);
    b.field("qualityState", &Settings::qualityState);
    b.field("viewDistance", &Settings::viewDistance);
    b.method("Set_AmbientSound", &Settings::Set_AmbientSound);
    b.method("SetFPS", &Settings::SetFPS);
    b.method("SetBloom", &Settings::SetBloom);
    b.method("SetAmplifyColor", &Settings::SetAmplifyColor);
    b.method("SetFog", &Settings::SetFog);
    b.method("SaveViewDistance", &Settings::SaveViewDistance);
    b.method("SetQualityLevel", &Settings::SetQualityLevel);
    b.method("SetResolution", &Settings::SetResolution);
}

void Settings::set_volume(float volume) {
    // Without an audio module the volume stays untouched, but the callers still save or show the
    // switch.
    if (Audio* audio = runtime().module<Audio>()) audio->set_master_volume(volume);
}

void Settings::start() {
    const std::int32_t ambient = store().get_int(keys::AmbientSound);
    // Any other number, such as 2, counts as off.
    const bool on = ambient == kAmbientOn || ambient == 0;
    set_volume(on ? 1.0f : 0.0f);
    AmbientSound->set_on(on);
}

Sequence Settings::save_ambient() {
    co_await end_of_frame();
    if (AmbientSound->on()) {
        store().set_int(keys::AmbientSound, kAmbientOn);
        set_volume(1);
    } else {
        set_volume(0);
        // Not 0: the start reads 0 as on, like a fresh install.
        store().set_int(keys::AmbientSound, kAmbientOff);
    }
}

// The control is passed as a member pointer and read only after the wait. The key is a view held
// across that wait, so its text must outlive the sequence.
Sequence Settings::save_switch(Ref<Toggle> Settings::*control, std::string_view key) {
    co_await end_of_frame();
    store().set_int(key, (this->*control)->on() ? keys::kSwitchOn : 0);
}

void Settings::Set_AmbientSound() {
    start_sequence(save_ambient(), "Set_AmbientSound");
}
void Settings::SetFPS() {
    start_sequence(save_switch(&Settings::ShowFPS, keys::ShowFPS), "SetFPS");
}
void Settings::SetBloom() {
    start_sequence(save_switch(&Settings::Bloom, keys::Bloom), "SetBloom");
}
void Settings::SetAmplifyColor() {
    start_sequence(save_switch(&Settings::amplifyColor, keys::AmplifyColor), "SetAmplifyColor");
}
void Settings::SetFog() {
    start_sequence(save_switch(&Settings::fog, keys::Fog), "SetFog");
}

void Settings::SaveViewDistance() {
    store().set_float(keys::ViewDistance, viewDistance->value());
}

void Settings::SetQualityLevel(std::int32_t) {}
void Settings::SetResolution(std::int32_t) {}

}  // namespace sortie
