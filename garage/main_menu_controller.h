#pragma once
// The vehicle menu, first variant: the shared carousel, modes and loading bar (VehicleMenu),
// with the rate-us prompt that comes up at every second visit until the player rates, a free
// mode that only shows the loading panel (what moves on from there is the panel's own), and no
// car on show until the first Next or Back.

#include "garage/vehicle_menu.h"

namespace sortie {

class MainMenuController : public VehicleMenu {
public:
    static void bind(Binder<MainMenuController>& b);
    static ClassWide<bool> IsNextLevel;
    static ClassWide<bool> IsMood;

    Ref<GameObject> RateUsStartPenal;

    void OnFreeMoodClick() override;
    void RateUs() override;
    void OpenUrl(const std::string& str);
    void ShowBannerAd(const std::string&) {}

    void start() override;

protected:
    bool& is_next_level() override { return IsNextLevel.of(runtime()); }
    bool& is_mood() override { return IsMood.of(runtime()); }
    std::int32_t vehicle_value(int car) const override { return car - 1; }
    bool skips_unwired_cars() const override { return true; }
    void log_unlock() override;

private:
    void rate_us_cycle();
};

}  // namespace sortie
