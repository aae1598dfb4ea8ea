#include "front/desktop/desktop_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "platform/modules/ui_module.h"

namespace sortie {

namespace {

// When the display says nothing of its refresh.
constexpr int kDefaultRefresh = 60;

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string sdl_error(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::open(const DesktopOptions& options,
                                                   const AssetList& assets, std::string& error,
                                                   std::vector<std::string>& notes) {
    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    w->options_ = options;
    // Fingers and the mouse are told apart by the input map; SDL must not make one look like
    // the other, or a touch would tap twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = sdl_error("no display");
        return nullptr;
    }
    w->video_started_ = true;
    // Without a display SDL falls back on drawing nowhere; a player would see an empty screen
    // and wonder. Those drivers serve only whoever asks for them by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view name = driver ? driver : "";
    if ((name == "offscreen" || name == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
        error = "no display: neither DISPLAY nor WAYLAND_DISPLAY names one";
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow("Sortie", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->window_) {
        error = sdl_error("no window");
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = sdl_error("no OpenGL ES 3.0 context");
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_));
    // Vsync paces the frames where the display offers it; pace() covers where it does not.
    SDL_GL_SetSwapInterval(1);
    w->renderer_ = Renderer::create(assets, error);
    if (!w->renderer_) return nullptr;
    if (options.sound) {
        std::string why;
        w->sound_ = Sound::open(assets, why, notes);
        if (!w->sound_) notes.push_back("no sound: " + why);
    }
    SDL_GL_GetDrawableSize(w->window_, &w->pixel_w_, &w->pixel_h_);
    w->last_pace_ = now_seconds();
    return w;
}

DesktopWindow::~DesktopWindow() {
    sound_.reset();
    renderer_.reset();  // while its context is still there
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::uint32_t DesktopWindow::id() const {
    return SDL_GetWindowID(window_);
}

void DesktopWindow::attach(Runtime& rt) {
    resized(rt);
    follow_pointer_lock(rt);
}

void DesktopWindow::resized(Runtime& rt) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &pixel_w_, &pixel_h_);
    input_.set_size(ww, wh, pixel_w_, pixel_h_);
    if (Device* d = rt.module<Device>()) d->set_screen_size(pixel_w_, pixel_h_);
    if (UiModule* ui = rt.module<UiModule>()) {
        UiScreen s = ui->screen();
        s.width = pixel_w_;
        s.height = pixel_h_;
        ui->set_screen(s);
    }
}

void DesktopWindow::pump(Runtime& rt) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            closed_ = true;
        } else if (e.type == SDL_WINDOWEVENT) {
            if (e.window.windowID != id()) continue;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    closed_ = true;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    resized(rt);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Keys let go of while another window has the focus never reach us.
                    if (options_.player_input) input_.release_all(rt);
                    mouse_look_ = false;
                    break;
                default:
                    break;
            }
        } else if (options_.player_input) {
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_TAB && !e.key.repeat)
                mouse_look_ = !mouse_look_;
            input_.handle(e, rt);
        }
    }
    if (options_.player_input) {
        input_.before_frame(rt);
        follow_pointer_lock(rt);
    }
}

void DesktopWindow::follow_pointer_lock(const Runtime& rt) {
    const Device* d = rt.module<Device>();
    if (!d || !options_.player_input) return;
    // The game itself frees the pointer (it was made for fingers); on a desktop, Tab turns the
    // mouse into a look stick that no screen edge stops. A stopped clock (a panel asking for a
    // choice) gives the pointer back until play resumes.
    const bool lock =
        d->pointer_lock() == PointerLock::Locked || (mouse_look_ && rt.time().time_scale > 0);
    const bool confine = d->pointer_lock() == PointerLock::Confined;
    if (lock != locked_) {
        SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE);
        locked_ = lock;
        input_.set_pointer_locked(lock);
    }
    if (confine != confined_) {
        SDL_SetWindowGrab(window_, confine ? SDL_TRUE : SDL_FALSE);
        confined_ = confine;
    }
    if (d->pointer_visible() != cursor_shown_) {
        cursor_shown_ = d->pointer_visible();
        SDL_ShowCursor(cursor_shown_ ? SDL_ENABLE : SDL_DISABLE);
    }
}

void DesktopWindow::present(const Runtime& rt) {
    renderer_->draw(rt, pixel_w_, pixel_h_);
    SDL_GL_SwapWindow(window_);
    if (sound_)
        if (const Audio* a = rt.module<Audio>()) sound_->update(*a);
}

void DesktopWindow::pace(const Runtime& rt) {
    int rate = kDefaultRefresh;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
        rate = mode.refresh_rate;
    // A game that asks for fewer frames than the display shows gets them.
    if (const Device* d = rt.module<Device>(); d && d->target_frame_rate() > 0)
        rate = std::min(rate, d->target_frame_rate());
    const double frame = 1.0 / rate;
    const double left = last_pace_ + frame - now_seconds();
    if (left > 0) SDL_Delay(static_cast<Uint32>(left * 1000));
    last_pace_ = now_seconds();
}

}  // namespace sortie
