/*
 * Runs calls and coroutines at later moments. invoke keeps calls in invokes_, sorted by due time
 * and then by scheduling order, and run_invokes calls the due front of that list. start_sequence
 * puts a coroutine in sequences_ and runs it to its first wait; arm_wait notes in the promise what
 * it waits for, and resume_sequences goes on with those that are due. Running code may schedule,
 * cancel, start or stop others, so such changes are parked in new_invokes_, emptied targets, stop
 * flags and empty slots until the pass can apply them.
 */
#include "platform/core/runtime.h"

#include <algorithm>

// Timed work: calls scheduled by operation name, and timed sequences with their waits.

namespace sortie {

namespace {
// Clocks are doubles summed from float frame times; a wait is over once the clock is within
// this of its end, so that 180 frames of 1/60 s make exactly 3 s.
constexpr double kClockSlack = 1e-7;
}  // namespace

namespace detail {
// Relies on start_sequence having stored the runtime in the promise before the first resume.
void arm_wait(Sequence::promise_type& p, WaitKind kind, double seconds) {
    p.runtime->arm_wait(p, kind, seconds);
}
}  // namespace detail

// ---- scheduled calls -------------------------------------------------------------------------

void Runtime::invoke(Behaviour& b, std::string_view operation, double delay, double repeat) {
    const MethodInfo* m = b.class_info_ ? b.class_info_->method(operation) : nullptr;
    if (!m || m->param != Arg::Kind::None) {
        log_.write("Trying to invoke " + std::string(b.class_name()) + "." +
                   std::string(operation) + ", which " +
                   (m ? "takes an argument" : "is not a bound operation") + "; nothing scheduled");
        return;
    }
    // The negated tests also catch NaN. A delay of 0 is due at the next run_invokes; a repeat of 0
    // means the call is made once.
    if (!(delay >= 0) || std::isinf(delay)) delay = 0;
    if (!(repeat > 0) || std::isinf(repeat)) repeat = 0;
    Invoke inv{Ref<Behaviour>(&b), m, time_.time + delay, repeat, ++invoke_order_};
    // run_invokes holds a reference into invokes_ while it calls out, so inserting there could
    // move the entry under it. Parked calls join after the pass, so even one with no delay waits
    // for the next pass.
    if (running_invokes_) {
        new_invokes_.push_back(std::move(inv));
        return;
    }
    auto later = [](const Invoke& a, const Invoke& b2) {
        return a.due < b2.due || (a.due == b2.due && a.order < b2.order);
    };
    invokes_.insert(std::upper_bound(invokes_.begin(), invokes_.end(), inv, later), std::move(inv));
}

// An empty operation matches all of b's calls. Entries whose target was emptied match nothing,
// since the address of b is never null.
void Runtime::cancel_invoke(const Behaviour& b, std::string_view operation) {
    auto match = [&](const Invoke& i) {
        return i.target.get() == &b && (operation.empty() || i.method->name == operation);
    };
    if (running_invokes_) {
        // The pass is walking invokes_; park the cancelled entries instead of erasing them.
        for (auto& i : invokes_)
            if (match(i)) i.target.reset();
    } else {
        invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), match), invokes_.end());
    }
    // No loop walks this list while a call runs, so erasing is fine here. The next round of a
    // repeating call already waits in it, which is how such a call can cancel itself.
    new_invokes_.erase(std::remove_if(new_invokes_.begin(), new_invokes_.end(), match),
                       new_invokes_.end());
}

bool Runtime::is_invoking(const Behaviour& b, std::string_view operation) const {
    auto match = [&](const Invoke& i) {
        return i.target.get() == &b && (operation.empty() || i.method->name == operation);
    };
    return std::any_of(invokes_.begin(), invokes_.end(), match) ||
           std::any_of(new_invokes_.begin(), new_invokes_.end(), match);
}

