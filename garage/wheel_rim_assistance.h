#pragma once
// The wheel's rim picture in the garage: a chosen rim is shown and saved, a previewed one only
// shown; each visit shows the saved one again. The object carries the SpriteRenderer that shows
// it.

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/binding.h"
#include "platform/core/class_wide.h"
#include "platform/core/runtime.h"

namespace sortie {

class Wheel_Rim_Assistance : public Behaviour {
public:
    static void bind(Binder<Wheel_Rim_Assistance>& b);
    // The latest one created.
    static ClassWide<Ref<Wheel_Rim_Assistance>> Instance;

    std::vector<SpriteRef> Rim_Png;  // entries 0 to 4 can come back from the save

    void SelectWheelRim(int i);
    void ChangeWheelRim(int i);

    void awake() override;

    static constexpr int kSavedRims = 5;

private:
    void show_rim(int i);
};

}  // namespace sortie
