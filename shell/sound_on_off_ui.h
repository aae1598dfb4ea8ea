#pragma once
// The sound button: flips the global sound switch and shows its state on the button's image.
// The picture is the scene's until the first press.

#include "platform/core/assets.h"
#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {

class SoundOnOffUi : public Behaviour {
public:
    static void bind(Binder<SoundOnOffUi>& b);

    SpriteRef SoundOnSprite;
    SpriteRef SoundOffSprite;
    Ref<GameObject> SoundButton;  // carries the Image that shows the pictures

    void SoundOnOffSprite();

private:
    void show(SpriteRef sprite);
};

}  // namespace sortie
