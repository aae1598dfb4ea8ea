#pragma once
// A pulse that draws the eye: a picture between grey and yellow, a model or a light between red
// and yellow, a group of UI elements between faint and solid. It follows the game clock, so a
// paused game holds it where it was.

#include "platform/core/class_info.h"
#include "platform/core/runtime.h"

namespace sortie {

class CanvasGroup;
class Image;
class Light;
class Model;

class flasher : public Behaviour {
public:
    static void bind(Binder<flasher>& b);
    static constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};
    static constexpr Color kRed{1, 0, 0, 1};
    static constexpr Color kYellow{1, 0.9215686f, 0.0156863f, 1};
    static constexpr float kFaintest = 0.4f;

    // Rises and falls once every 2 / speed seconds; 0 holds every effect at its start.
    float speed = 0;

    void update() override;

private:
    // The effects on the object, looked up again only when its components change: the pulse
    // runs on many objects every frame, and a lookup that misses walks every component's type.
    void find_effects();
    bool found_ = false;
    std::uint32_t found_version_ = 0;
    Image* picture_ = nullptr;
    Model* model_ = nullptr;
    Light* light_ = nullptr;
    CanvasGroup* group_ = nullptr;
};

}  // namespace sortie
