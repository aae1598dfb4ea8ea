/*
 * Ties four behaviour classes to the names under which scene data asks for them; the strings must
 * match the scenes' spelling exactly.
 */
#include "garage/garage_types.h"

#include "platform/core/binding.h"

#include "garage/camera_rotate.h"
#include "garage/lerp_camera_move.h"
#include "garage/rotate_me.h"
#include "garage/start_lerp_camera_move.h"

namespace sortie {

void register_garage_types(TypeRegistry& types) {
    types.add<StartLerpCameraMove>("StartLerpCameraMove");
    types.add<LerpCameraMove>("LerpCameraMove");
    types.add<CameraRotate>("CameraRotate");
    types.add<RotateMe>("RotateMe");
}

}  // namespace sortie
