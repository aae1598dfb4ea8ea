/*
 * Drives a light's brightness along one row of Perlin noise: start() picks the row at random and
 * update() samples it at the current time.
 */
#include "missions/lightflicker.h"

#include <algorithm>

#include "platform/core/binding.h"
#include "platform/core/math.h"
#include "platform/modules/visuals.h"

namespace sortie {

void Lightflicker::bind(Binder<Lightflicker>& b) {
    b.field("minFlickerIntensity", &Lightflicker::minFlickerIntensity);
    b.field("maxFlickerIntensity", &Lightflicker::maxFlickerIntensity);
    b.field("randomintensity", &Lightflicker::randomintensity);
}

void Lightflicker::start() {
    randomintensity = runtime().random().range(0.0f, kOffsetRange);
    mylight = get_component<Light>();
}

void Lightflicker::update() {
    Light* light = mylight.get();
    if (!light) return;
    // The clamp keeps n in 0..1, so the intensity cannot leave its bounds: with 0.5 and 2.5, n =
    // 0.25 gives 1.0.
    const float n =
        std::clamp(perlin_noise(randomintensity, static_cast<float>(time().time)), 0.0f, 1.0f);
    light->set_intensity(minFlickerIntensity + (maxFlickerIntensity - minFlickerIntensity) * n);
}

}  // namespace sortie
