/*
 * Joins a browser canvas to the game: it makes the WebGL2 context, renderer and sound, and turns
 * html5 events into input for the attached Runtime. The callbacks registered in open carry the
 * page's address and pass each event to a public handler, which feeds no input until attach has
 * named a runtime. Keys, clicks and touches go through at once, while mouse movement adds up until
 * before_frame turns it into look axes. present then fits the canvas to its size on the page,
 * draws, and updates the sound.
 */
#include "front/web/web_page.h"

#include <emscripten/html5.h>

#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "platform/modules/input.h"
#include "platform/modules/ui_module.h"

namespace sortie {

namespace {

// One bit per direction, so opposite keys can be held together and cancel out in walk().
enum Move : std::uint8_t { kMoveLeft = 1, kMoveRight = 2, kMoveForward = 4, kMoveBack = 8 };
enum Phase { kBegin, kMove, kEnd, kCancel };

// The game's name for a key by the browser's physical key code, or nullptr.
const char* key_name(std::string_view code) {
    static constexpr const char* kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                               "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                               "s", "t", "u", "v", "w", "x", "y", "z"};
    static constexpr const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // The length is tested before code[3] is read. "KeyC" gives 'C' - 'A' = 2, the entry "c".
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return kLetters[code[3] - 'A'];
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return kDigits[code[5] - '0'];
    struct Named {
        std::string_view code;
        const char* name;
    };
    static constexpr Named kNamed[] = {{"Escape", "escape"},
                                       {"BrowserBack", "escape"},
                                       {"Space", "space"},
                                       {"Enter", "return"},
                                       {"Tab", "tab"},
                                       {"Backspace", "backspace"},
                                       {"ArrowUp", "up"},
                                       {"ArrowDown", "down"},
                                       {"ArrowLeft", "left"},
                                       {"ArrowRight", "right"},
                                       {"ShiftLeft", "left shift"},
                                       {"ShiftRight", "right shift"}};
    for (const Named& n : kNamed)
        if (n.code == code) return n.name;
    return nullptr;
}

std::uint8_t move_of(std::string_view code) {
    if (code == "KeyA" || code == "ArrowLeft") return kMoveLeft;
    if (code == "KeyD" || code == "ArrowRight") return kMoveRight;
    if (code == "KeyW" || code == "ArrowUp") return kMoveForward;
    if (code == "KeyS" || code == "ArrowDown") return kMoveBack;
    return 0;
}

// C and left Control have separate bits so that key() can tell when the last of them is let go.
std::uint8_t crouch_of(std::string_view code) {
    return code == "KeyC" ? 1 : code == "ControlLeft" ? 2 : 0;
}

WebPage* page_of(void* user) {
    return static_cast<WebPage*>(user);
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* user) {
    page_of(user)->key(e->code, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat);
    // Keys the game plays with must not scroll the page or move the focus; the browser's own
    // shortcuts (reload, full screen) stay the browser's.
    const std::string_view code = e->code;
    // True cancels the browser's default action. The key has already gone to the page either way,
    // so a shortcut is seen by both. crouch_of is asked as well because left Control has no entry
    // in key_name.
    return !(e->ctrlKey || e->metaKey || e->altKey) &&
           (key_name(code) != nullptr || crouch_of(code) != 0);
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebPage* p = page_of(user);
    const auto x = static_cast<float>(e->targetX);
    const auto y = static_cast<float>(e->targetY);
    // Only move, down and up are registered with this callback, so what is neither a move nor a
    // down is an up.
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE)
        p->mouse_move(x, y, static_cast<float>(e->movementX), static_cast<float>(e->movementY));
    else
        p->mouse_button(e->button, type == EMSCRIPTEN_EVENT_MOUSEDOWN, x, y);
    return EM_TRUE;
}

EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* user) {
    const int phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? kBegin
                      : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? kMove
                      : type == EMSCRIPTEN_EVENT_TOUCHEND  ? kEnd
                                                           : kCancel;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // An event also lists fingers that did not cause it. Without this test a second finger
        // landing would begin the first one's touch again.
        if (!t.isChanged) continue;
        page_of(user)->finger(phase, t.identifier, static_cast<float>(t.targetX),
                              static_cast<float>(t.targetY));
    }
    // Handled here: the browser must not make mouse clicks of them as well.
    return EM_TRUE;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void* user) {
    // Once the window loses the focus, key releases no longer arrive here, so what is held has to
    // be let go now.
    page_of(user)->hidden();
    return EM_FALSE;
}

