/*
 * Each frame turns game time into one value swinging between 0 and 1 and applies it to whichever
 * effects the object carries.
 */
#include "missions/flasher.h"

#include "platform/core/binding.h"
#include "platform/core/math.h"
#include "platform/modules/ui.h"
#include "platform/modules/visuals.h"

namespace sortie {

void flasher::bind(Binder<flasher>& b) {
    b.field("speed", &flasher::speed);
}

void flasher::find_effects() {
    picture_ = get_component<Image>();
    model_ = get_component<Model>();
    light_ = get_component<Light>();
    group_ = get_component<CanvasGroup>();
    found_ = true;
    found_version_ = game_object().components_version();
}

void flasher::update() {
    // The cached pointers are raw, so they must be refreshed after a component change and before
    // use below.
    if (!found_ || found_version_ != game_object().components_version()) find_effects();
    // At speed 2 and time 0.75 the product 1.5 folds back to 0.5; a group's alpha is then 0.7.
    const float p = ping_pong(static_cast<float>(time().time) * speed, 1);
    // Each kind on its own: an object carrying several gets every matching effect.
    if (picture_) picture_->set_color(lerp(kGrey, kYellow, p));
    if (model_) model_->set_color(lerp(kRed, kYellow, p));
    if (light_) light_->set_color(lerp(kRed, kYellow, p));
    if (group_) group_->set_alpha(kFaintest + (1 - kFaintest) * p);
}

}  // namespace sortie
