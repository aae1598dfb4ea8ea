#pragma once
// The way back to the vehicle menu the player came from. On a vehicle menu it remembers that
// menu (its own build index) when the menu starts; in the garage, the truck test menu and the
// drive, Return loads the remembered menu, or `fallbackScene` when none was ever opened.

#include <cstdint>

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class CarsMenuReturn : public Behaviour {
public:
    static void bind(Binder<CarsMenuReturn>& b);

    bool remember = false;            // on the menus themselves
    std::int32_t fallbackScene = -1;  // build index when no menu is remembered

    void Return();

    void start() override;

    // The remembered menu's build index, or `fallback`.
    static int remembered(const Store& store, int fallback);
};

}  // namespace sortie
