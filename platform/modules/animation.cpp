/*
 * Keeps named parameters and plays timed states for game objects, calling named operations as a
 * state's time passes its events. Scene data or code fills the states, awake() prepares them, and
 * on_enable() enters a starting state and registers with the module, whose late_pass() hands
 * registered animators the frame's time scaled by their speed. From there advance() cuts the time
 * into windows, fire_window() picks the events inside them and fire() calls the behaviours. Those
 * calls may come back into the same animator or module, so playback works by index and checks a
 * state serial after each event.
 */
#include "platform/modules/animation.h"

#include <algorithm>
#include <cmath>

namespace sortie {

namespace {
// A looping state shorter than a frame would otherwise call its events hundreds of times; past
// this many passes in one frame the rest of the frame's passes are skipped.
constexpr int kMaxLoopPasses = 64;
// How many one-shot states may end and hand over to their next state within one frame.
constexpr int kMaxHandovers = 16;

const std::string kNoState;

const char* type_name(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float:
            return "Float";
        case AnimatorParameterType::Int:
            return "Int";
        case AnimatorParameterType::Bool:
            return "Bool";
        case AnimatorParameterType::Trigger:
            return "Trigger";
    }
    return "?";
}
}  // namespace

// ---- bindings --------------------------------------------------------------------------------

void AnimationEvent::bind(RecordBinder<AnimationEvent>& b) {
    b.name("AnimationEvent");
    b.field("time", &AnimationEvent::time);
    b.field("function", &AnimationEvent::function);
    b.field("int", &AnimationEvent::int_argument);
    b.field("float", &AnimationEvent::float_argument);
    b.field("string", &AnimationEvent::string_argument);
}

void AnimatorState::bind(RecordBinder<AnimatorState>& b) {
    b.name("AnimatorState");
    b.field("name", &AnimatorState::name);
    b.field("length", &AnimatorState::length);
    b.field("loop", &AnimatorState::loop);
    b.field("next", &AnimatorState::next);
    b.field("events", &AnimatorState::events);
}

void AnimatorParameter::bind(RecordBinder<AnimatorParameter>& b) {
    b.name("AnimatorParameter");
    b.field("name", &AnimatorParameter::name);
    b.field("type", &AnimatorParameter::type);
    b.field("value", &AnimatorParameter::value);
}

void Animator::bind(Binder<Animator>& b) {
    b.field("states", &Animator::states_);
    b.field("parameters", &Animator::parameter_data_);
    b.field("defaultState", &Animator::default_state_);
    b.property("speed", &Animator::speed_, &Animator::set_speed);
    b.method("Play", &Animator::play);
    b.method("SetTrigger", &Animator::set_trigger);
    b.method("ResetTrigger", &Animator::reset_trigger);
}

void register_animation_types(TypeRegistry& types) {
    types.add<Animator>("Animator");
}

// ---- set-up ----------------------------------------------------------------------------------

