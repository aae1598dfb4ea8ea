/*
 * Applies the garage's choices to the car and restores the saved plate text when the scene starts.
 * The three Change methods share one path: look the index up in a list, apply the entry, then
 * replay the sparkle. The lookup comes first and throws on a bad index, so such a call leaves the
 * car, the sound and the sparkle as they were. StoreNumberText alone writes to the store, and
 * start() reads the same two keys back; both show the text through show_plate.
 */
#include "garage/car_customization.h"

#include <stdexcept>

#include "platform/modules/audio.h"
#include "platform/modules/visuals.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

template <class T>
const T& at(const std::vector<T>& list, int i, const char* field) {
    // With two entries, 0 and 1 pass; -1 and 2 throw, and the message names the field and the
    // index asked for.
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        throw std::out_of_range(std::string(field) + " has no entry " + std::to_string(i));
    return list[static_cast<std::size_t>(i)];
}

// Hiding and at once showing restarts what the object plays as it appears.
void replay(const Ref<GameObject>& o) {
    o->set_active(false);
    o->set_active(true);
}

}  // namespace

void Car_Customization::bind(Binder<Car_Customization>& b) {
    b.field("NumberPlateText", &Car_Customization::NumberPlateText);
    b.field("FrontNumberPlateDisplayText", &Car_Customization::FrontNumberPlateDisplayText);
    b.field("BackNumberPlateDisplayText", &Car_Customization::BackNumberPlateDisplayText);
    b.field("FrontNumberPlate", &Car_Customization::FrontNumberPlate);
    b.field("BackNumberPlate", &Car_Customization::BackNumberPlate);
    b.field("NumberPlateBg", &Car_Customization::NumberPlateBg);
    b.field("CarBodyMat", &Car_Customization::CarBodyMat);
    b.field("BodyText", &Car_Customization::BodyText);
    b.field("PliceSirenSound", &Car_Customization::PliceSirenSound);
    b.field("SoundPlayingPng", &Car_Customization::SoundPlayingPng);
    b.field("MagicParticle", &Car_Customization::MagicParticle);
    b.method("ChangeTex", &Car_Customization::ChangeTex);
    b.method("ChangeNumberPlateBackground", &Car_Customization::ChangeNumberPlateBackground);
    b.method("ChangeSirenSound", &Car_Customization::ChangeSirenSound);
    b.method("ShowMagicChange", &Car_Customization::ShowMagicChange);
    b.method("StoreNumberText", &Car_Customization::StoreNumberText);
}

// A plate entered once is shown again at every visit, even an empty one.
void Car_Customization::start() {
    const Store& s = store();
    show_plate(s.get_int(keys::NumberIsChanged) != 0 ? s.get_string(keys::CarNumberPlateText)
                                                     : NumberPlateText);
}

void Car_Customization::ChangeTex(int i) {
    const TextureRef texture = at(BodyText, i, "BodyText");
    Visuals* v = runtime().module<Visuals>();
    if (!v) throw std::runtime_error("no Visuals module holds the materials");
    v->set_material_texture(CarBodyMat, kMainTexture, texture);
    ShowMagicChange();
}

void Car_Customization::ChangeNumberPlateBackground(int i) {
    const SpriteRef picture = at(NumberPlateBg, i, "NumberPlateBg");
    FrontNumberPlate->set_sprite(picture);
    BackNumberPlate->set_sprite(picture);
    ShowMagicChange();
}

void Car_Customization::ChangeSirenSound(int i) {
    const ClipRef clip = at(PliceSirenSound, i, "PliceSirenSound");
    Ref<AudioSource> player(get_component<AudioSource>());
    // The clip is set before play(), so that the player starts on the new siren and not on the one
    // chosen before.
    player->set_clip(clip);
    player->play();
    replay(SoundPlayingPng);
    ShowMagicChange();
}

void Car_Customization::ShowMagicChange() {
    replay(MagicParticle);
}

void Car_Customization::StoreNumberText(const std::string& Str) {
    NumberPlateText = Str;
    Store& s = store();
    s.set_string(keys::CarNumberPlateText, Str);
    // start() tests this flag and not the text, which is how an entered empty plate is told from
    // no plate at all. A text stored without it would not be shown at the next visit.
    s.set_int(keys::NumberIsChanged, 1);
    show_plate(Str);
}

void Car_Customization::show_plate(const std::string& text) {
    FrontNumberPlateDisplayText->set_text(text);
    BackNumberPlateDisplayText->set_text(text);
}

}  // namespace sortie
