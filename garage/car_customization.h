#pragma once
// The garage's changes to the car: the body texture (on the shared body material, so every car
// drawn with it changes), the number plates' background and text, and the siren sound, each
// change set off with the magic sparkle. Only the plate text is saved; the rest lasts as long as
// the scene (the material: the game) keeps it. The object also carries the siren's AudioSource.

#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/binding.h"
#include "platform/core/runtime.h"
#include "platform/modules/ui.h"

namespace sortie {

class Car_Customization : public Behaviour {
public:
    static void bind(Binder<Car_Customization>& b);

    std::string NumberPlateText;  // the scene's plate until the player enters one
    Ref<Text> FrontNumberPlateDisplayText;
    Ref<Text> BackNumberPlateDisplayText;
    Ref<Image> FrontNumberPlate;
    Ref<Image> BackNumberPlate;
    std::vector<SpriteRef> NumberPlateBg;
    MaterialRef CarBodyMat;
    std::vector<TextureRef> BodyText;
    std::vector<ClipRef> PliceSirenSound;
    Ref<GameObject> SoundPlayingPng;  // shown while a siren plays, restarted on each choice
    Ref<GameObject> MagicParticle;    // the sparkle's burst

    void ChangeTex(int i);
    void ChangeNumberPlateBackground(int i);
    void ChangeSirenSound(int i);
    void ShowMagicChange();
    void StoreNumberText(const std::string& Str);

    void start() override;

    static constexpr const char* kMainTexture = "_MainTex";

private:
    void show_plate(const std::string& text);
};

}  // namespace sortie
