#pragma once
// Opens level buttons 2 to 20 whose "Level_unlock" + N flag holds exactly "T". Nothing in the
// game writes those flags, so the buttons normally stay as the scene set them.

#include <array>

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/modules/ui.h"

namespace sortie {

class LevelHandlerLock : public Behaviour {
public:
    static void bind(Binder<LevelHandlerLock>& b);

    // Button N opens with "Level_unlock" + N; its child 0 is the locked mark.
    Ref<Button> level2, level3, level4, level5, level6, level7, level8, level9, level10, level11,
        level12, level13, level14, level15, level16, level17, level18, level19, level20;

    static constexpr int kFirst = 2;
    static constexpr int kLast = 20;

    void start() override;

private:
    using Slot = Ref<Button> LevelHandlerLock::*;
    static const std::array<Slot, kLast - kFirst + 1> kSlots;
};

}  // namespace sortie