EM_BOOL on_lock(int, const EmscriptenPointerlockChangeEvent* e, void* user) {
    // The browser can end the lock by itself, so locked_ follows its report and not our requests.
    page_of(user)->set_locked(e->isActive);
    return EM_FALSE;
}

}  // namespace

std::unique_ptr<WebPage> WebPage::open(const char* canvas, const AssetList& assets,
                                       std::string& error, std::vector<std::string>& notes) {
    // Owned from the start, so each early return below also destroys the context if it was made.
    std::unique_ptr<WebPage> p(new WebPage());
    p->canvas_ = canvas;
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    a.alpha = EM_FALSE;
    a.depth = EM_TRUE;
    a.antialias = EM_FALSE;
    // The tests copy the canvas between frames to probe its pixels.
    a.preserveDrawingBuffer = EM_TRUE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(canvas, &a);
    // Emscripten reports failure as zero or a negative result code; only positive values are
    // contexts.
    if (ctx <= 0) {
        error = "this browser gives the page no WebGL2 context";
        return nullptr;
    }
    p->context_ = ctx;
    // The context must be current before the renderer is created, since GL calls act on the
    // current one.
    emscripten_webgl_make_context_current(ctx);
    p->renderer_ = Renderer::create(assets, error);
    if (!p->renderer_) return nullptr;
    std::string why;
    p->sound_ = WebSound::open(assets, why, notes);
    if (!p->sound_) notes.push_back("no sound: " + why);

    // Registered after the last failing return, so a page given up above leaves no callback
    // holding its address.
    void* self = p.get();
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, self, EM_TRUE, on_key);
    emscripten_set_keyup_callback(window, self, EM_TRUE, on_key);
    emscripten_set_mousedown_callback(canvas, self, EM_TRUE, on_mouse);
    emscripten_set_mouseup_callback(canvas, self, EM_TRUE, on_mouse);
    emscripten_set_mousemove_callback(canvas, self, EM_TRUE, on_mouse);
    emscripten_set_touchstart_callback(canvas, self, EM_TRUE, on_touch);
    emscripten_set_touchmove_callback(canvas, self, EM_TRUE, on_touch);
    emscripten_set_touchend_callback(canvas, self, EM_TRUE, on_touch);
    emscripten_set_touchcancel_callback(canvas, self, EM_TRUE, on_touch);
    emscripten_set_blur_callback(window, self, EM_TRUE, on_blur);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE,
                                              on_lock);
    p->follow_size();
    return p;
}

WebPage::~WebPage() {
    // The renderer goes while the context it was created in still exists.
    sound_.reset();
    renderer_.reset();
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebPage::attach(Runtime& rt) {
    rt_ = &rt;
    // The computed size is never below 1, so zero forces follow_size past its early return.
    // Otherwise a runtime attached to a canvas that has not changed would never be told its size.
    pixel_w_ = pixel_h_ = 0;
    follow_size();
}

// The canvas's pixels follow its size on the page times the device's pixel ratio, so a phone's
// screen is drawn at its own resolution.
void WebPage::follow_size() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(canvas_.c_str(), &w, &h);
    const double ratio = emscripten_get_device_pixel_ratio();
    // At a ratio of 2.625, 411 CSS pixels make 1078.875, rounded to 1079. The floor of 1 covers a
    // canvas with no size on the page.
    const int pw = std::max(1, static_cast<int>(std::lround(w * ratio)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * ratio)));
    // Kept above zero because pixel() divides by them, and stored before the early return because
    // they can change alone: 800 at ratio 1 and 400 at ratio 2 are both 800 pixels.
    css_w_ = w > 0 ? w : 1;
    css_h_ = h > 0 ? h : 1;
    if (pw == pixel_w_ && ph == pixel_h_) return;
    pixel_w_ = pw;
    pixel_h_ = ph;
    emscripten_set_canvas_element_size(canvas_.c_str(), pw, ph);
    if (!rt_) return;
    if (Device* d = rt_->module<Device>()) d->set_screen_size(pw, ph);
    if (UiModule* ui = rt_->module<UiModule>()) {
        // The screen is read, changed and written back so that its other fields keep their values.
        UiScreen s = ui->screen();
        s.width = pw;
        s.height = ph;
        ui->set_screen(s);
    }
}

