#pragma once
// The first-start quality choice: once per install, picks the platform quality level from the
// device's memory size, so that small phones start on a level they can run.
//
// The project's quality levels are the Device's list (DeviceOptions::quality_names): 0 "Very Low",
// 1 "Low", 2 "Medium", 3 "High", 4 "Very High", 5 "Ultra". The choice uses 0, 1, 2 and 5.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class SystemCompatability : public Behaviour {
public:
    static void bind(Binder<SystemCompatability>& b);

    // Runs at start; public so a button may run it too. Does nothing once "Settings" is set.
    void BestGraphics();

    void start() override;
};

}  // namespace sortie
