#pragma once
// Shows a next object a while after its own object is shown -- also while the game clock is
// stopped, since one of its two waits runs in real time -- and then removes itself.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class EnableGameObjectInHierarchy : public Behaviour {
public:
    static void bind(Binder<EnableGameObjectInHierarchy>& b);

    Ref<GameObject> Next;  // optional
    float Delay = 1;

    void on_enable() override;
    void start() override;
    // The game-time path's step, scheduled by name.
    void GameObjectToEnable();

private:
    Sequence real_time_wait();
};

}  // namespace sortie
