/*
 * Registers the shell's component classes in a type registry, under the names that scene data
 * gives in its "class" entries.
 */
#include "shell/shell_types.h"

#include "platform/core/binding.h"

#include "shell/button_sound.h"
#include "shell/fps_display.h"
#include "shell/loading_progress.h"
#include "shell/main_loading.h"
#include "shell/quit_script.h"
#include "shell/settings.h"
#include "shell/sound_manager.h"
#include "shell/sound_on_off_ui.h"
#include "shell/splash_script.h"
#include "shell/system_compatability.h"

namespace sortie {

// The strings, not the C++ names, are what scenes depend on: {"class": "Button_Sound"} needs
// exactly that spelling here. A new shell component needs its own entry before a scene can name
// it.
void register_shell_types(TypeRegistry& types) {
    types.add<SplashScript>("SplashScript");
    types.add<Main_Loading>("Main_Loading");
    types.add<LoadingProgress>("LoadingProgress");
    types.add<SystemCompatability>("SystemCompatability");
    types.add<SoundManager>("SoundManager");
    types.add<SoundOnOffUi>("SoundOnOffUi");
    types.add<Settings>("Settings");
    types.add<Button_Sound>("Button_Sound");
    types.add<QuitScript>("QuitScript");
    types.add<FPSDisplay>("FPSDisplay");
}

}  // namespace sortie
