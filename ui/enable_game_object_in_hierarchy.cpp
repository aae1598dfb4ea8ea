/*
 * Two waits of Delay seconds run side by side: a real-time sequence begun by on_enable and a
 * game-time call scheduled by start. Either one shows Next if it is set.
 */
#include "ui/enable_game_object_in_hierarchy.h"

#include "platform/core/binding.h"

namespace sortie {

void EnableGameObjectInHierarchy::bind(Binder<EnableGameObjectInHierarchy>& b) {
    b.field("Next", &EnableGameObjectInHierarchy::Next);
    b.field("Delay", &EnableGameObjectInHierarchy::Delay);
    b.method("GameObjectToEnable", &EnableGameObjectInHierarchy::GameObjectToEnable);
}

void EnableGameObjectInHierarchy::on_enable() {
    log("Yes its working");
    start_sequence(real_time_wait(), "real_time_wait");
}

void EnableGameObjectInHierarchy::start() {
    invoke("GameObjectToEnable", Delay);
}

// Whichever wait ends first shows Next; removing the behaviour then cancels the other.
Sequence EnableGameObjectInHierarchy::real_time_wait() {
    co_await real_seconds(Delay);
    if (GameObject* next = Next.get()) next->set_active(true);
    runtime().destroy(*this);
}

// Removes the behaviour only when Next is unset; with Next set, removal is left to the real-time
// wait.
void EnableGameObjectInHierarchy::GameObjectToEnable() {
    if (GameObject* next = Next.get())
        next->set_active(true);
    else
        runtime().destroy(*this);
}

}  // namespace sortie
