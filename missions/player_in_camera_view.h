#pragma once
// A surveillance camera's field of view (a trigger volume on the camera's object): the player
// who walks into it dies, and destroying the camera's object counts one destroyed camera.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/modules/physics.h"

namespace sortie {

class Player_In_Camera_View : public Behaviour {
public:
    void on_trigger_enter(Collider& other) override;
    // Counts nothing when the camera goes with its scene, or when no mission manager is live.
    void on_destroy() override;
};

}  // namespace sortie
