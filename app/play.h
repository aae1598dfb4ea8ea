#pragma once
// `sortie play` and `sortie autoplay --watch`: the game in a window, in real time.

#include <functional>

#include "app/window.h"
#include "game/game.h"

namespace sortie {

// The longest real time one frame hands the game: a stall (a dragged window, a slow disk) must
// not move the player through a wall or skip a fight, so the game sees at most this much.
constexpr float kLongestFrame = 0.1f;

// Seconds since some fixed point; the steady clock unless a test steps its own.
using Clock = std::function<double()>;
double steady_seconds();

// The real duration of a frame as the game is told it: never negative, at most kLongestFrame.
float frame_seconds(double measured);

// Boots the game and runs it until the window is closed or the game quits: each frame hands the
// game its real duration, the window's input, then shows it and waits for the display.
void play_in_window(Game& game, Window& window, const Clock& clock = steady_seconds);

// Shows a run that something else steps (the bot) at `speed` times real time: after each frame
// it keeps simulated time in step with the clock and draws whenever the display is due.
class WatchedRun {
public:
    using Sleep = std::function<void(double seconds)>;
    WatchedRun(Runtime& rt, Window& window, double speed, Clock clock = steady_seconds,
               Sleep sleep = {});
    // After a frame of `frame_seconds` simulated time; false once the window is closed.
    bool after_frame(double frame_seconds);

private:
    Runtime& rt_;
    Window& window_;
    double speed_;
    Clock clock_;
    Sleep sleep_;
    double start_ = 0;
    double simulated_ = 0;
    double last_shown_ = -1;
};

}  // namespace sortie
