/*
 * Each update eases the orbit step toward a target, adjusts the main camera's view, then turns
 * this object about the vehicle by that step. Exactly one finger steers; none, or two and more,
 * count as idle. A resting finger changes neither step nor view, so the orbit keeps its pace.
 */
#include "garage/camera_move2.h"

#include <algorithm>
#include <stdexcept>

#include "platform/modules/input.h"
#include "platform/modules/visuals.h"

namespace sortie {

void CameraMove2::bind(Binder<CameraMove2>& b) {
    b.field("cameraRotateSpeed", &CameraMove2::cameraRotateSpeed);
    b.field("vehicleRoot", &CameraMove2::vehicleRoot);
}

void CameraMove2::update() {
    const float dt = runtime().time().delta;
    const Input* input = runtime().module<Input>();
    const int fingers = input ? input->touch_count() : 0;
    if (fingers == 1) {
        const Touch& t = input->touch(0);
        // A resting finger holds the orbit where it is.
        if (t.phase == TouchPhase::Moved) {
            // A 7-pixel move counts as 2, so at the default speed of 5 the target is 10 degrees a
            // frame, against 0.1 when idle.
            const float drag = std::clamp(t.delta.x, -kDragClamp, kDragClamp);
            x = lerp(x, drag * cameraRotateSpeed, kEase * dt);
            set_main_view(kNarrowView, true);
        }
    } else {
        x = lerp(x, cameraRotateSpeed * kIdleFactor, kEase * dt);
        set_main_view(kWideView, false);
    }
    game_object().transform().rotate_around(vehicleRoot->transform().position(), kUp, x);
}

void CameraMove2::set_main_view(float target, bool clamp_first) {
    const Visuals* v = runtime().module<Visuals>();
    Camera* main = v ? v->main_camera() : nullptr;
    if (!main) throw std::runtime_error("no main camera is shown");
    float fov = main->field_of_view();
    // Only a drag pulls the view into 50 to 60 degrees first; idling eases from whatever it is.
    if (clamp_first) fov = std::clamp(fov, kNarrowView, kWideView);
    main->set_field_of_view(lerp(fov, target, runtime().time().delta));
}

}  // namespace sortie
