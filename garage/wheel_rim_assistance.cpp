#include "garage/wheel_rim_assistance.h"

#include <stdexcept>
#include <string>

#include "platform/modules/sprite_renderer.h"
#include "shell/saved_keys.h"

namespace sortie {

ClassWide<Ref<Wheel_Rim_Assistance>> Wheel_Rim_Assistance::Instance;

void Wheel_Rim_Assistance::bind(Binder<Wheel_Rim_Assistance>& b) {
    b.field("Rim_Png", &Wheel_Rim_Assistance::Rim_Png);
    b.method("SelectWheelRim", &Wheel_Rim_Assistance::SelectWheelRim);
    b.method("ChangeWheelRim", &Wheel_Rim_Assistance::ChangeWheelRim);
}

// A saved rim outside the five the garage offers leaves the scene's own picture.
void Wheel_Rim_Assistance::awake() {
    Instance.of(runtime()) = Ref<Wheel_Rim_Assistance>(this);
    const std::int32_t saved = store().get_int(keys::SelectedRim);
    if (saved >= 0 && saved < kSavedRims) show_rim(saved);
}

// Saved before it is shown: a rim the list lacks is still the one the next visit looks for.
void Wheel_Rim_Assistance::SelectWheelRim(int i) {
    store().set_int(keys::SelectedRim, i);
    log("Rim = " + game_object().transform().root().game_object().name());
    show_rim(i);
}

void Wheel_Rim_Assistance::ChangeWheelRim(int i) {
    show_rim(i);
}

void Wheel_Rim_Assistance::show_rim(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= Rim_Png.size())
        throw std::out_of_range("Rim_Png has no entry " + std::to_string(i));
    Ref<SpriteRenderer>(get_component<SpriteRenderer>())
        ->set_sprite(Rim_Png[static_cast<std::size_t>(i)]);
}

}  // namespace sortie
