#pragma once
// The game's window on a Linux desktop: an SDL2 window with an OpenGL ES 3.0 context, the
// renderer drawing into it, the player's mouse, keyboard and fingers fed to the runtime, and the
// speaker playing what the game sounds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "front/desktop/input_map.h"
#include "front/desktop/sound.h"
#include "front/render/renderer.h"
#include "platform/core/assets.h"
#include "platform/core/runtime.h"

struct SDL_Window;

namespace sortie {

struct DesktopOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // The person at the window plays; off, the window only shows (and still closes, resizes).
    bool player_input = true;
    bool sound = true;
};

class DesktopWindow {
public:
    // nullptr with the reason when no display or no OpenGL ES 3.0 context can be had. A missing
    // audio device is no failure: the game plays silent and `notes` says why.
    static std::unique_ptr<DesktopWindow> open(const DesktopOptions& options,
                                               const AssetList& assets, std::string& error,
                                               std::vector<std::string>& notes);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Gives the runtime the window's size now; later resizes follow in pump().
    void attach(Runtime& rt);
    // Every pending event: input, resizes, focus, closing. Follows the game's pointer lock.
    void pump(Runtime& rt);
    void present(const Runtime& rt);
    // Waits out what is left of the frame when the display's refresh did not.
    void pace(const Runtime& rt);
    bool closed() const { return closed_; }
    // Whether the pointer is held for looking now (by the game or by the player's Tab).
    bool pointer_locked() const { return locked_; }

    int pixel_width() const { return pixel_w_; }
    int pixel_height() const { return pixel_h_; }
    std::uint32_t id() const;  // SDL's window id, for events made up by tests
    const Renderer& renderer() const { return *renderer_; }
    const Sound* sound() const { return sound_.get(); }

private:
    DesktopWindow() = default;
    void resized(Runtime& rt);
    void follow_pointer_lock(const Runtime& rt);

    DesktopOptions options_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool video_started_ = false;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Sound> sound_;
    InputMap input_;
    int pixel_w_ = 0, pixel_h_ = 0;
    bool closed_ = false;
    bool locked_ = false;
    bool mouse_look_ = false;  // Tab: the pointer locked for looking, whatever the game asks
    bool confined_ = false;
    bool cursor_shown_ = true;
    double last_pace_ = 0;
};

}  // namespace sortie
