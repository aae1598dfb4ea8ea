#pragma once
// A light whose intensity wanders smoothly between two bounds, like a failing lamp or a fire.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class Light;

class Lightflicker : public Behaviour {
public:
    static void bind(Binder<Lightflicker>& b);
    // Where in the noise a light starts: lights side by side draw their own and flicker out of
    // step.
    static constexpr float kOffsetRange = 6;

    float minFlickerIntensity = 0.5f;
    float maxFlickerIntensity = 2.5f;
    float randomintensity = 0;

    void start() override;
    void update() override;

private:
    Ref<Light> mylight;
};

}  // namespace sortie