void Runtime::run_invokes() {
    running_invokes_ = true;
    std::size_t done = 0;
    const double now = time_.time + kClockSlack;
    for (; done < invokes_.size() && invokes_[done].due <= now; ++done) {
        Invoke& inv = invokes_[done];
        Behaviour* b = inv.target.get();
        if (!b) continue;  // destroyed or cancelled
        // The next round is queued before the call and counts from the due time, not from now, so
        // late frames add no drift: due at 1.0 with a repeat of 0.5, run at 1.02, it is next due
        // at 1.5. The fresh order number puts it behind calls already scheduled for that same
        // moment.
        if (inv.repeat > 0) {
            Invoke again = inv;
            again.due += inv.repeat;
            again.order = ++invoke_order_;
            new_invokes_.push_back(std::move(again));
        }
        const MethodInfo* m = inv.method;
        guard(b, m->name, [&] { m->call(*b, Arg{}); });
    }
    // The list is sorted, so what was handled is exactly its first done entries. They go before
    // the merge, which could otherwise insert among them.
    invokes_.erase(invokes_.begin(), invokes_.begin() + static_cast<std::ptrdiff_t>(done));
    running_invokes_ = false;
    if (!new_invokes_.empty()) {
        auto later = [](const Invoke& a, const Invoke& b2) {
            return a.due < b2.due || (a.due == b2.due && a.order < b2.order);
        };
        for (auto& inv : new_invokes_) {
            if (!inv.target) continue;
            invokes_.insert(std::upper_bound(invokes_.begin(), invokes_.end(), inv, later),
                            std::move(inv));
        }
        new_invokes_.clear();
    }
}

// ---- timed sequences -------------------------------------------------------------------------

void Runtime::arm_wait(Sequence::promise_type& p, WaitKind kind, double seconds) {
    p.wait = kind;
    // Clears what an earlier wait left behind, so a condition has to be set after this call, not
    // before.
    p.condition = nullptr;
    p.condition_state = nullptr;
    if (!(seconds >= 0) || std::isinf(seconds)) seconds = 0;
    switch (kind) {
        case WaitKind::GameTime:
            p.until = time_.time + seconds;
            break;
        case WaitKind::RealTime:
            p.until = time_.unscaled_time + seconds;
            break;
        default:
            p.until = 0;
            break;
    }
    // Every wait lasts into a later frame, except end-of-frame, which is this frame's unless
    // the end-of-frame pass itself is running.
    p.frame = time_.frame + 1;
    // Armed in the ordinary pass of frame 100, an end-of-frame wait gets 100 and ends in that same
    // frame; armed during the end-of-frame pass, it gets 101.
    if (kind == WaitKind::EndOfFrame && !in_end_of_frame_) p.frame = time_.frame;
}

SequenceHandle Runtime::start_sequence(Behaviour& b, Sequence seq, std::string_view name) {
    Sequence::Handle h = seq.release();
    if (!h) return {};
    if (!b.object_ || !b.object_->shown_ || b.destroyed_) {
        h.destroy();
        log_.write("Sequence \"" + std::string(name) + "\" of " + std::string(b.class_name()) +
                   " not started: \"" + (b.object_ ? b.object_->name() : std::string("?")) +
                   "\" is not shown");
        return {};
    }
    h.promise().runtime = this;
    const std::uint32_t id = next_sequence_id_++;
    sequences_.push_back(SequenceSlot{h, &b, id, false, false, std::string(name)});
    ++b.sequences_;
    // The first stretch runs before the caller has its handle, so a sequence without waits is
    // already finished when the id is returned.
    resume_slot(sequences_.size() - 1);
    return SequenceHandle{id};
}

void Runtime::resume_slot(std::size_t i) {
    sequences_[i].running = true;
    ++resuming_;
    // Copied out of the slot, because a sequence started from inside this one can make the vector
    // grow and move the slot. Such starts nest, hence a counter in resuming_ and not a flag.
    Sequence::Handle h = sequences_[i].handle;
    h.resume();
    --resuming_;
    // The vector may have grown while the sequence ran; index i is still this slot.
    SequenceSlot& s = sequences_[i];
    s.running = false;
    // A coroutine can't be destroyed while it executes, so a stop asked for from inside is carried
    // out here, once it has suspended.
    if (h.done() || s.stop) finish_slot(i);
}

