/*
 * Adds seven widget classes to the registry the caller passes in, each under a string spelled
 * exactly like its C++ class, underscores and lower case included.
 */
#include "ui/ui_types.h"

#include "platform/core/binding.h"

#include "ui/animation_event.h"
#include "ui/closedemo.h"
#include "ui/disable_main_ui_canvas.h"
#include "ui/enable_game_object_in_hierarchy.h"
#include "ui/gradient_text.h"
#include "ui/text_count.h"
#include "ui/ui_slide_in.h"

namespace sortie {

void register_ui_widget_types(TypeRegistry& types) {
    // The only entry that names a second type, MeshEffect, beside its own class; the other six
    // pass just themselves.
    types.add<GradientText, MeshEffect>("GradientText");
    types.add<UI_SlideIn>("UI_SlideIn");
    types.add<TextCount>("TextCount");
    types.add<EnableGameObjectInHierarchy>("EnableGameObjectInHierarchy");
    types.add<DisableMainUiCanvas>("DisableMainUiCanvas");
    types.add<Animation_Event>("Animation_Event");
    types.add<closedemo>("closedemo");
}

}  // namespace sortie
