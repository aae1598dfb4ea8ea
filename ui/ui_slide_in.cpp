/*
 * Slides a UI element using two points: startingPosition, where it is now, and anchoredPosition,
 * where it is headed. Enabling pushes the first away and starts the wait; once that raises flag,
 * update moves the first towards the second along the slide's axis. awake must come before this,
 * since it reads both points from the element's placed position.
 */
#include "ui/ui_slide_in.h"

#include <algorithm>

#include "platform/core/binding.h"
#include "platform/modules/audio.h"
#include "platform/modules/ui.h"

namespace sortie {

void UI_SlideIn::bind(Binder<UI_SlideIn>& b) {
    b.field("slideType", &UI_SlideIn::slideType);
    b.field("smooth", &UI_SlideIn::smooth);
    b.field("delayTime", &UI_SlideIn::delayTime);
    b.field("anchoredPosition", &UI_SlideIn::anchoredPosition);
    b.field("startingPosition", &UI_SlideIn::startingPosition);
    b.field("flag", &UI_SlideIn::flag);
    b.method("OpenWindow", &UI_SlideIn::OpenWindow);
    b.method("CloseWindow", &UI_SlideIn::CloseWindow);
}

void UI_SlideIn::awake() {
    rectObject = get_component<RectTransform>();
    if (RectTransform* r = rectObject.get())
        startingPosition = anchoredPosition = r->anchored_position();
}

void UI_SlideIn::on_enable() {
    OpenWindow();
    // An earlier glide leaves flag set, and update would then move the panel during the new wait.
    flag = false;
    start_sequence(delay(), "delay");
}

// Only hiding the object stops a sequence by itself; a disabled slide waits no more either.
void UI_SlideIn::on_disable() {
    stop_all_sequences();
}

Vec2 UI_SlideIn::screen() const {
    if (const UiModule* ui = runtime().module<UiModule>())
        return {static_cast<float>(ui->screen_width()), static_cast<float>(ui->screen_height())};
    return {0, 0};
}

void UI_SlideIn::OpenWindow() {
    const Vec2 s = screen();
    // From where it is now, not from home: shown again after a glide, it starts one offset away.
    switch (slideType) {
        case SlideType::FromBottom:
            startingPosition.y -= s.y;
            break;
        case SlideType::FromTop:
            startingPosition.y += s.y;
            break;
        case SlideType::FromLeft:
            startingPosition.x -= kSidewaysScreens * s.x;
            break;
        case SlideType::FromRight:
            startingPosition.x += kSidewaysScreens * s.x;
            break;
    }
    place();
}

// Only the target changes here; update does the moving, once flag is up. It overwrites the home
// height, so later openings head there too.
void UI_SlideIn::CloseWindow() {
    anchoredPosition.y = kClosedHeight * screen().y;
}

Sequence UI_SlideIn::delay() {
    co_await game_seconds(delayTime);
    flag = true;
    if (auto* sound = get_component<AudioSource>()) sound->play();
}

void UI_SlideIn::update() {
    if (!flag) return;
    // Held to 0 to 1 because the curve turns back beyond 1: at 1.5 it gives 6.75 - 6.75 = 0, and
    // the panel would not move.
    const float s = smooth > 0 ? std::min(smooth, 1.0f) : 0.0f;
    // A smooth of 0.1 gives 0.028, leaving 97.2% of the distance after each frame. Frame time
    // plays no part, so more frames per second mean a faster glide.
    const float u = 3 * s * s - 2 * s * s * s;
    switch (slideType) {
        case SlideType::FromLeft:
        case SlideType::FromRight:
            startingPosition.x = anchoredPosition.x * u + startingPosition.x * (1 - u);
            break;
        case SlideType::FromBottom:
        case SlideType::FromTop:
            startingPosition.y = anchoredPosition.y * u + startingPosition.y * (1 - u);
            break;
    }
    place();
}

void UI_SlideIn::place() {
    if (RectTransform* r = rectObject.get()) r->set_anchored_position(startingPosition);
}

}  // namespace sortie
