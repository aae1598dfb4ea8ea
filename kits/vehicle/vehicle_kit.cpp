/*
 * Enters the kit's five component classes in a type registry, each under the string name by which
 * scene data and tests refer to it.
 */
#include "kits/vehicle/vehicle_kit.h"

#include "kits/vehicle/car_camera.h"
#include "kits/vehicle/car_controller.h"
#include "kits/vehicle/car_controls.h"
#include "platform/core/binding.h"

namespace sortie {

void register_vehicle_kit_types(TypeRegistry& types) {
    types.add<CarController>("CarController");
    types.add<CarCamera>("CarCamera");
    types.add<CarButton>("CarButton");
    types.add<SteeringWheel>("SteeringWheel");
    types.add<CarControls>("CarControls");
}

}  // namespace sortie
