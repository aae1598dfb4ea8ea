/*
 * Ties the component classes of a mission scene to the names by which scene data asks for them. An
 * object entry such as "class": "Level_Manager" can be built only after its class was added here,
 * so registration has to come before a scene is checked or loaded.
 */
#include "missions/missions_types.h"

#include "platform/core/binding.h"

#include "missions/complete_task.h"
#include "missions/count_down_timer.h"
#include "missions/direction_arrow_mission.h"
#include "missions/drive_level.h"
#include "missions/end_mission.h"
#include "missions/explosion_force.h"
#include "missions/flasher.h"
#include "missions/get_check_point_position.h"
#include "missions/lerp_camera_animation.h"
#include "missions/level_manager.h"
#include "missions/lightflicker.h"
#include "missions/nos_particles.h"
#include "missions/ondestroy_enable_next_obj.h"
#include "missions/player_in_camera_view.h"
#include "missions/playui_controller.h"
#include "missions/playui_steering.h"

namespace sortie {

// The strings are part of the scene format: renaming a C++ class is free, but changing its string
// orphans the scenes that use it. A new class needs its header above and a line here.
void register_missions_types(TypeRegistry& types) {
    types.add<Level_Manager>("Level_Manager");
    types.add<EndMission>("EndMission");
    types.add<CompleteTask>("CompleteTask");
    types.add<Direction_Arrow_mission>("Direction_Arrow_mission");
    types.add<GetCheckPointPosition>("GetCheckPointPosition");
    types.add<CountDownTimer>("CountDownTimer");
    types.add<Player_In_Camera_View>("Player_In_Camera_View");
    types.add<Ondestroy_Enable_Next_Obj>("Ondestroy_Enable_Next_Obj");
    types.add<explosionForce>("explosionForce");
    types.add<flasher>("flasher");
    types.add<Lightflicker>("Lightflicker");
    types.add<Nos_Particles>("Nos_Particles");
    types.add<playuiController>("playuiController");
    types.add<playuiSteering>("playuiSteering");
    types.add<LerpCameraAnimation>("LerpCameraAnimation");
    types.add<DriveLevel>("DriveLevel");
}

}  // namespace sortie
