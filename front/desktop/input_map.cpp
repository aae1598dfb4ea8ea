/*
 * Turns SDL keyboard, mouse and finger events into the runtime's key, button, axis, pointer and
 * touch input, and into taps on the UI. handle() takes the events one at a time and passes keys on
 * to key(), which keeps the held movement and crouch keys as bits. Positions are converted from
 * window units to drawable pixels with the sizes given to set_size(). Mouse motion only piles up
 * in handle(); before_frame() hands over the sum, so it has to run after the frame's events.
 * release_all() drops everything held, here and in the runtime.
 */
#include "front/desktop/input_map.h"

#include "platform/modules/input.h"
#include "platform/modules/ui_module.h"

namespace sortie {

namespace {

// The name the game reads a key by, or nullptr for a key the game has no name for.
const char* key_name(SDL_Keycode k) {
    static constexpr const char* kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                               "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                               "s", "t", "u", "v", "w", "x", "y", "z"};
    static constexpr const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // SDL's letter keycodes are consecutive, so the distance from SDLK_a is the index: SDLK_c
    // gives 2, "c". The digits work the same way.
    if (k >= SDLK_a && k <= SDLK_z) return kLetters[k - SDLK_a];
    if (k >= SDLK_0 && k <= SDLK_9) return kDigits[k - SDLK_0];
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:  // a phone's back key is the game's Escape
            return "escape";
        case SDLK_SPACE:
            return "space";
        case SDLK_RETURN:
            return "return";
        case SDLK_TAB:
            return "tab";
        case SDLK_BACKSPACE:
            return "backspace";
        case SDLK_UP:
            return "up";
        case SDLK_DOWN:
            return "down";
        case SDLK_LEFT:
            return "left";
        case SDLK_RIGHT:
            return "right";
        case SDLK_LSHIFT:
            return "left shift";
        case SDLK_RSHIFT:
            return "right shift";
        default:
            return nullptr;
    }
}

// One bit per direction, shared by a letter and its arrow, or 0 for other keys. The values must
// agree with the kLeft, kRight, kForward and kBack masks that walk() tests.
std::uint8_t move_of(SDL_Keycode k) {
    switch (k) {
        case SDLK_a:
        case SDLK_LEFT:
            return 1;
        case SDLK_d:
        case SDLK_RIGHT:
            return 2;
        case SDLK_w:
        case SDLK_UP:
            return 4;
        case SDLK_s:
        case SDLK_DOWN:
            return 8;
        default:
            return 0;
    }
}

// C and left Ctrl get separate bits so that key() can tell when the last of them is let go.
std::uint8_t crouch_of(SDL_Keycode k) {
    return k == SDLK_c ? 1 : k == SDLK_LCTRL ? 2 : 0;
}

}  // namespace

// Sizes below 1 become 1, because pixel_x() and pixel_y() divide by the window's size.
void InputMap::set_size(int window_w, int window_h, int pixel_w, int pixel_h) {
    window_w_ = window_w > 0 ? window_w : 1;
    window_h_ = window_h > 0 ? window_h : 1;
    pixel_w_ = pixel_w > 0 ? pixel_w : 1;
    pixel_h_ = pixel_h > 0 ? pixel_h : 1;
}

// With a 1280-wide window over 2560 pixels, x = 100 becomes 200.
float InputMap::pixel_x(float window_x) const {
    return window_x * static_cast<float>(pixel_w_) / static_cast<float>(window_w_);
}

// SDL counts rows from the top; the runtime's screen, like a phone's touch screen, from the
// bottom.
float InputMap::pixel_y(float window_y) const {
    // In a 720-high window over 1440 pixels, row 180 becomes 1440 - 360 = 1080, and row 0 becomes
    // 1440.
    return static_cast<float>(pixel_h_) -
           window_y * static_cast<float>(pixel_h_) / static_cast<float>(window_h_);
}

