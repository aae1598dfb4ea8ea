#include "garage/rotate_me.h"

#include "platform/core/binding.h"

namespace sortie {

void RotateMe::bind(Binder<RotateMe>& b) {
    b.field("xSpeed", &RotateMe::xSpeed);
    b.field("ySpeed", &RotateMe::ySpeed);
    b.field("zSpeed", &RotateMe::zSpeed);
}

void RotateMe::update() {
    // One rotation from the three angles, combined as the transform combines Euler angles.
    transform().rotate(Vec3{xSpeed, ySpeed, zSpeed}, Space::Self);
}

}  // namespace sortie
