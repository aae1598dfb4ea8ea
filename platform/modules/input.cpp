/*
 * Collects what the front end feeds in "fed" fields and copies it once per frame into the fields
 * the game reads. Feeding calls change only the fed side, noting a press or release as an edge so
 * that a short tap between two frames is not lost. frame_begin() then latches axes, switches,
 * pointer, acceleration and source, clears the edges, and turns the finger records into touches
 * with phases. Fingers also drive the primary pointer, so code that reads only the pointer works
 * with touch. Names resolve through linear searches, with a small cache for axes and buttons.
 */
#include "platform/modules/input.h"

#include <algorithm>
#include <cmath>

namespace sortie {

namespace {
const char* const kNamedKeys[] = {"escape", "space", "return", "tab",        "backspace",  "up",
                                  "down",   "left",  "right",  "left shift", "right shift"};
}  // namespace

// The three lists are complete when this returns and must not grow later: moving_ and the hints
// hold pointers to their elements, which a reallocation would leave dangling.
Input::Input(Runtime& rt, InputNames names) : Module(rt) {
    for (std::string& a : names.axes) {
        // Has to be looked up before the name is moved into the axis on the next line.
        const bool movement = std::find(names.delta_axes.begin(), names.delta_axes.end(), a) !=
                              names.delta_axes.end();
        axes_.push_back(Axis{std::move(a), movement, 0, 0});
    }
    for (std::string& b : names.buttons)
        buttons_.push_back(Switch{std::move(b)});
    for (char c = 'a'; c <= 'z'; ++c)
        keys_.push_back(Switch{std::string(1, c)});
    for (char c = '0'; c <= '9'; ++c)
        keys_.push_back(Switch{std::string(1, c)});
    for (const char* k : kNamedKeys)
        keys_.push_back(Switch{k});
    // A switch is listed at most once, so this capacity is enough for every switch moving at the
    // same time.
    moving_.reserve(buttons_.size() + keys_.size());
    fingers_.reserve(10);
    touches_.reserve(10);
}

void Input::unknown(std::string_view what, std::string_view name) const {
    std::string key = std::string(what) + ":" + std::string(name);
    // The key joins kind and name, so a missing axis and a missing button of the same name are
    // each reported once. Without this check a script asking every frame would fill the log.
    if (!reported_.insert(key).second) return;
    runtime().log().write("Input " + std::string(what) + " \"" + std::string(name) +
                          "\" is not set up; it reads as not pressed");
}

// The hint's place comes from the address of the name's characters, not from the text: address
// 0x1048 with 16 hints gives 0x1048 >> 3 = 521, and 521 % 16 = 9. Different names may share a
// place; the later one found then replaces the earlier, which costs only another walk.
template <class T, std::size_t N>
const T* Input::find_hinted(std::array<Hint<T>, N>& hints, const std::vector<T>& all,
                            std::string_view name) {
    Hint<T>& hint = hints[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % N];
    // The text is compared as well because the same address can hold another name later, for
    // instance in a reused buffer.
    if (hint.data == name.data() && hint.slot && hint.slot->name == name) return hint.slot;
    for (const T& t : all) {
        if (t.name != name) continue;
        hint = Hint<T>{name.data(), &t};
        return &t;
    }
    return nullptr;
}

const Input::Axis* Input::find_axis(std::string_view name) const {
    const Axis* a = find_hinted(axis_hints_, axes_, name);
    if (!a) unknown("axis", name);
    return a;
}

const Input::Switch* Input::find_button(std::string_view name) const {
    const Switch* s = find_hinted(button_hints_, buttons_, name);
    if (!s) unknown("button", name);
    return s;
}

Input::Switch* Input::button_slot(std::string_view name) {
    return const_cast<Switch*>(std::as_const(*this).find_button(name));
}

const Input::Switch* Input::find_key(std::string_view key) const {
    for (const Switch& s : keys_)
        if (s.name == key) return &s;
    unknown("key", key);
    return nullptr;
}

Input::Switch* Input::key_slot(std::string_view key) {
    return const_cast<Switch*>(std::as_const(*this).find_key(key));
}

void Input::mark_moving(Switch& s) {
    // A switch listed twice would be latched twice in one frame, and the second pass would find
    // the fed edges already cleared and erase the down or up.
    if (s.moving) return;
    s.moving = true;
    moving_.push_back(&s);
}

void Input::press(Switch& s) {
    // Repeated presses of a held switch, such as keyboard auto-repeat, make no new down edge. A
    // release followed by a press before the same step leaves both edges set and the switch held.
    if (s.fed_held) return;
    s.fed_held = true;
    s.fed_down = true;
    mark_moving(s);
}

void Input::release(Switch& s) {
    if (!s.fed_held) return;
    s.fed_held = false;
    s.fed_up = true;
    mark_moving(s);
}

// ---- feeding ---------------------------------------------------------------------------------

void Input::set_axis(std::string_view name, float value) {
    if (!std::isfinite(value)) value = 0;
    if (const Axis* a = find_axis(name)) const_cast<Axis*>(a)->fed = value;
}

Input::AxisId Input::axis_id(std::string_view name) const {
    const Axis* a = find_axis(name);
    // The id is the element's distance from the start of the list. A default id holds the largest
    // size_t, so it fails the bounds check in the setter and the getter.
    return a ? AxisId{static_cast<std::size_t>(a - axes_.data())} : AxisId{};
}

void Input::set_axis(AxisId axis, float value) {
    if (axis.index >= axes_.size()) return;
    axes_[axis.index].fed = std::isfinite(value) ? value : 0.0f;
}

void Input::press_button(std::string_view name) {
    if (Switch* s = button_slot(name)) press(*s);
}
void Input::release_button(std::string_view name) {
    if (Switch* s = button_slot(name)) release(*s);
}
void Input::press_key(std::string_view key) {
    // Set before the lookup, so even a key that is not set up counts as keyboard use. Releasing a
    // key leaves the source alone.
    fed_source_ = InputSource::MouseAndKeys;
    if (Switch* s = key_slot(key)) press(*s);
}
void Input::release_key(std::string_view key) {
    if (Switch* s = key_slot(key)) release(*s);
}

Input::Finger* Input::finger(int id) {
    // Ended fingers are skipped, so an id the device reuses before its old end was reported gets a
    // record of its own.
    for (Finger& f : fingers_)
        if (f.id == id && !f.ended) return &f;
    return nullptr;
}

namespace {
// Fingers are appended as they land and keep their order when others are erased, so the first one
// not ended is the one longest down. That finger steers the pointer.
template <class V>
bool is_first_active(const V& fingers, int id) {
    for (const auto& f : fingers)
        if (!f.ended) return f.id == id;
    return false;
}
}  // namespace

void Input::touch_begin(int id, Vec2 position) {
    // A second begin for a finger already down counts as a move, which keeps one active record per
    // id.
    if (finger(id)) {
        touch_move(id, position);
        return;
    }
    // Has to be worked out before the push below, or the new finger would find itself and never be
    // first.
    const bool first =
        std::none_of(fingers_.begin(), fingers_.end(), [](const Finger& f) { return !f.ended; });
    fingers_.push_back(Finger{id, position, position, false, false, false, false});
    if (first) pointer_press(position);
    // Comes after pointer_press, which sets the source to MouseAndKeys; the other touch calls keep
    // the same order.
    fed_source_ = InputSource::Touch;
}

void Input::touch_move(int id, Vec2 position) {
    Finger* f = finger(id);
    if (!f) return;
    f->position = position;
    if (is_first_active(fingers_, id)) pointer_move(position);
    fed_source_ = InputSource::Touch;
}

void Input::touch_end(int id, Vec2 position) {
    Finger* f = finger(id);
    if (!f) return;
    // Asked before ended is set, since afterwards the next finger would already count as first.
    const bool first = is_first_active(fingers_, id);
    f->position = position;
    f->ended = true;
    const bool last =
        std::none_of(fingers_.begin(), fingers_.end(), [](const Finger& g) { return !g.ended; });
    if (first) pointer_move(position);
    // The pointer stays held until no finger is left. With fingers 1 and 2 down, lifting 1 moves
    // the pointer to where it lifted, and from then on moves of finger 2 steer it.
    if (last) pointer_release(position);
    fed_source_ = InputSource::Touch;
}

void Input::touch_cancel(int id) {
    Finger* f = finger(id);
    if (!f) return;
    f->ended = true;
    f->canceled = true;
    const bool last =
        std::none_of(fingers_.begin(), fingers_.end(), [](const Finger& g) { return !g.ended; });
    // A cancel brings no position, so the pointer is released where it was last fed.
    if (last) pointer_release(fed_pointer_position_);
}

void Input::pointer_press(Vec2 position) {
    fed_source_ = InputSource::MouseAndKeys;
    fed_pointer_position_ = position;
    // The position is taken even if the pointer is already held; only the down edge is left out.
    if (fed_pointer_held_) return;
    fed_pointer_held_ = true;
    fed_pointer_down_ = true;
}

void Input::pointer_release(Vec2 position) {
    fed_pointer_position_ = position;
    if (!fed_pointer_held_) return;
    fed_pointer_held_ = false;
    fed_pointer_up_ = true;
}

void Input::pointer_move(Vec2 position) {
    fed_source_ = InputSource::MouseAndKeys;
    fed_pointer_position_ = position;
}

void Input::set_acceleration(Vec3 g) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(g[i])) g[i] = 0;
    fed_acceleration_ = g;
}