void Runtime::finish_slot(std::size_t i) {
    SequenceSlot& s = sequences_[i];
    if (!s.handle) return;
    Sequence::Handle h = s.handle;
    // Emptied first, so that a stop arriving from the error report or from a destructor finds
    // nothing left to finish.
    s.handle = {};
    if (h.promise().error) {
        std::exception_ptr err = h.promise().error;
        const std::string op = s.name;
        guard(s.owner, op, [&] { std::rethrow_exception(err); });
    }
    // The owner outlives its sequences: destroying it stops them before its memory goes.
    if (s.owner->sequences_) --s.owner->sequences_;
    sequence_holes_ = true;
    // Last, since destructors of the coroutine's locals may call back into the runtime and move
    // the slot that s refers to.
    h.destroy();
}

void Runtime::stop_sequence(SequenceHandle handle) {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        SequenceSlot& s = sequences_[i];
        if (s.id != handle.id || !s.handle) continue;
        if (s.running) {
            s.stop = true;
        } else {
            finish_slot(i);
        }
        return;
    }
}

// Stopped slots stay as holes, so indices hold even when a sequence calls this and resume_slot is
// still using its own.
void Runtime::stop_sequences(const Behaviour& b) {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        SequenceSlot& s = sequences_[i];
        if (s.owner != &b || !s.handle) continue;
        if (s.running) {
            s.stop = true;
        } else {
            // Destroying the frame runs its locals' destructors; they see the owner intact.
            Sequence::Handle h = s.handle;
            s.handle = {};
            sequence_holes_ = true;
            if (b.sequences_) --const_cast<Behaviour&>(b).sequences_;
            h.destroy();
        }
    }
}

// Counts a sequence that was told to stop but has not yet suspended, while sequence_running
// already says false for it.
std::size_t Runtime::running_sequences() const {
    std::size_t n = 0;
    for (const auto& s : sequences_)
        if (s.handle) ++n;
    return n;
}

bool Runtime::sequence_running(SequenceHandle h) const {
    for (const auto& s : sequences_)
        if (s.id == h.id && s.handle) return !s.stop;
    return false;
}

void Runtime::resume_sequences(bool end_of_frame) {
    in_end_of_frame_ = end_of_frame;
    const std::uint64_t frame = time_.frame;
    // Goes by index and reads the size anew, because a resumed sequence may start others; those
    // are reached in this same pass, where the frame test below holds back any whose wait belongs
    // to a later frame.
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        if (!sequences_[i].handle || sequences_[i].running) continue;
        Sequence::promise_type& p = sequences_[i].handle.promise();
        if (p.frame > frame) continue;
        bool due = false;
        switch (p.wait) {
            case WaitKind::GameTime:
                due = !end_of_frame && time_.time + kClockSlack >= p.until;
                break;
            case WaitKind::RealTime:
                due = !end_of_frame && time_.unscaled_time + kClockSlack >= p.until;
                break;
            case WaitKind::NextFrame:
                due = !end_of_frame;
                break;
            case WaitKind::EndOfFrame:
                due = end_of_frame;
                break;
            case WaitKind::Until: {
                if (end_of_frame) break;
                Behaviour* owner = sequences_[i].owner;
                // Starts false, so the sequence goes on only after its condition has returned
                // true; otherwise it is asked again in the next ordinary pass.
                bool ok = false;
                guard(owner, sequences_[i].name, [&] { ok = p.condition(p.condition_state); });
                due = ok;
                break;
            }
            case WaitKind::None:
                due = !end_of_frame;
                break;
        }
        if (due) resume_slot(i);
    }
    in_end_of_frame_ = false;
    // Erasing shifts the slots, so it waits until no resume_slot is in progress with an index to
    // come back to.
    if (sequence_holes_ && resuming_ == 0) compact_sequences();
}

void Runtime::compact_sequences() {
    sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                    [](const SequenceSlot& s) { return !s.handle; }),
                     sequences_.end());
    sequence_holes_ = false;
}

}  // namespace sortie
