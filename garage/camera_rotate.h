#pragma once
// Turns its object about the vertical axis through its own position at a constant rate: the
// menu's slow pan around a car.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class CameraRotate : public Behaviour {
public:
    static void bind(Binder<CameraRotate>&) {}
    void update() override;

private:
    float rotateSpeed = 20;  // degrees per second
};

}  // namespace sortie