void Input::release_all() {
    for (Switch& s : buttons_)
        release(s);
    for (Switch& s : keys_)
        release(s);
    for (Axis& a : axes_)
        a.fed = 0;
    // touch_cancel only sets flags and does not erase, so this loop's iterators stay valid. The
    // records remain until frame_begin() has reported them as canceled.
    for (Finger& f : fingers_)
        if (!f.ended) touch_cancel(f.id);
    // Needed for a pointer held by the mouse; if the last finger's cancel has already released it,
    // this adds no second up edge.
    pointer_release(fed_pointer_position_);
}

// ---- the frame's picture ---------------------------------------------------------------------

void Input::frame_begin() {
    for (Axis& a : axes_) {
        a.value = a.fed;
        // A movement axis fed 3 reads 3 for one frame and then 0, while a held axis fed 1 reads 1
        // until it is fed again.
        if (a.movement) a.fed = 0;
    }
    // A switch neither fed nor latched down or up since the last frame would latch to what it
    // holds already; one latched down or up stays listed for the frame that clears that.
    std::size_t kept = 0;
    // The list is compacted in place; kept never passes the element being read. A pressed button
    // is latched with down set and stays listed, and the next frame clears down, leaves held set
    // and drops it from the list.
    for (Switch* s : moving_) {
        s->held = s->fed_held;
        s->down = s->fed_down;
        s->up = s->fed_up;
        s->fed_down = s->fed_up = false;
        s->moving = s->down || s->up;
        if (s->moving) moving_[kept++] = s;
    }
    moving_.resize(kept);

    pointer_held_ = fed_pointer_held_;
    pointer_down_ = fed_pointer_down_;
    pointer_up_ = fed_pointer_up_;
    pointer_position_ = fed_pointer_position_;
    acceleration_ = fed_acceleration_;
    // Only the edges are cleared; held state, position and acceleration carry over to the next
    // frame.
    fed_pointer_down_ = fed_pointer_up_ = false;
    source_ = fed_source_;

    touches_.clear();
    for (Finger& f : fingers_) {
        Touch t{f.id, TouchPhase::Began, f.position, Vec2(0, 0)};
        // Moves made before the first report are folded into it: a finger that lands at (10, 10)
        // and slides to (12, 10) before the step reads Began at (12, 10) with no delta. If it is
        // at (15, 10) by the next step, it reads Moved with a delta of (3, 0).
        if (!f.reported_began) {
            // A finger that also ended already reports that in the next frame.
            f.reported_began = true;
            f.last_position = f.position;
        } else if (f.ended) {
            t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
            t.delta = f.position - f.last_position;
            // Only marked here, because erasing inside the loop would invalidate its iterators.
            f.gone = true;
        } else {
            t.delta = f.position - f.last_position;
            t.phase = t.delta == Vec2(0, 0) ? TouchPhase::Stationary : TouchPhase::Moved;
            f.last_position = f.position;
        }
        touches_.push_back(t);
    }
    // Fingers whose end was reported in this frame are gone from the next one.
    fingers_.erase(
        std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.gone; }),
        fingers_.end());
}

// ---- reading ---------------------------------------------------------------------------------

float Input::get_axis(std::string_view name) const {
    const Axis* a = find_axis(name);
    // Returns the latched value, so an axis fed by a hook during the frame does not change what
    // later readers see.
    return a ? a->value : 0;
}

bool Input::get_button(std::string_view name) const {
    const Switch* s = find_button(name);
    return s && s->held;
}
bool Input::get_button_down(std::string_view name) const {
    const Switch* s = find_button(name);
    return s && s->down;
}
bool Input::get_button_up(std::string_view name) const {
    const Switch* s = find_button(name);
    return s && s->up;
}
bool Input::get_key(std::string_view key) const {
    const Switch* s = find_key(key);
    return s && s->held;
}
bool Input::get_key_down(std::string_view key) const {
    const Switch* s = find_key(key);
    return s && s->down;
}
bool Input::get_key_up(std::string_view key) const {
    const Switch* s = find_key(key);
    return s && s->up;
}

}  // namespace sortie
