#pragma once
// The timed loader of the splash scene: the menu replaces the splash 4 s of game time after it
// starts.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "shell/game_names.h"

namespace sortie {

class Main_Loading : public Behaviour {
public:
    static void bind(Binder<Main_Loading>& b);

    void LoadNextScene();

    void start() override;

    static constexpr double kDelay = 4;
    static constexpr std::string_view kMenuScene = names::kMenuScene;
};

}  // namespace sortie
