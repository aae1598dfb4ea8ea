#pragma once
// Player input, as the game reads it during a frame. The front end (driver, bot, window) feeds
// the devices between frames; each step() latches what was fed since the previous step, so the
// whole frame -- every update(), sequence and hook -- sees one consistent picture:
//
//   input.press_button("Jump");   // between frames
//   rt.step(dt);                  // frame N: get_button_down("Jump") and get_button("Jump")
//   rt.step(dt);                  // frame N+1: get_button("Jump") only
//   input.release_button("Jump");
//   rt.step(dt);                  // frame N+2: get_button_up("Jump")
//
// A press and a release fed before the same step give one frame in which the button went down
// and went up, and is not held. Feeding during a frame (from a hook) counts for the next frame.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/runtime.h"

namespace sortie {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int id = 0;  // the finger, stable from Began to Ended
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0, 0};  // pixels, y up from the bottom left as on a touch screen
    Vec2 delta{0, 0};     // movement since the last frame (zero in the Began frame)
};

// What the player plays with, as the last thing the front end fed says: fingers on a touch screen,
// or a mouse and keys (a driver's taps count as the pointer). Touch controls show for the first.
enum class InputSource { None, Touch, MouseAndKeys };

// The names the game may ask for. Asking for any other axis or button is logged once and reads
// as zero or not pressed.
struct InputNames {
    std::vector<std::string> axes = {"Horizontal", "Vertical", "Mouse X", "Mouse Y"};
    // Movement axes read as the movement since the last frame: they fall back to 0 in a frame
    // for which the front end fed nothing.
    std::vector<std::string> delta_axes = {"Mouse X", "Mouse Y"};
    std::vector<std::string> buttons = {"Jump", "Crouch", "Fire1", "Fire2", "Handbrake"};
};

class Input : public Module {
public:
    explicit Input(Runtime& rt, InputNames names = {});

    // An axis by its place among the names the input was made with: what a caller that feeds or
    // reads the same axes every frame holds instead of their names. An unknown name is logged
    // once and gives an id that feeds nothing and reads 0.
    struct AxisId {
        std::size_t index = static_cast<std::size_t>(-1);
    };
    AxisId axis_id(std::string_view name) const;

    // ---- fed by the front end, between frames ----------------------------------------------
    // Held axes keep the value until it is fed again; movement axes are fed every frame.
    void set_axis(std::string_view name, float value);
    void set_axis(AxisId axis, float value);
    void press_button(std::string_view name);
    void release_button(std::string_view name);
    // Keys are lower-case names: "a".."z", "0".."9", "escape" (a phone's back key), "space",
    // "return", "tab", "backspace", "up", "down", "left", "right", "left shift", "right shift".
    void press_key(std::string_view key);
    void release_key(std::string_view key);
    // Fingers, by id. A finger that begins and ends before the same step shows as Began in that
    // frame and as Ended in the next one, so the game sees every tap.
    void touch_begin(int id, Vec2 position);
    void touch_move(int id, Vec2 position);
    void touch_end(int id, Vec2 position);
    void touch_cancel(int id);
    // The primary pointer (the mouse's main button). The first finger to touch also counts as
    // the primary pointer going down.
    void pointer_press(Vec2 position);
    void pointer_release(Vec2 position);
    void pointer_move(Vec2 position);
    // The device's accelerometer, in g along the screen's axes held in landscape: x to the
    // right, y up the screen, z out of it (a phone lying flat reads (0, 0, -1)). Non-finite
    // parts are taken as 0. It keeps its value until fed again.
    void set_acceleration(Vec3 g);
    // Releases everything held (e.g. when the window loses focus).
    void release_all();

    // ---- read by the game, during a frame --------------------------------------------------
    // The raw value (no smoothing), -1 to 1 for sticks and keys, pixels for the mouse.
    float get_axis(std::string_view name) const;
    float get_axis(AxisId axis) const {
        return axis.index < axes_.size() ? axes_[axis.index].value : 0.0f;
    }
    bool get_button(std::string_view name) const;
    bool get_button_down(std::string_view name) const;
    bool get_button_up(std::string_view name) const;
    bool get_key(std::string_view key) const;
    bool get_key_down(std::string_view key) const;
    bool get_key_up(std::string_view key) const;
    int touch_count() const { return static_cast<int>(touches_.size()); }
    const Touch& touch(int i) const { return touches_[static_cast<std::size_t>(i)]; }
    const std::vector<Touch>& touches() const { return touches_; }
    bool pointer_went_down() const { return pointer_down_; }
    bool pointer_went_up() const { return pointer_up_; }
    bool pointer_held() const { return pointer_held_; }
    Vec2 pointer_position() const { return pointer_position_; }
    Vec3 acceleration() const { return acceleration_; }
    // Latched at the frame's start, like everything else read here.
    InputSource source() const { return source_; }

    void frame_begin() override;

private:
    struct Switch {
        std::string name;
        bool held = false, down = false, up = false;              // this frame
        bool fed_held = false, fed_down = false, fed_up = false;  // since the last step
        bool moving = false;  // in moving_: its latched state changes at the next frame
    };
    struct Axis {
        std::string name;
        bool movement = false;
        float value = 0;
        float fed = 0;
    };
    struct Finger {
        int id;
        Vec2 position;
        Vec2 last_position;  // where it was in the previous frame
        bool ended;
        bool canceled;
        bool reported_began;
        bool gone;  // its end was reported this frame
    };

    const Axis* find_axis(std::string_view name) const;
    const Switch* find_button(std::string_view name) const;
    Switch* button_slot(std::string_view name);
    const Switch* find_key(std::string_view key) const;
    Switch* key_slot(std::string_view key);
    Finger* finger(int id);
    void unknown(std::string_view what, std::string_view name) const;
    void press(Switch& s);
    void release(Switch& s);
    void mark_moving(Switch& s);

    std::vector<Axis> axes_;
    std::vector<Switch> buttons_;
    std::vector<Switch> keys_;
    // The few switches fed or latched down or up lately: a frame latches only these, not every
    // key of the keyboard. (Both lists keep their size from the start, so pointers hold.)
    std::vector<Switch*> moving_;
    // Scripts ask for the same few buttons by the same literal every frame: the last switch
    // found through each name's characters is tried first (and its name compared) before the
    // walk through every button.
    template <class T>
    struct Hint {
        const char* data = nullptr;
        const T* slot = nullptr;
    };
    template <class T, std::size_t N>
    static const T* find_hinted(std::array<Hint<T>, N>& hints, const std::vector<T>& all,
                                std::string_view name);
    mutable std::array<Hint<Switch>, 16> button_hints_{};
    // The same for axes, which the look and the walk read and a bot feeds every frame.
    mutable std::array<Hint<Axis>, 8> axis_hints_{};
    std::vector<Finger> fingers_;
    std::vector<Touch> touches_;

    bool pointer_held_ = false, pointer_down_ = false, pointer_up_ = false;
    bool fed_pointer_held_ = false, fed_pointer_down_ = false, fed_pointer_up_ = false;
    Vec2 pointer_position_{0, 0};
    Vec2 fed_pointer_position_{0, 0};
    Vec3 acceleration_{0, 0, -1};
    Vec3 fed_acceleration_{0, 0, -1};
    InputSource source_ = InputSource::None;
    InputSource fed_source_ = InputSource::None;

    mutable std::unordered_set<std::string> reported_;
};

}  // namespace sortie
