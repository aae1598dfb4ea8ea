#include "garage/camera_rotate.h"

#include "platform/core/binding.h"

namespace sortie {

void CameraRotate::update() {
    // About the world's up axis through the object itself: the heading turns, the place stays.
    transform().rotate(kUp, -(rotateSpeed * time().delta), Space::World);
}

}  // namespace sortie
