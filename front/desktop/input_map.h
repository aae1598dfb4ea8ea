#pragma once
// Mouse, keyboard and touch as a player of a desktop shooter expects them, fed into the
// runtime's input: W/A/S/D and the arrows walk ("Horizontal", "Vertical"), the mouse looks
// ("Mouse X", "Mouse Y"), the left button fires ("Fire1") and taps what is under the pointer,
// the right button runs ("Fire2"), Space jumps (and is a car's "Handbrake"), C or Left Ctrl
// crouches, Escape is the back key.
// Fingers on a touch screen are fingers, and tap what is under them.

#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/core/runtime.h"
#include "platform/modules/finger_slots.h"

namespace sortie {

class InputMap {
public:
    // Look axes per pixel the mouse moves: a tenth, as desktop engines' input settings ship, so
    // the game's look sensitivity means the same here as there.
    static constexpr float kMouseAxisPerPixel = 0.1f;

    // The window in SDL's coordinates (mouse and touch events) and in the runtime's pixels
    // (the drawable, which differs on a high-density screen).
    void set_size(int window_w, int window_h, int pixel_w, int pixel_h);
    // While locked the pointer stays at the centre of the screen: taps go there, and the mouse
    // only looks.
    void set_pointer_locked(bool on) { locked_ = on; }

    // One event from the window.
    void handle(const SDL_Event& e, Runtime& rt);
    // Between the events and the frame: the mouse's movement since the last frame.
    void before_frame(Runtime& rt);
    // Lets go of every key, button and finger (the window lost focus).
    void release_all(Runtime& rt);

private:
    enum Move : std::uint8_t { kLeft = 1, kRight = 2, kForward = 4, kBack = 8 };
    void key(const SDL_KeyboardEvent& k, bool down, Runtime& rt);
    void walk(Runtime& rt);
    void tap(Runtime& rt, float x, float y);
    float pixel_x(float window_x) const;
    float pixel_y(float window_y) const;

    int window_w_ = 1, window_h_ = 1, pixel_w_ = 1, pixel_h_ = 1;
    bool locked_ = false;
    std::uint8_t moving_ = 0;
    std::uint8_t crouch_keys_ = 0;  // C and Left Ctrl, one bit each
    float mouse_dx_ = 0, mouse_dy_ = 0;
    FingerSlots<SDL_FingerID> fingers_;
};

}  // namespace sortie
