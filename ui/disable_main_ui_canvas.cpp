#include "ui/disable_main_ui_canvas.h"

#include "platform/core/binding.h"

namespace sortie {

void DisableMainUiCanvas::bind(Binder<DisableMainUiCanvas>& b) {
    b.field("MainUiCanvas", &DisableMainUiCanvas::MainUiCanvas);
}

void DisableMainUiCanvas::on_enable() {
    // An unset canvas is a slip in the scene: reported once at the callback boundary.
    MainUiCanvas->set_active(false);
}

}  // namespace sortie
