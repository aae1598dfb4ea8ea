#pragma once
// The click sound of a UI element: the pointer going down on it plays the audio source of the
// scene's object named "Button_Sound" from the start, so every button shares one sound.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class Button_Sound : public Behaviour {
public:
    static void bind(Binder<Button_Sound>& b);

    void on_pointer_down() override;

    static constexpr const char* kSoundObject = "Button_Sound";
};

}  // namespace sortie
