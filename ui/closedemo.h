#pragma once
// A button action that ends the application.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class closedemo : public Behaviour {
public:
    static void bind(Binder<closedemo>& b);
    void CloseDemo();
};

}  // namespace sortie