namespace {
// Events fire in time order within a frame; scene data may list them in any order.
void prepare(AnimatorState& s) {
    if (!(s.length >= 0) || std::isinf(s.length)) s.length = 0;
    // NaN has to go before the sort: clamp would let it through, and the comparison needs a
    // consistent order. An event at 3 s in a 1 s state moves to 1 s and fires at the end.
    for (AnimationEvent& e : s.events)
        e.time = std::clamp(std::isnan(e.time) ? 0.0f : e.time, 0.0f, s.length);
    // The stable sort keeps events with equal times in their listed order. fire_window() stops at
    // the first event past its window, so it relies on the times ascending.
    std::stable_sort(
        s.events.begin(), s.events.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}
}  // namespace

void Animator::add_state(AnimatorState state) {
    prepare(state);
    // Entering a state keeps its index, so a state added later must not move the current one.
    states_.push_back(std::move(state));
}

// Does its work once, for awake(), add_parameter() or a lookup, whichever comes first. Afterwards
// parameters_ holds the live values. Of several entries with one name, the first wins.
void Animator::build_parameters() {
    if (built_) return;
    built_ = true;
    for (const AnimatorParameter& p : parameter_data_) {
        if (parameter_index(p.name) >= 0) continue;
        Parameter q{p.name, p.type};
        // The starting value is stored in all three forms and the type decides which one is used:
        // 2.7 gives 2.7, 2 and true.
        q.f = p.value;
        q.i = static_cast<int>(p.value);
        q.b = p.value != 0;
        parameters_.push_back(std::move(q));
    }
}

void Animator::add_parameter(std::string name, AnimatorParameterType type, float value) {
    build_parameters();
    if (parameter_index(name) >= 0) return;
    parameter_data_.push_back(AnimatorParameter{name, type, value});
    Parameter q{std::move(name), type};
    q.f = value;
    q.i = static_cast<int>(value);
    q.b = value != 0;
    parameters_.push_back(std::move(q));
}

void Animator::awake() {
    // States from scene data did not pass through add_state(). Preparing a state twice changes
    // nothing more: clamped times stay put and sorted events keep their order.
    for (AnimatorState& s : states_)
        prepare(s);
    build_parameters();
}

int Animator::state_index(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

int Animator::parameter_index(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

// ---- parameters ------------------------------------------------------------------------------

void Animator::complain(std::string_view name, std::string_view problem) const {
    // The problem is part of the key, so a parameter wrongly asked for as a Float and later as an
    // Int is logged once for each. The set is mutable because const getters complain too.
    std::string key = std::string(name) + "|" + std::string(problem);
    if (!reported_.insert(key).second) return;
    if (!attached()) return;
    runtime().log().write("Animator on \"" + game_object().name() + "\": parameter \"" +
                          std::string(name) + "\" " + std::string(problem));
}

// Returns null after complaining, which the callers turn into no change, 0 or false. The pointer
// goes into parameters_, so it must not be kept across add_parameter(), which can move the
// elements.
Animator::Parameter* Animator::parameter(std::string_view name, AnimatorParameterType type) {
    build_parameters();
    const int i = parameter_index(name);
    if (i < 0) {
        complain(name, "does not exist");
        return nullptr;
    }
    Parameter& p = parameters_[static_cast<std::size_t>(i)];
    if (p.type != type) {
        complain(name, std::string("is a ") + type_name(p.type) + ", not a " + type_name(type));
        return nullptr;
    }
    return &p;
}

const Animator::Parameter* Animator::parameter(std::string_view name,
                                               AnimatorParameterType type) const {
    return const_cast<Animator*>(this)->parameter(name, type);
}

void Animator::set_bool(std::string_view name, bool value) {
    if (Parameter* p = parameter(name, AnimatorParameterType::Bool)) p->b = value;
}
bool Animator::get_bool(std::string_view name) const {
    const Parameter* p = parameter(name, AnimatorParameterType::Bool);
    return p && p->b;
}
void Animator::set_integer(std::string_view name, int value) {
    if (Parameter* p = parameter(name, AnimatorParameterType::Int)) p->i = value;
}
int Animator::get_integer(std::string_view name) const {
    const Parameter* p = parameter(name, AnimatorParameterType::Int);
    return p ? p->i : 0;
}
void Animator::set_float(std::string_view name, float value) {
    Parameter* p = parameter(name, AnimatorParameterType::Float);
    if (!p || std::isnan(value)) return;
    p->f = value;
    p->velocity = 0;
}
float Animator::get_float(std::string_view name) const {
    const Parameter* p = parameter(name, AnimatorParameterType::Float);
    return p ? p->f : 0;
}
void Animator::set_trigger(const std::string& name) {
    if (Parameter* p = parameter(name, AnimatorParameterType::Trigger)) p->b = true;
}
void Animator::reset_trigger(const std::string& name) {
    if (Parameter* p = parameter(name, AnimatorParameterType::Trigger)) p->b = false;
}
bool Animator::get_trigger(std::string_view name) const {
    const Parameter* p = parameter(name, AnimatorParameterType::Trigger);
    return p && p->b;
}

void Animator::set_float(std::string_view name, float target, float damp_time, float delta_time) {
    Parameter* p = parameter(name, AnimatorParameterType::Float);
    if (!p || !std::isfinite(target)) return;
    if (!(damp_time > 0)) {
        p->f = target;
        p->velocity = 0;
        return;
    }
    if (!(delta_time > 0) || std::isinf(delta_time)) return;
    // A critically damped spring with a natural frequency of 2 / damp_time, stepped with the
    // usual rational approximation of its exponential decay (stable for any step).
    const float omega = 2.0f / damp_time;
    // From rest at 0 towards 8, with damp_time 2 and a step of 0.1: omega is 1, x is 0.1, decay
    // about 0.905, offset -8 and impulse -0.8. The new value is 8 - 8.8 * 0.905, about 0.036, and
    // the velocity about 0.724, from which the next call continues.
    const float x = omega * delta_time;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float offset = p->f - target;
    const float impulse = (p->velocity + omega * offset) * delta_time;
    float velocity = (p->velocity - omega * impulse) * decay;
    float value = target + (offset + impulse) * decay;
    // Stop on the target instead of passing it, and land there once the rest is negligible.
    const bool passed = (offset > 0) ? value < target : value > target;
    // The tolerance grows with the target, 0.0008 for a target of 8, but stays at least 0.0001 so
    // that a target of 0 can be reached.
    const float close = 1e-4f * std::max(1.0f, std::fabs(target));
    if (passed || std::fabs(value - target) <= close) {
        value = target;
        velocity = 0;
    }
    p->f = value;
    p->velocity = velocity;
}

// ---- states ----------------------------------------------------------------------------------

void Animator::set_speed(float speed) {
    // Without this check NaN would become 0, since max returns its first argument when the
    // comparison fails, and the animation would stop.
    if (std::isnan(speed)) return;
    speed_ = std::max(0.0f, speed);
}

const std::string& Animator::current_state() const {
    return current_ >= 0 ? states_[static_cast<std::size_t>(current_)].name : kNoState;
}

double Animator::state_time() const {
    if (current_ < 0) return 0;
    const AnimatorState& s = states_[static_cast<std::size_t>(current_)];
    // elapsed_ keeps growing over the loops: 1.1 s in a 0.25 s loop reads as 0.1 here and as 4.4
    // in normalized_time().
    if (s.loop && s.length > 0) return std::fmod(elapsed_, static_cast<double>(s.length));
    return std::min(elapsed_, static_cast<double>(s.length));
}

double Animator::normalized_time() const {
    if (current_ < 0) return 0;
    const AnimatorState& s = states_[static_cast<std::size_t>(current_)];
    if (!(s.length > 0)) return 1;
    return (s.loop ? elapsed_ : std::min(elapsed_, static_cast<double>(s.length))) / s.length;
}

// Fires nothing itself: an event at time 0 goes off in the next window, which includes its start.
// The serial rises even when the same state is entered again, so fire_window() notices a restart
// that the index alone would not show.
void Animator::enter(int index, double time) {
    current_ = index;
    elapsed_ = std::max(0.0, time);
    finished_ = false;
    ++state_serial_;
}

void Animator::play(const std::string& state) {
    play_at(state, 0);
}

void Animator::play_at(const std::string& state, float normalized_time) {
    const int i = state_index(state);
    if (i < 0) {
        if (attached())
            runtime().log().write("Animator on \"" + game_object().name() + "\": no state \"" +
                                  state + "\" to play");
        return;
    }
    if (std::isnan(normalized_time)) normalized_time = 0;
    // 0.5 in a 2 s state starts at 1 s, and enter() raises negative times to 0. Events before the
    // starting point are skipped, since the next window opens at elapsed_.
    enter(i, static_cast<double>(normalized_time) * states_[static_cast<std::size_t>(i)].length);
}

// ---- playback --------------------------------------------------------------------------------

void Animator::advance(double seconds) {
    if (current_ < 0) return;
    double remaining = std::max(0.0, seconds);
    for (int handover = 0; handover <= kMaxHandovers; ++handover) {
        // Length and loop flag are copied out because events fired below may add states and move
        // the vector's storage.
        const double length = states_[static_cast<std::size_t>(current_)].length;
        const bool loop = states_[static_cast<std::size_t>(current_)].loop;
        const double from = elapsed_;
        const double to = elapsed_ + remaining;
        if (loop && length > 0) {
            // Pass k covers [k * length, (k + 1) * length); adjust for division rounding so that
            // a pass that ended exactly on a wrap is never visited twice.
            double k = std::floor(from / length);
            if ((k + 1) * length <= from) k += 1;
            if (k * length > from) k -= 1;
            for (int pass = 0; pass < kMaxLoopPasses && k * length < to; ++pass, k += 1) {
                const double base = k * length;
                const double start = std::max(from - base, 0.0);
                // For a 0.25 s loop going from 0.2 to 0.3, pass 0 covers 0.2 to 0.25 with its end
                // included, and pass 1 covers 0 to 0.05 with its end left for the next frame. An
                // event at the full length thus fires before the next pass's event at 0.
                const bool wraps = to >= base + length;
                const double end = wraps ? length : to - base;
                // By now elapsed_ may belong to a state that an event played, and writing `to`
                // over it would misplace that state. The rest of the frame is dropped, not passed
                // on to the new state.
                if (!fire_window(start, end, wraps)) return;
            }
            elapsed_ = to;
            return;
        }
        // A state that plays once runs to its end and holds there.
        const bool reaches_end = to >= length;
        // The end is included on the frame that reaches it, because no later window covers it.
        // finished_ then keeps these events from firing again while the state holds.
        if (!finished_ && !fire_window(from, reaches_end ? length : to, reaches_end)) return;
        elapsed_ = std::min(to, length);
        if (!reaches_end || finished_) {
            finished_ = finished_ || reaches_end;
            return;
        }
        finished_ = true;
        const std::string& after = states_[static_cast<std::size_t>(current_)].next;
        const int next = after.empty() ? -1 : state_index(after);
        if (next < 0) return;
        // What lies beyond the end goes to the next state: at 0.49 s of a 0.5 s state, a step of
        // 0.02 s leaves 0.01 s.
        remaining = to - length;
        enter(next, 0);
    }
}

bool Animator::fire_window(double from, double to, bool closed) {
    const std::uint32_t serial = state_serial_;
    const auto state = static_cast<std::size_t>(current_);
    // By index throughout: an operation may add states, which moves them in memory.
    for (std::size_t i = 0; i < states_[state].events.size(); ++i) {
        const double t = states_[state].events[i].time;
        if (t < from) continue;
        // A closed window takes events at its very end. An open one leaves them to the next
        // window, which starts there, so an event on the boundary fires once.
        if (closed ? t > to : t >= to) break;
        fire(state, i);
        // The operation may have played another state, or hidden or destroyed this object.
        if (state_serial_ != serial || !is_active_and_enabled()) return false;
    }
    return true;
}

void Animator::fire(std::size_t state, std::size_t event) {
    // Looked up afresh at each use, since a called operation may add states and move the events in
    // memory.
    auto e = [&]() -> const AnimationEvent& { return states_[state].events[event]; };
    GameObject& o = game_object();
    int received = 0;
    for (std::size_t i = 0; i < o.component_count(); ++i) {
        Component& c = o.component(i);
        if (c.destroyed() || !c.class_info() || !dynamic_cast<Behaviour*>(&c)) continue;
        const MethodInfo* m = c.class_info()->method(e().function);
        if (!m) continue;
        ++received;
        Arg arg;
        switch (m->param) {
            case Arg::Kind::Int:
                arg = Arg::of(e().int_argument);
                break;
            case Arg::Kind::Float:
                arg = Arg::of(e().float_argument);
                break;
            case Arg::Kind::Bool:
                arg = Arg::of(e().int_argument != 0);
                break;
            case Arg::Kind::String:
                arg = Arg::of(e().string_argument);
                break;
            case Arg::Kind::Object:
                arg = Arg::of(static_cast<GameObject*>(nullptr));
                break;
            case Arg::Kind::None:
                break;
        }
        runtime().call(c, *m, arg);
    }
    if (received == 0 && reported_.insert("event|" + e().function).second)
        runtime().log().write("Animation event \"" + e().function + "\" of state \"" +
                              states_[state].name + "\" on \"" + o.name() + "\" has no receiver");
}

void Animator::on_enable() {
    // A state entered earlier is kept, so enabling again resumes it, and a play() before the first
    // enable takes precedence over the default state.
    if (current_ < 0 && !states_.empty()) {
        const int d = default_state_.empty() ? 0 : state_index(default_state_);
        if (d < 0)
            runtime().log().write("Animator on \"" + game_object().name() + "\": default state \"" +
                                  default_state_ + "\" does not exist; starting in \"" +
                                  states_[0].name + "\"");
        enter(std::max(d, 0), 0);
    }
    module_ = runtime().module<Animation>();
    if (module_) module_->add(*this);
}

void Animator::on_disable() {
    if (module_) module_->remove(*this);
    // Turns a second call into a no-op, as on_destroy() may follow an earlier disable.
    module_ = nullptr;
}

void Animator::on_destroy() {
    on_disable();
}

// ---- the module ------------------------------------------------------------------------------

std::size_t Animation::animators() const {
    return static_cast<std::size_t>(
        std::count_if(animators_.begin(), animators_.end(), [](Animator* a) { return a; }));
}

void Animation::add(Animator& a) {
    if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end())
        animators_.push_back(&a);
}

void Animation::remove(Animator& a) {
    auto it = std::find(animators_.begin(), animators_.end(), &a);
    if (it == animators_.end()) return;
    // Erasing during the pass would shift later entries down and make the loop skip one. An
    // animator removed and added again in the same pass gets a new place at the end, beyond the
    // range being walked, so it is not advanced twice.
    if (running_) {
        *it = nullptr;
        holes_ = true;
    } else {
        animators_.erase(it);
    }
}

void Animation::late_pass() {
    const double dt = runtime().time().delta;
    running_ = true;
    // Animators enabled by an event join from the next frame on.
    const std::size_t n = animators_.size();
    // Walks by index because add() may reallocate the list during a call; a null entry was removed
    // earlier in this pass.
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i]) a->advance(dt * a->speed_);
    running_ = false;
    if (holes_) {
        animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr),
                         animators_.end());
        holes_ = false;
    }
}

}  // namespace sortie
