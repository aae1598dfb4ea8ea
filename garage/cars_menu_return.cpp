#include "garage/cars_menu_return.h"

#include "platform/core/binding.h"
#include "platform/core/scene.h"
#include "shell/saved_keys.h"

namespace sortie {

void CarsMenuReturn::bind(Binder<CarsMenuReturn>& b) {
    b.field("remember", &CarsMenuReturn::remember);
    b.field("fallbackScene", &CarsMenuReturn::fallbackScene);
    b.method("Return", &CarsMenuReturn::Return);
}

void CarsMenuReturn::start() {
    if (!remember) return;
    const int own = game_object().scene()->build_index();
    // A menu loaded outside the build (a test's own list) has no index to come back to.
    if (own >= 0) store().set_int(keys::CarsMenu, own);
}

int CarsMenuReturn::remembered(const Store& store, int fallback) {
    const std::int32_t saved = store.get_int(keys::CarsMenu, -1);
    return saved >= 0 ? saved : fallback;
}

void CarsMenuReturn::Return() {
    const int target = remembered(store(), fallbackScene);
    // A remembered index the build no longer holds (an older build) falls back to the first menu.
    if (!runtime().load_scene(target) && target != fallbackScene)
        runtime().load_scene(fallbackScene);
}

}  // namespace sortie