Vec2 WebPage::pixel(float css_x, float css_y) const {
    // The page counts rows from the top; the runtime's screen, like a phone's, from the bottom.
    return {static_cast<float>(css_x * pixel_w_ / css_w_),
            static_cast<float>(pixel_h_ - css_y * pixel_h_ / css_h_)};
}

void WebPage::tap(Vec2 at) {
    // Uses rt_ unchecked; the handlers that call it have returned already if there is none.
    UiModule* ui = rt_->module<UiModule>();
    if (!ui || ui->covered()) return;
    if (GameObject* taker = ui->tap_target(at)) ui->tap(*taker);
}

void WebPage::key(const char* code_text, bool down, bool repeat) {
    // Auto-repeat is dropped, so a held key is one press and a held Tab flips mouse_look_ once.
    if (!rt_ || repeat) return;
    Input* in = rt_->module<Input>();
    if (!in) return;
    const std::string_view code = code_text;
    if (code == "Tab" && down) mouse_look_ = !mouse_look_;
    // The steps from here on are not alternatives: Space is both the key "space" and the button
    // "Jump", and C both a letter and a crouch key.
    if (const char* name = key_name(code)) {
        if (down)
            in->press_key(name);
        else
            in->release_key(name);
    }
    if (const std::uint8_t m = move_of(code)) {
        // With A and D down the bits are 1 | 2 = 3 and the axis is 0; letting D go leaves 1, and
        // the axis becomes -1.
        moving_ = down ? (moving_ | m) : (moving_ & ~m);
        walk();
    }
    if (code == "Space") {
        if (down)
            in->press_button("Jump");
        else
            in->release_button("Jump");
    }
    if (const std::uint8_t c = crouch_of(code)) {
        const bool was = crouch_keys_ != 0;
        crouch_keys_ = down ? (crouch_keys_ | c) : (crouch_keys_ & ~c);
        const bool is = crouch_keys_ != 0;
        // The button follows the change between no crouch key and some. With C down, adding left
        // Control presses nothing more, and the release waits until both are up.
        if (is && !was) in->press_button("Crouch");
        if (!is && was) in->release_button("Crouch");
    }
}

void WebPage::walk() {
    Input* in = rt_->module<Input>();
    // Both axes are worked out afresh from the held bits, giving -1, 0 or 1, so no earlier value
    // can linger.
    auto axis = [&](std::uint8_t minus, std::uint8_t plus) {
        return static_cast<float>((moving_ & plus) != 0) -
               static_cast<float>((moving_ & minus) != 0);
    };
    in->set_axis("Horizontal", axis(kMoveLeft, kMoveRight));
    in->set_axis("Vertical", axis(kMoveBack, kMoveForward));
}

void WebPage::mouse_button(int button, bool down, float css_x, float css_y) {
    if (!rt_) return;
    Input* in = rt_->module<Input>();
    if (!in) return;
    // Under pointer lock the cursor has no place of its own, so a click counts at the middle of
    // the screen.
    const Vec2 at = locked_ ? Vec2{pixel_w_ / 2.0f, pixel_h_ / 2.0f} : pixel(css_x, css_y);
    // The browser numbers the left button 0 and the right one 2; the middle one, 1, does nothing
    // here.
    if (button == 0) {
        if (down) {
            in->press_button("Fire1");
            in->pointer_press(at);
            tap(at);
        } else {
            in->release_button("Fire1");
            in->pointer_release(at);
        }
    } else if (button == 2) {
        if (down)
            in->press_button("Fire2");
        else
            in->release_button("Fire2");
    }
}

