#pragma once
// The global sound switch applied to all audio. Every copy re-applies the saved switch when it
// wakes; the first one then stays for the rest of the run and later copies remove themselves at
// once, so scenes may each carry one for testing on their own.

#include "platform/core/class_info.h"
#include "platform/core/class_wide.h"
#include "platform/core/runtime.h"

namespace sortie {

class SoundManager : public Behaviour {
public:
    static void bind(Binder<SoundManager>& b);
    // The one surviving sound manager.
    static ClassWide<Ref<SoundManager>> SoundInstance;

    void awake() override;
};

// Pauses or resumes all audio as "SoundOnOrOff" says (1 plays, anything else pauses).
void apply_sound_switch(Runtime& rt);

}  // namespace sortie
