#pragma once
// The vehicle kit: an arcade car on the physics module's rigid body, the camera that chases it
// and the on-screen controls that drive it. Include this header to register the kit's classes.
//
// How a scene wires a car (tools/scenegen.py's car_objects() writes exactly this):
//
//   Car                      tag "Player" (the fly-in frees its body), layer of your choice
//     RigidBody              mass ~1200, useGravity true, drag 0 -- the car sets the velocity
//     BoxCollider            the chassis: centre raised so its bottom clears the ground at ride
//                            height (only the wheels' rays touch the road)
//     CarController          wheels, headlights, brakeLights, controls, the model's numbers
//     Body, Cabin, ...       Model children: the look of the car model (no colliders)
//     WheelFL WheelFR        four child objects, each a wheel's centre; a Model (Cylinder) on
//     WheelRL WheelRR        each for its look. Listed in CarController.wheels, front pair first
//     HeadlightL/R           children with a point Light and a bright Model; hidden until
//                            CarController.SetLights(true) (night mode) shows them
//     BrakeLightL/R          children shown while the car brakes or reverses
//   ChaseCamera              Camera + CarCamera (target: the car); a lower depth than any
//                            intro camera, so it is what shows once the intro camera goes off
//   Canvas/CarControls       CarControls: scheme, the per-scheme panels and the pedals
//     Gas Brake Handbrake    Image + CarButton each, shown in every scheme
//     Arrows/Left Right      Image + CarButton each          (scheme 0, "Arrows")
//     Wheel                  Image + SteeringWheel          (scheme 1, "Steering")
//     Tilt                   a hint image                   (scheme 2, "Tilt": the phone's tilt)
//
// Input names the car reads besides its on-screen controls (a keyboard or a pad): the axes
// "Horizontal" (steer, right positive) and "Vertical" (throttle, brake/reverse when negative),
// the button "Handbrake" (Space on a desktop), and the input module's acceleration (the
// phone's tilt: x is left/right, in g) in the Tilt scheme.
//
// The scheme is chosen at run time by CarControls.SetScheme(int) or NextScheme() -- bind a
// scheme button's onClick to it beside whatever the game's own handler does; the choice is
// remembered under the saved key "VehicleKit.ControlScheme".

#include "platform/core/class_info.h"

namespace sortie {

// Registers CarController, CarCamera, CarButton, SteeringWheel and CarControls.
void register_vehicle_kit_types(TypeRegistry& types);

}  // namespace sortie
