#pragma once
// Timed sequences: coroutines that belong to a behaviour. A sequence runs at once up to its
// first wait; the runtime resumes it in the frame its wait is over. It stops (its coroutine is
// destroyed, so its locals are) when its object stops being shown or is destroyed, not when only
// its behaviour is disabled. A wait costs no heap allocation.
//
//   Sequence Door::open() {
//       co_await game_seconds(3);
//       co_await until([this] { return ready; });
//       co_await real_seconds(0.5f);
//   }
//   start_sequence(open(), "open");

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/core/component_pool.h"

namespace sortie {

class Runtime;

enum class WaitKind : std::uint8_t { None, GameTime, RealTime, NextFrame, EndOfFrame, Until };

class Sequence {
public:
    struct promise_type {
        Runtime* runtime = nullptr;
        WaitKind wait = WaitKind::None;
        double until = 0;
        std::uint64_t frame = 0;  // the wait is over no earlier than this frame
        bool (*condition)(void*) = nullptr;
        void* condition_state = nullptr;
        std::exception_ptr error;

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        // A panel that opens starts its sequences all at once: their frames come from the
        // components' slabs, where the frames of earlier sequences of the same size wait to be
        // reused, rather than from the heap.
        static void* operator new(std::size_t size) { return component_pool::allocate(size); }
        static void operator delete(void* p, std::size_t size) noexcept {
            component_pool::release(p, size);
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Sequence() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

// Identifies a running sequence; stop_sequence() with a finished one does nothing.
struct SequenceHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

namespace detail {
// Defined in runtime.cpp: arms the promise's wait from the runtime's clocks.
void arm_wait(Sequence::promise_type& p, WaitKind kind, double seconds);
}  // namespace detail

struct TimedWait {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const { detail::arm_wait(h.promise(), kind, seconds); }
    void await_resume() const noexcept {}
};

// Seconds of game time (stalls while the time scale is 0).
inline TimedWait game_seconds(double s) {
    return {WaitKind::GameTime, s};
}
// Seconds of real time, whatever the time scale.
inline TimedWait real_seconds(double s) {
    return {WaitKind::RealTime, s};
}
inline TimedWait next_frame() {
    return {WaitKind::NextFrame, 0};
}
// After this frame's overlay pass, before deferred destroys.
inline TimedWait end_of_frame() {
    return {WaitKind::EndOfFrame, 0};
}

// Waits until `pred()` holds, checked once a frame; does not wait at all when it holds already.
template <class Pred>
struct UntilWait {
    Pred pred;
    bool await_ready() { return pred(); }
    void await_suspend(Sequence::Handle h) {
        detail::arm_wait(h.promise(), WaitKind::Until, 0);
        h.promise().condition = [](void* self) { return static_cast<UntilWait*>(self)->pred(); };
        h.promise().condition_state = this;
    }
    void await_resume() const noexcept {}
};
template <class Pred>
UntilWait<Pred> until(Pred pred) {
    return UntilWait<Pred>{std::move(pred)};
}

}  // namespace sortie
