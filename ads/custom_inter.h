#pragma once
// A fixed promotion panel: its button opens the link the scene gives it, its cross hides it.

#include <string>

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class CustomInter : public Behaviour {
public:
    static void bind(Binder<CustomInter>& b);

    void OpenURL(const std::string& url);
    void CloseAd(GameObject* panel);
};

}  // namespace sortie
