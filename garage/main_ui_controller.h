#pragma once
// The vehicle menu, second variant: the shared carousel, modes and loading bar (VehicleMenu),
// opening on the car last chosen, with a free mode that drives off at once (level 20), and no
// rate-us prompt.

#include "garage/vehicle_menu.h"

namespace sortie {

class MainUiController : public VehicleMenu {
public:
    static void bind(Binder<MainUiController>& b);
    static ClassWide<bool> IsNextLevel;
    static ClassWide<bool> IsMood;

    void OnFreeMoodClick() override;

    void start() override;

    static constexpr std::int32_t kFreeModeLevel = 20;

protected:
    bool& is_next_level() override { return IsNextLevel.of(runtime()); }
    bool& is_mood() override { return IsMood.of(runtime()); }
    std::int32_t vehicle_value(int car) const override { return car; }
    bool skips_unwired_cars() const override { return false; }

private:
    void restore_car();
};

}  // namespace sortie