void WebPage::mouse_move(float css_x, float css_y, float dx, float dy) {
    if (!rt_) return;
    Input* in = rt_->module<Input>();
    if (!in) return;
    // Several moves can arrive between two frames, so they are summed. The pointer's position is
    // passed on only while it is free, but the movement counts in both cases.
    mouse_dx_ += dx;
    mouse_dy_ += dy;
    if (!locked_) in->pointer_move(pixel(css_x, css_y));
}

void WebPage::finger(int phase, long identifier, float css_x, float css_y) {
    if (!rt_) return;
    Input* in = rt_->module<Input>();
    const int id = fingers_.slot(identifier, phase == kBegin);
    // A finger with no slot gives a negative id, and its event is dropped.
    if (!in || id < 0) return;
    const Vec2 at = pixel(css_x, css_y);
    switch (phase) {
        case kBegin:
            in->touch_begin(id, at);
            tap(at);
            break;
        case kMove:
            in->touch_move(id, at);
            break;
        case kEnd:
            in->touch_end(id, at);
            // The slot is given up only after the runtime has been told of the end under that id.
            fingers_.lift(id);
            break;
        default:
            in->touch_cancel(id);
            fingers_.lift(id);
            break;
    }
}

void WebPage::back_key() {
    if (!rt_) return;
    if (Input* in = rt_->module<Input>()) {
        // One frame's press and release: the game sees the key go down and up.
        in->press_key("escape");
        in->release_key("escape");
    }
}

void WebPage::hidden() {
    // The page's own record is cleared along with the runtime's. If moving_ kept its bits, the
    // next movement key would bring the old direction back through walk().
    moving_ = 0;
    crouch_keys_ = 0;
    mouse_dx_ = mouse_dy_ = 0;
    mouse_look_ = false;
    fingers_.lift_all();
    if (rt_)
        if (Input* in = rt_->module<Input>()) in->release_all();
}

void WebPage::before_frame() {
    if (!rt_) return;
    Input* in = rt_->module<Input>();
    if (!in) return;
    // Page y grows downwards; the look axis grows as the mouse moves up.
    if (mouse_dx_ != 0) in->set_axis("Mouse X", mouse_dx_ * kMouseAxisPerPixel);
    if (mouse_dy_ != 0) in->set_axis("Mouse Y", -mouse_dy_ * kMouseAxisPerPixel);
    // Cleared so that a movement counts in one frame only.
    mouse_dx_ = mouse_dy_ = 0;
    const Device* d = rt_->module<Device>();
    if (!d) return;
    // The lock is wanted when the game asks for it, or while Tab looking is on and game time runs.
    // A time scale of 0 frees the pointer without forgetting the Tab choice.
    const bool lock =
        d->pointer_lock() == PointerLock::Locked || (mouse_look_ && rt_->time().time_scale > 0);
    // The browser grants the lock only inside a click or key press; asked for now, it comes
    // with the next one.
    if (lock && !locked_ && !lock_asked_) {
        emscripten_request_pointerlock(canvas_.c_str(), EM_TRUE);
        // Keeps the request from being repeated every frame while the browser waits for a click or
        // key.
        lock_asked_ = true;
    }
    if (!lock) {
        lock_asked_ = false;
        // locked_ is left alone here; on_lock changes it when the browser reports the release.
        if (locked_) emscripten_exit_pointerlock();
    }
}

void WebPage::present() {
    // Comes first so that the frame is drawn at the canvas's present size.
    follow_size();
    if (!rt_) return;
    renderer_->draw(*rt_, pixel_w_, pixel_h_);
    if (sound_)
        if (const Audio* a = rt_->module<Audio>()) sound_->update(*a);
}

}  // namespace sortie
