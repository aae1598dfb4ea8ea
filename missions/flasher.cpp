#include "missions/flasher.h"

#include "platform/core/binding.h"
#include "platform/core/math.h"
#include "platform/modules/ui.h"
#include "platform/modules/visuals.h"

namespace sortie {

void flasher::bind(Binder<flasher>& b) {
    b.field("speed", &flasher::speed);
}

void flasher::update() {
    const float p = ping_pong(static_cast<float>(time().time) * speed, 1);
    // Each kind on its own: an object carrying several gets every matching effect.
    if (auto* picture = get_component<Image>()) picture->set_color(lerp(kGrey, kYellow, p));
    if (auto* model = get_component<Model>()) model->set_color(lerp(kRed, kYellow, p));
    if (auto* light = get_component<Light>()) light->set_color(lerp(kRed, kYellow, p));
    if (auto* group = get_component<CanvasGroup>())
        group->set_alpha(kFaintest + (1 - kFaintest) * p);
}

}  // namespace sortie
