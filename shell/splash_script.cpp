#include "shell/splash_script.h"

#include "platform/core/binding.h"

#include <memory>

#include "platform/modules/input.h"

namespace sortie {

void SplashScript::bind(Binder<SplashScript>& b) {
    b.field("TimeToLoadScene", &SplashScript::TimeToLoadScene);
    b.field("m_Text", &SplashScript::m_Text);
    b.method("LoadScene", &SplashScript::LoadScene);
}

void SplashScript::awake() {
    // A previous run may have left the clock paused (a pause panel, an ad); the delay below is
    // game time and would never pass.
    runtime().set_time_scale(1);
}

void SplashScript::start() {
    // The splash waits before it loads the menu; the menu is built meanwhile.
    runtime().build_ahead(kMenuScene);
    invoke("LoadScene", TimeToLoadScene);
}

void SplashScript::LoadScene() {
    start_sequence(load_menu(), "LoadScene");
}

Sequence SplashScript::load_menu() {
    co_await next_frame();
    std::shared_ptr<AsyncLoad> load = runtime().load_scene_async(kMenuScene);
    if (!load) co_return;
    load->allow_activation(false);
    const Input* input = runtime().module<Input>();
    while (!load->done()) {
        // A held load stops at 0.9: from there on the menu only waits for the player.
        if (load->progress() >= 0.9f) {
            m_Text->set_text(kPrompt);
            if (input && input->pointer_went_down()) load->allow_activation(true);
        }
        co_await next_frame();
    }
}

}  // namespace sortie
