#include "shell/main_loading.h"

#include "platform/core/binding.h"

namespace sortie {

void Main_Loading::bind(Binder<Main_Loading>& b) {
    b.method("LoadNextScene", &Main_Loading::LoadNextScene);
}

void Main_Loading::start() {
    // The splash waits before it loads the menu; the menu is built meanwhile.
    runtime().build_ahead(kMenuScene);
    invoke("LoadNextScene", kDelay);
}

void Main_Loading::LoadNextScene() {
    runtime().load_scene(kMenuScene);
}

}  // namespace sortie
