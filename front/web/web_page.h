#pragma once
// The game's page in a browser: one canvas filling the window at the device's pixel ratio, a
// WebGL2 context the renderer draws into, the player's mouse, keys and fingers (html5 events)
// fed to the runtime as the desktop window feeds them, and the speaker.
//
// The browser calls the input callbacks between frames, so they feed the runtime directly; the
// page's frame (present) follows the canvas's size and draws.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "front/render/renderer.h"
#include "front/web/web_sound.h"
#include "platform/core/assets.h"
#include "platform/core/runtime.h"
#include "platform/modules/finger_slots.h"

namespace sortie {

class WebPage {
public:
    // Look axes per CSS pixel of mouse movement, as on the desktop.
    static constexpr float kMouseAxisPerPixel = 0.1f;

    // nullptr with the reason when the canvas gives no WebGL2 context. No sound is no failure.
    static std::unique_ptr<WebPage> open(const char* canvas, const AssetList& assets,
                                         std::string& error, std::vector<std::string>& notes);
    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    // From now on the page's input goes to `rt`, and its size with it.
    void attach(Runtime& rt);
    // Between frames: the mouse's movement since the last frame, the pointer lock the game asks.
    void before_frame();
    void present();

    // The browser's back key and the tab leaving the screen.
    void back_key();
    void hidden();

    int pixel_width() const { return pixel_w_; }
    int pixel_height() const { return pixel_h_; }

    // ---- html5 events (public for the C callbacks) ----
    void key(const char* code, bool down, bool repeat);
    void mouse_button(int button, bool down, float css_x, float css_y);
    void mouse_move(float css_x, float css_y, float dx, float dy);
    void finger(int phase, long identifier, float css_x, float css_y);
    void set_locked(bool on) { locked_ = on; }

private:
    WebPage() = default;
    void follow_size();
    Vec2 pixel(float css_x, float css_y) const;
    void tap(Vec2 at);
    void walk();

    std::string canvas_;
    std::intptr_t context_ = 0;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<WebSound> sound_;
    Runtime* rt_ = nullptr;
    int pixel_w_ = 0, pixel_h_ = 0;
    double css_w_ = 1, css_h_ = 1;
    bool locked_ = false;
    bool lock_asked_ = false;
    bool mouse_look_ = false;  // Tab: the pointer held for looking, as on the desktop
    std::uint8_t moving_ = 0;
    std::uint8_t crouch_keys_ = 0;
    float mouse_dx_ = 0, mouse_dy_ = 0;
    FingerSlots<long> fingers_;
};

}  // namespace sortie
