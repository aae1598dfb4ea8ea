#pragma once
// Animation controllers. An Animator holds named parameters that the game sets (the weapon's
// "speed", "grounded", "jump") and plays one state at a time; states come from scene data with a
// length, a loop flag, an optional state to go on to when a one-shot state ends, and events: at a
// given time into the state, an operation is called by name on the behaviours of the animator's
// object (an animation hiding its own object at a chosen frame).
//
// There is no skeleton to pose: what the runtime keeps is which state plays and how far it is,
// and it advances in game time once per frame, after late_update() (a stopped game clock holds
// every animation).

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {

class Animation;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

constexpr auto enum_names(AnimatorParameterType) {
    using T = AnimatorParameterType;
    return std::array{EnumName<T>{"Float", T::Float}, EnumName<T>{"Int", T::Int},
                      EnumName<T>{"Bool", T::Bool}, EnumName<T>{"Trigger", T::Trigger}};
}

// An operation called when a state passes `time`. The operation receives the argument of its
// own kind: `int` (also for a bool, non-zero is true), `float` or `string`.
struct AnimationEvent {
    float time = 0;  // seconds into the state
    std::string function;
    std::int32_t int_argument = 0;
    float float_argument = 0;
    std::string string_argument;
    static void bind(RecordBinder<AnimationEvent>& b);
};

struct AnimatorState {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    // Where a state that does not loop goes when it ends; empty: it holds its last moment.
    std::string next;
    std::vector<AnimationEvent> events;
    static void bind(RecordBinder<AnimatorState>& b);
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float value = 0;  // the starting value; bools and triggers are set when non-zero
    static void bind(RecordBinder<AnimatorParameter>& b);
};

class Animator : public Behaviour {
public:
    static void bind(Binder<Animator>& b);

    // ---- set up (scene data, or code before the first frame) ----
    void add_state(AnimatorState state);
    void add_parameter(std::string name, AnimatorParameterType type, float value = 0);
    bool has_state(std::string_view name) const { return state_index(name) >= 0; }
    bool has_parameter(std::string_view name) const { return parameter_index(name) >= 0; }

    // ---- parameters: an unknown name or a parameter of another type is logged once and the
    // call does nothing (getters read 0 / false) ----
    void set_bool(std::string_view name, bool value);
    bool get_bool(std::string_view name) const;
    void set_integer(std::string_view name, int value);
    int get_integer(std::string_view name) const;
    void set_float(std::string_view name, float value);
    // Moves the parameter towards `target` like a critically damped spring that takes about
    // `damp_time` seconds to get there, one `delta_time` step per call. It never passes the
    // target and lands on it exactly once close enough; damp_time <= 0 jumps there.
    void set_float(std::string_view name, float target, float damp_time, float delta_time);
    float get_float(std::string_view name) const;
    // A trigger stays set until reset (there are no condition-driven transitions to use it up).
    void set_trigger(const std::string& name);
    void reset_trigger(const std::string& name);
    bool get_trigger(std::string_view name) const;

    // ---- states ----
    // Plays the state from its start, whatever played before. An unknown state is logged and
    // changes nothing.
    void play(const std::string& state);
    void play_at(const std::string& state, float normalized_time);
    // Empty until a state has been entered (the first enable enters `default_state`, or the
    // first state of the list).
    const std::string& current_state() const;
    bool is_in_state(std::string_view name) const { return current_state() == name; }
    // Seconds into the current state (within one pass of a looping state).
    double state_time() const;
    // Seconds into the state over its length; counts on past 1 for looping states.
    double normalized_time() const;
    float speed() const { return speed_; }
    void set_speed(float speed);

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class Animation;
    struct Parameter {
        std::string name;
        AnimatorParameterType type;
        float f = 0;
        int i = 0;
        bool b = false;
        float velocity = 0;  // of the damped float
    };

    int state_index(std::string_view name) const;
    int parameter_index(std::string_view name) const;
    Parameter* parameter(std::string_view name, AnimatorParameterType type);
    const Parameter* parameter(std::string_view name, AnimatorParameterType type) const;
    void complain(std::string_view name, std::string_view problem) const;
    void build_parameters();
    void enter(int index, double time);
    void advance(double seconds);
    // Fires the events of the current state in [from, to) (or [from, to] when `closed`).
    // False when an event changed the state or switched the animator off.
    bool fire_window(double from, double to, bool closed);
    void fire(std::size_t state, std::size_t event);

    // Scene data.
    std::vector<AnimatorState> states_;
    std::vector<AnimatorParameter> parameter_data_;
    std::string default_state_;
    float speed_ = 1;

    std::vector<Parameter> parameters_;
    bool built_ = false;
    int current_ = -1;
    double elapsed_ = 0;     // seconds since the state began, not wrapped for looping states
    bool finished_ = false;  // a one-shot state reached its end (its events are done)
    std::uint32_t state_serial_ = 0;  // changes on every state entry
    Animation* module_ = nullptr;
    mutable std::unordered_set<std::string> reported_;
};

class Animation : public Module {
public:
    explicit Animation(Runtime& rt) : Module(rt) {}
    std::size_t animators() const;
    void late_pass() override;

private:
    friend class Animator;
    void add(Animator& a);
    void remove(Animator& a);

    std::vector<Animator*> animators_;  // holes (nullptr) while the pass runs
    bool running_ = false;
    bool holes_ = false;
};

// Registers Animator.
void register_animation_types(TypeRegistry& types);

}  // namespace sortie
