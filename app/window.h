#pragma once
// What `sortie play` and `sortie autoplay --watch` need from a window. The application owns
// this interface and never sees how a window is made: the executable's composition root hands
// in a maker for the front end it was built with, or none in a build without a window, so the
// app layer stays free of any windowing library.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/runtime.h"
#include "platform/core/scene_library.h"

namespace sortie {

struct WindowOptions {
    int width = 1280;  // pixels; ignored when fullscreen
    int height = 720;
    bool fullscreen = false;
    // Input from the person at the window reaches the game; off while the bot plays and the
    // window only shows it (closing and resizing still work).
    bool player_input = true;
};

class Window {
public:
    virtual ~Window() = default;

    // Tells the runtime the window's size (the device's screen and the UI's canvas), now and
    // after every resize. Call once before the first frame.
    virtual void attach(Runtime& rt) = 0;
    // Hands every event that arrived since the last call to the runtime: input for the coming
    // frame, resizes, focus changes. Call between frames.
    virtual void pump(Runtime& rt) = 0;
    // Draws what the runtime holds now and shows it.
    virtual void present(const Runtime& rt) = 0;
    // Waits until the display is ready for the next frame (its refresh, or the runtime's target
    // frame rate when the display does not pace us).
    virtual void pace(const Runtime& rt) = 0;
    // The person closed the window (or the system asked the application to end).
    virtual bool closed() const = 0;
};

// Opens a window for a game over these assets; nullptr with the reason in `error` when no
// display or graphics context can be had.
using WindowMaker = std::function<std::unique_ptr<Window>(
    const WindowOptions& options, const AssetList& assets, std::string& error)>;

}  // namespace sortie
