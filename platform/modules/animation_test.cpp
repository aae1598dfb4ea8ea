/*
 * Steps a small runtime at 60 frames a second and checks damping, parameter errors, event timing,
 * handover between states, and events that fail, hide their object or play another state. The
 * fixture's door() builds an object with an animator and a receiver, whose operations note their
 * calls in a list. The tests compare that list, the current state and the log after a chosen
 * number of steps.
 */
#include "platform/modules/animation.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/test_support.h"

namespace sortie {
namespace {

// As a float this is slightly more than 1/60, so 30 steps add up to just over 0.5 s. An open
// window leaves out its end, so this surplus is what lets an event at 0.5 s fire on the 30th step
// instead of the 31st.
constexpr float kFrame = 1.0f / 60.0f;

// The behaviour an animation's events call, next to the animator on the same object.
class Receiver : public Behaviour {
public:
    static void bind(Binder<Receiver>& b) {
        b.method("Step", &Receiver::Step);
        b.method("Count", &Receiver::Count);
        b.method("Say", &Receiver::Say);
        b.method("Fail", &Receiver::Fail);
        b.method("DisableThis", &Receiver::DisableThis);
        b.method("Jump", &Receiver::Jump);
    }
    void Step() { calls.push_back("Step@" + std::to_string(runtime().time().frame)); }
    void Count(int n) { calls.push_back("Count " + std::to_string(n)); }
    void Say(const std::string& s) { calls.push_back("Say " + s); }
    void Fail() { throw std::runtime_error("gate jammed"); }
    void DisableThis() {
        calls.push_back("DisableThis");
        game_object().set_active(false);
    }
    void Jump() {
        calls.push_back("Jump");
        // Enters a state while the animator is still in the middle of its event loop.
        get_component<Animator>()->play("Idle");
    }
    // Calls are kept as text, so one comparison checks order and arguments together.
    std::vector<std::string> calls;
};

AnimationEvent event(float time, std::string function, int i = 0, std::string s = {}) {
    AnimationEvent e;
    e.time = time;
    e.function = std::move(function);
    e.int_argument = i;
    e.string_argument = std::move(s);
    return e;
}

AnimatorState state(std::string name, float length, bool loop,
                    std::vector<AnimationEvent> events = {}, std::string next = {}) {
    AnimatorState s;
    s.name = std::move(name);
    s.length = length;
    s.loop = loop;
    s.events = std::move(events);
    s.next = std::move(next);
    return s;
}

class AnimationTest : public ::testing::Test {
protected:
    AnimationTest() {
        register_animation_types(types_);
        types_.add<Receiver>("Receiver");
        RuntimeOptions o;
        o.types = &types_;
        rt_ = std::make_unique<Runtime>(std::move(o));
        test::quiet_log(*rt_);
        rt_->add_module<Animation>();
    }
    // A door whose states are added before it is shown, as scene data would have them.
    Animator& door(std::vector<AnimatorState> states) {
        GameObject& g = rt_->create_object("Door");
        // The object stays inactive until its states are in, because on_enable() can enter a
        // starting state only when there is one.
        g.set_active(false);
        auto& a = g.add_component<Animator>();
        for (auto& s : states)
            a.add_state(std::move(s));
        receiver_ = &g.add_component<Receiver>();
        g.set_active(true);
        return a;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            rt_->step(kFrame);
    }
    int log_count(std::string_view text) const {
        int n = 0;
        for (const auto& l : rt_->log().lines())
            n += l.text.find(text) != std::string::npos;
        return n;
    }

