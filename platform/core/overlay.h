#pragma once
// The immediate-mode overlay: what on_gui() hooks draw this frame, in screen pixels from the top
// left corner. Nothing is rendered here; the labels (and a crosshair) are kept for the frame so
// that a front end can draw them and a test can read them. The list is emptied when the overlay
// pass begins.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace sortie {

class Overlay {
public:
    enum class Align {
        UpperLeft,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight,
    };
    // Pixels; y grows downwards, as on a screen.
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    struct Label {
        Rect rect;
        std::string text;
        int font_size = 0;  // pixels; 0 means the front end's default size
        Align align = Align::UpperLeft;
        Color colour = Color::white();
    };

    // Where the player aims, as the weapon in hand asks for it this frame.
    struct Crosshair {
        Vec2 centre{0, 0};  // pixels from the top left
        float size = 0;     // pixels across
        Color colour = Color::white();
    };

    // `recording` false makes a null overlay: labels drawn on it go nowhere (the runtime hands
    // one to on_gui() hooks when the game has no device module).
    explicit Overlay(bool recording = true) : recording_(recording) {}

    void label(Rect rect, std::string_view text, int font_size = 0, Align align = Align::UpperLeft,
               Color colour = Color::white());

    // Asks for a crosshair this frame (the last request of a frame counts).
    void crosshair(Vec2 centre, float size, Color colour);
    // This frame's crosshair, or nullptr when nothing asked for one.
    const Crosshair* crosshair() const { return has_crosshair_ ? &crosshair_ : nullptr; }

    // This frame's labels, in drawing order.
    std::span<const Label> labels() const { return {labels_.data(), count_}; }
    // The first label of this frame whose text contains `text`, or nullptr.
    const Label* find(std::string_view text) const;
    // Forgets the labels but keeps their storage, so a steady frame allocates nothing.
    void clear() {
        count_ = 0;
        has_crosshair_ = false;
    }
    bool recording() const { return recording_; }

private:
    bool recording_;
    std::vector<Label> labels_;
    std::size_t count_ = 0;
    Crosshair crosshair_;
    bool has_crosshair_ = false;
};

}  // namespace sortie