void InputMap::handle(const SDL_Event& e, Runtime& rt) {
    Input* in = rt.module<Input>();
    if (!in) return;
    const Vec2 centre{static_cast<float>(pixel_w_) / 2, static_cast<float>(pixel_h_) / 2};
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(e.key, e.type == SDL_KEYDOWN, rt);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // a finger, handled as one
            // Added up even when unlocked, since several motions can arrive in one frame: 3 and
            // then 4 reach before_frame() as 7.
            mouse_dx_ += static_cast<float>(e.motion.xrel);
            mouse_dy_ += static_cast<float>(e.motion.yrel);
            if (!locked_)
                in->pointer_move({pixel_x(static_cast<float>(e.motion.x)),
                                  pixel_y(static_cast<float>(e.motion.y))});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // A locked pointer has no useful position of its own, so its clicks land in the middle
            // of the screen.
            const Vec2 at = locked_ ? centre
                                    : Vec2{pixel_x(static_cast<float>(e.button.x)),
                                           pixel_y(static_cast<float>(e.button.y))};
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (down) {
                    in->press_button("Fire1");
                    in->pointer_press(at);
                    // The tap goes out on the press, not on the release, and fingers below do the
                    // same.
                    tap(rt, at.x, at.y);
                } else {
                    in->release_button("Fire1");
                    in->pointer_release(at);
                }
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                if (down)
                    in->press_button("Fire2");
                else
                    in->release_button("Fire2");
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Only a finger going down passes true here; an event that gets a negative slot is
            // dropped.
            const int id = fingers_.slot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) break;
            // SDL gives finger positions as fractions of the window, so they scale straight to
            // pixels without pixel_x() or pixel_y(): (0.25, 0.25) on 2560 by 1440 is (640, 1080).
            const Vec2 at{e.tfinger.x * static_cast<float>(pixel_w_),
                          (1 - e.tfinger.y) * static_cast<float>(pixel_h_)};
            if (e.type == SDL_FINGERDOWN) {
                in->touch_begin(id, at);
                tap(rt, at.x, at.y);
            } else if (e.type == SDL_FINGERMOTION) {
                in->touch_move(id, at);
            } else {
                in->touch_end(id, at);
                fingers_.lift(id);
            }
            break;
        }
        default:
            break;
    }
}

// Uses the Input module unchecked, relying on handle() having found it.
void InputMap::key(const SDL_KeyboardEvent& k, bool down, Runtime& rt) {
    if (k.repeat) return;  // held is held: the game sees one press
    Input* in = rt.module<Input>();
    const SDL_Keycode code = k.keysym.sym;
    // The steps from here on are independent, and one key may take several: W is reported by name
    // and also moves an axis, while left Ctrl has no name yet still crouches.
    if (const char* name = key_name(code)) {
        if (down)
            in->press_key(name);
        else
            in->release_key(name);
    }
    if (const std::uint8_t m = move_of(code)) {
        moving_ = down ? (moving_ | m) : (moving_ & ~m);
        walk(rt);
    }
    // Space jumps on foot and pulls the handbrake in a car; each game part reads its own name.
    if (code == SDLK_SPACE) {
        if (down) {
            in->press_button("Jump");
            in->press_button("Handbrake");
        } else {
            in->release_button("Jump");
            in->release_button("Handbrake");
        }
    }
    if (const std::uint8_t c = crouch_of(code)) {
        const bool was = crouch_keys_ != 0;
        // Crouch is pressed with the first key and released with the last. C then Ctrl goes 0, 1,
        // 3; letting go of C leaves 2, still crouched, and letting go of Ctrl gives 0 and the
        // release.
        crouch_keys_ = down ? (crouch_keys_ | c) : (crouch_keys_ & ~c);
        const bool is = crouch_keys_ != 0;
        if (is && !was) in->press_button("Crouch");
        if (!is && was) in->release_button("Crouch");
    }
}

void InputMap::walk(Runtime& rt) {
    Input* in = rt.module<Input>();
    // Opposite directions cancel: left and right together give 1 - 1 = 0, and letting go of right
    // then gives -1.
    auto axis = [&](std::uint8_t minus, std::uint8_t plus) {
        return static_cast<float>((moving_ & plus) != 0) -
               static_cast<float>((moving_ & minus) != 0);
    };
    in->set_axis("Horizontal", axis(kLeft, kRight));
    in->set_axis("Vertical", axis(kBack, kForward));
}

// As the driver's `tap X Y` does: whatever is drawn on top there and takes taps gets it, unless
// a full-screen ad covers everything.
void InputMap::tap(Runtime& rt, float x, float y) {
    UiModule* ui = rt.module<UiModule>();
    if (!ui || ui->covered()) return;
    if (GameObject* taker = ui->tap_target({x, y})) ui->tap(*taker);
}

void InputMap::before_frame(Runtime& rt) {
    Input* in = rt.module<Input>();
    if (!in) return;
    // Screen y grows downwards; the look axis grows as the mouse moves up.
    if (mouse_dx_ != 0) in->set_axis("Mouse X", mouse_dx_ * kMouseAxisPerPixel);
    if (mouse_dy_ != 0) in->set_axis("Mouse Y", -mouse_dy_ * kMouseAxisPerPixel);
    // Cleared once handed over, so that no motion is counted in two frames.
    mouse_dx_ = mouse_dy_ = 0;
}

// The bits must go along with the runtime's own state. A movement bit left behind would come back
// at the next walk(), and a crouch bit left behind would make key() miss the next press as a first
// one.
void InputMap::release_all(Runtime& rt) {
    moving_ = 0;
    crouch_keys_ = 0;
    mouse_dx_ = mouse_dy_ = 0;
    fingers_.lift_all();
    if (Input* in = rt.module<Input>()) in->release_all();
}

}  // namespace sortie
