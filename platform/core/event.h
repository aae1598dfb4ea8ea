#pragma once
// Events (a button's click, a toggle's or slider's change, a reward): listener lists loaded from
// scene data, plus listeners added from code.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/component_pool.h"

namespace sortie {

class Runtime;

struct Listener {
    Ref<Object> target;
    const MethodInfo* method = nullptr;
    const std::string* op = nullptr;  // the operation's name until the target is found
    bool has_arg = false;  // a listener without its own argument receives the event's value
    Arg arg;
};

class Event {
public:
    // `value_kind`: what the event hands to listeners that take its value (None for a click).
    explicit Event(Arg::Kind value_kind = Arg::Kind::None) : value_kind_(value_kind) {}

    Arg::Kind value_kind() const { return value_kind_; }
    // Calls every listener in order; each one runs through the callback boundary, so a failing
    // listener does not keep the next from running.
    void invoke(Runtime& rt, const Arg& value = {}) const;
    void add_listener(std::function<void(const Arg&)> f) { code_.push_back(std::move(f)); }
    void add_listener(Listener l) { listeners_.push_back(std::move(l)); }
    void remove_all_code_listeners() { code_.clear(); }
    // In the component pool: a scene built in the frames of play fills them without the heap.
    using Listeners = PoolVector<Listener>;
    const Listeners& listeners() const { return listeners_; }
    Listeners& listeners() { return listeners_; }
    std::size_t size() const { return listeners_.size() + code_.size(); }

private:
    Arg::Kind value_kind_;
    Listeners listeners_;
    std::vector<std::function<void(const Arg&)>> code_;
};

}  // namespace sortie
