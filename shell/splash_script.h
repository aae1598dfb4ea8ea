#pragma once
// The click-to-continue loader of the splash scene: after a delay it loads the menu in the
// background and holds it at 90 % until the player taps, so the splash stays up as long as the
// player wants but the menu appears at once when they do.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"
#include "platform/modules/ui.h"
#include "shell/game_names.h"

namespace sortie {

class SplashScript : public Behaviour {
public:
    static void bind(Binder<SplashScript>& b);

    float TimeToLoadScene = 0;  // game seconds from the splash's start to the menu load
    Ref<Text> m_Text;           // the prompt line

    // Scheduled by start(): begins the held background load of the menu.
    void LoadScene();

    void awake() override;
    void start() override;

    static constexpr std::string_view kMenuScene = names::kSplashPromptScene;
    static constexpr const char* kPrompt = "Click to continue";

private:
    Sequence load_menu();
};

}  // namespace sortie
