#pragma once
// A pop-up that slides into its designed place every time it is shown: it jumps off-screen on
// its side, waits, plays its sound (if its object has one) and glides home, covering a fixed
// share of the way each frame. CloseWindow sends it gliding up out of view.

#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {

class RectTransform;

class UI_SlideIn : public Behaviour {
public:
    enum class SlideType { FromBottom = 0, FromTop = 1, FromLeft = 2, FromRight = 3 };
    static void bind(Binder<UI_SlideIn>& b);
    // A sideways panel starts this many screen widths away, far enough that none of it shows.
    static constexpr float kSidewaysScreens = 5;
    // Where a closed panel is sent: above the top of the screen.
    static constexpr float kClosedHeight = 1.25f;

    SlideType slideType = SlideType::FromBottom;
    // Share of the way per frame, through a smooth step; 1 or more jumps home at once.
    float smooth = 0.1f;
    // Seconds of game time between showing and gliding.
    float delayTime = 0;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void update() override;

    void OpenWindow();
    void CloseWindow();

    Vec2 home() const { return anchoredPosition; }
    Vec2 current() const { return startingPosition; }
    bool gliding() const { return flag; }

private:
    Sequence delay();
    void place();
    Vec2 screen() const;

    Ref<RectTransform> rectObject;
    Vec2 anchoredPosition{0, 0};
    Vec2 startingPosition{0, 0};
    bool flag = false;
};

constexpr auto enum_names(UI_SlideIn::SlideType) {
    using E = EnumName<UI_SlideIn::SlideType>;
    using S = UI_SlideIn::SlideType;
    return std::array{E{"FromBottom", S::FromBottom}, E{"FromTop", S::FromTop},
                      E{"FromLeft", S::FromLeft}, E{"FromRight", S::FromRight}};
}

}  // namespace sortie
