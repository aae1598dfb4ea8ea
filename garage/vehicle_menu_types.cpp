/*
 * Enters ten behaviour classes in the registry the caller passes, each under a string that matches
 * its class name, underscores and odd spellings included.
 */
#include "garage/vehicle_menu_types.h"

#include "platform/core/binding.h"

#include "garage/camera_move2.h"
#include "garage/car_customization.h"
#include "garage/cars_menu_return.h"
#include "garage/drive_scene.h"
#include "garage/main_back_ground_chage.h"
#include "garage/main_menu_controller.h"
#include "garage/main_ui_controller.h"
#include "garage/manutest.h"
#include "garage/upgrade_focus.h"
#include "garage/wheel_rim_assistance.h"

namespace sortie {

// A new class needs its header above and a line here. The string is separate from the type, so
// renaming a class leaves its registered name as it was.
void register_vehicle_menu_types(TypeRegistry& types) {
    types.add<MainMenuController>("MainMenuController");
    types.add<MainUiController>("MainUiController");
    types.add<CameraMove2>("CameraMove2");
    types.add<Upgrade_Focus>("Upgrade_Focus");
    types.add<Car_Customization>("Car_Customization");
    types.add<Wheel_Rim_Assistance>("Wheel_Rim_Assistance");
    types.add<ManuTest>("ManuTest");
    types.add<MainBackGroundChage>("MainBackGroundChage");
    types.add<CarsMenuReturn>("CarsMenuReturn");
    types.add<DriveScene>("DriveScene");
}

}  // namespace sortie
