#pragma once
// The settings panel: five switches and a view-distance slider whose states are saved. Each
// switch saves at the end of the frame in which it changed, so it stores the control's final
// state for that frame however many changes it went through. Only the ambient-sound switch is
// read back (at the panel's start, and it also sets the master volume); the other keys are kept
// for whatever consumes them.

#include <cstdint>
#include <string_view>

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"
#include "platform/modules/ui.h"

namespace sortie {

class Settings : public Behaviour {
public:
    static void bind(Binder<Settings>& b);

    Ref<Toggle> AmbientSound;
    Ref<Toggle> ShowFPS;
    Ref<Toggle> Bloom;
    Ref<Toggle> amplifyColor;
    Ref<Toggle> fog;
    Ref<Text> resolutionState;  // held for a resolution read-out
    Ref<Text> qualityState;     // held for a quality read-out
    Ref<Slider> viewDistance;

    void Set_AmbientSound();
    void SetFPS();
    void SetBloom();
    void SetAmplifyColor();
    void SetFog();
    void SaveViewDistance();
    // Kept for the panel's quality and resolution controls; they change nothing.
    void SetQualityLevel(std::int32_t id);
    void SetResolution(std::int32_t id);

    void start() override;

    // "AmbientSound": 3 is on and 1 off; an absent key (read as 0) counts as on.
    static constexpr std::int32_t kAmbientOn = 3;
    static constexpr std::int32_t kAmbientOff = 1;

private:
    Sequence save_ambient();
    Sequence save_switch(Ref<Toggle> Settings::*control, std::string_view key);
    void set_volume(float volume);
};

}  // namespace sortie
