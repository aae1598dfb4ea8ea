#pragma once
// Turns its object about its own axes by fixed angles every frame. The amount is per frame, not
// per second, so the spin follows the frame rate.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class RotateMe : public Behaviour {
public:
    static void bind(Binder<RotateMe>& b);

    float xSpeed = 0;  // degrees per frame about the object's own x axis
    float ySpeed = 0;
    float zSpeed = 0;

    void update() override;
};

}  // namespace sortie
