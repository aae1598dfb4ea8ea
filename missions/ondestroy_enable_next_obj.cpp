#include "missions/ondestroy_enable_next_obj.h"

#include "platform/core/binding.h"

#include "platform/core/scene.h"

namespace sortie {

void Ondestroy_Enable_Next_Obj::bind(Binder<Ondestroy_Enable_Next_Obj>& b) {
    b.field("HideObj", &Ondestroy_Enable_Next_Obj::HideObj);
    b.field("EnableObject", &Ondestroy_Enable_Next_Obj::EnableObject);
}

void Ondestroy_Enable_Next_Obj::on_destroy() {
    // A scene being unloaded opens no stage: what it would show is going too.
    if (Scene* s = game_object().scene(); s && !s->loaded()) return;
    if (GameObject* h = HideObj.get(); h && !h->destroyed()) h->set_active(false);
    if (GameObject* e = EnableObject.get(); e && !e->destroyed()) e->set_active(true);
}

}  // namespace sortie