    // Declared ahead of rt_, so it is destroyed after the runtime that was given its address.
    TypeRegistry types_;
    std::unique_ptr<Runtime> rt_;
    Receiver* receiver_ = nullptr;
};

TEST_F(AnimationTest, DampedFloatApproachesItsTargetWithoutPassingIt) {
    Animator& a = door({state("Idle", 1, true)});
    a.add_parameter("speed", AnimatorParameterType::Float);
    struct Case {
        float from, to;
    };
    for (Case c : {Case{0, 8}, Case{8, 0}, Case{-3, -1}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // Also clears the velocity left by the previous case.
        a.set_float("speed", c.from);
        // Multiplying by the direction lets the same two checks serve rising and falling cases.
        const float dir = c.to > c.from ? 1.0f : -1.0f;
        float last = c.from;
        int steps_taken = 0;
        // Exact equality can end this loop because the setter lands on the target once within its
        // tolerance; the count bounds a run that fails to get there.
        for (; a.get_float("speed") != c.to && steps_taken < 1000; ++steps_taken) {
            a.set_float("speed", c.to, 2.0f, 0.1f);
            const float v = a.get_float("speed");
            ASSERT_GE((v - last) * dir, 0) << "moved away from the target";
            ASSERT_LE((v - c.to) * dir, 0) << "passed the target";
            last = v;
            // A critically damped spring has (1 + wt) e^(-wt) of the way left after t, with
            // w = 2 / damp time: after one damp time, 3 / e^2, about 41 %.
            if (steps_taken + 1 == 20) {
                EXPECT_NEAR((c.to - v) / (c.to - c.from), 0.406, 0.03);
            }
        }
        EXPECT_EQ(a.get_float("speed"), c.to);
        EXPECT_LT(steps_taken, 300);
    }
    // A zero damp time jumps; a zero step changes nothing.
    a.set_float("speed", 5, 0, 0.1f);
    EXPECT_EQ(a.get_float("speed"), 5);
    a.set_float("speed", 9, 2, 0);
    EXPECT_EQ(a.get_float("speed"), 5);
}

TEST_F(AnimationTest, ParametersOfUnknownNameOrOtherTypeAreLoggedOnceAndIgnored) {
    Animator& a = door({state("Idle", 1, true)});
    a.add_parameter("grounded", AnimatorParameterType::Bool);
    a.add_parameter("jump", AnimatorParameterType::Trigger);
    a.set_bool("grounded", true);
    EXPECT_TRUE(a.get_bool("grounded"));
    a.set_trigger("jump");
    EXPECT_TRUE(a.get_trigger("jump"));
    a.reset_trigger("jump");
    EXPECT_FALSE(a.get_trigger("jump"));

    // The values differ but the name and the problem are the same, so both calls share one log
    // line.
    a.set_float("grounded", 2);
    a.set_float("grounded", 3);
    EXPECT_TRUE(a.get_bool("grounded"));
    a.set_bool("flying", true);
    a.set_bool("flying", true);
    // The getter meets the same problem as the two writes, so the count below stays at 1.
    EXPECT_FALSE(a.get_bool("flying"));
    EXPECT_EQ(log_count("parameter \"grounded\" is a Bool, not a Float"), 1);
    EXPECT_EQ(log_count("parameter \"flying\" does not exist"), 1);
}

TEST_F(AnimationTest, EventCallsItsOperationOncePerPassThroughItsTime) {
    Animator& a = door(
        {state("Gate Open", 1, false, {event(0.5f, "Count", 7), event(1.0f, "Say", 0, "open")}),
         state("Idle", 0.25f, true, {event(0.1f, "Step")})});
    EXPECT_EQ(a.current_state(), "Gate Open");  // the first state is the default
    // 29 steps reach about 0.483 s, still short of the event at 0.5 s.
    steps(29);
    EXPECT_TRUE(receiver_->calls.empty());
    steps(1);
    EXPECT_EQ(receiver_->calls, (std::vector<std::string>{"Count 7"}));
    steps(30);
    EXPECT_EQ(receiver_->calls, (std::vector<std::string>{"Count 7", "Say open"}));
    // A state that does not loop holds its end, and its events do not fire again.
    steps(60);
    EXPECT_EQ(receiver_->calls.size(), 2u);
    EXPECT_DOUBLE_EQ(a.normalized_time(), 1.0);

    // A looping state fires on every loop: 0.1 s into each quarter second.
    receiver_->calls.clear();
    a.play("Idle");
    // One second holds four passes of 0.25 s, with events at 0.1, 0.35, 0.6 and 0.85 s; the next
    // would come at 1.1 s.
    steps(60);
    EXPECT_EQ(receiver_->calls.size(), 4u);
    EXPECT_NEAR(a.normalized_time(), 4.0, 1e-4);
}

TEST_F(AnimationTest, FailingEventIsLoggedAndTheNextOneRuns) {
    door({state("Open", 1, false, {event(0.2f, "Fail"), event(0.2f, "Count", 1)}),
          state("Unused", 1, false)});
    Animator& a = *receiver_->get_component<Animator>();
    // Added while another state is current, whose index must still point at the right entry
    // afterwards.
    a.add_state(state("Later", 1, false, {event(0, "Nobody")}));
    steps(15);
    EXPECT_EQ(receiver_->calls, (std::vector<std::string>{"Count 1"}));
    EXPECT_TRUE(rt_->log().contains("Error in Receiver.Fail: gate jammed"));
    a.play("Later");
    steps(2);
    // Playing the state again fires the event again, but its missing receiver has already been
    // logged.
    a.play("Later");
    steps(2);
    EXPECT_EQ(
        log_count("Animation event \"Nobody\" of state \"Later\" on \"Door\" has no receiver"), 1);
}

TEST_F(AnimationTest, EventThatHidesTheObjectStopsTheAnimation) {
    Animator& a =
        door({state("Flash", 1, false, {event(0.5f, "DisableThis"), event(0.5f, "Count", 2)})});
    steps(40);
    // Both events are due at the same moment; the second is dropped because the animator checks
    // after each event that it is still active.
    EXPECT_EQ(receiver_->calls, (std::vector<std::string>{"DisableThis"}));
    EXPECT_FALSE(a.game_object().active_self());
    const double held = a.state_time();
    steps(10);
    EXPECT_EQ(a.state_time(), held);
}

TEST_F(AnimationTest, EventThatPlaysAnotherStateEndsTheOldStatesEvents) {
    Animator& a = door({state("Run", 1, false, {event(0.1f, "Jump"), event(0.1f, "Count", 3)}),
                        state("Idle", 1, false)});
    steps(10);
    // Count 3 shares its time with Jump but belongs to Run, which is no longer current.
    EXPECT_EQ(receiver_->calls, (std::vector<std::string>{"Jump"}));
    EXPECT_EQ(a.current_state(), "Idle");
}

TEST_F(AnimationTest, PlayNextStateAndGameClock) {
    Animator& a = door({state("Closed", 1, true),
                        state("Gate Open", 0.5f, false, {event(0, "Count", 0)}, "Opened"),
                        state("Opened", 1, true, {event(0, "Count", 1)})});
    steps(6);
    a.play("Gate Open");
    EXPECT_EQ(a.state_time(), 0.0);
    // 30 steps come to just over 0.5 s, so a tiny remainder reaches Opened and its event at 0
    // fires in that same step.
    steps(30);
    // Gate Open ran its half second and handed over, with the rest of the frame, to Opened.
    EXPECT_EQ(a.current_state(), "Opened");
    EXPECT_EQ(receiver_->calls, (std::vector<std::string>{"Count 0", "Count 1"}));

    a.play("Nowhere");
    EXPECT_EQ(a.current_state(), "Opened");
    EXPECT_TRUE(rt_->log().contains("no state \"Nowhere\" to play"));

    // A stopped game clock holds the animation.
    const double t = a.state_time();
    // At scale 0 the frame's delta is 0, so advance() has nothing to add.
    rt_->set_time_scale(0);
    steps(30);
    EXPECT_EQ(a.state_time(), t);
}

}  // namespace
}  // namespace sortie
