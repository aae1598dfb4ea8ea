#pragma once
// Lets an animation clip hide its own object at a frame of its choosing (an animation event).

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class Animation_Event : public Behaviour {
public:
    static void bind(Binder<Animation_Event>& b);
    void DisableThis();
};

}  // namespace sortie
