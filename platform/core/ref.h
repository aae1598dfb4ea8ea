#pragma once
// Weak references to scene objects and components. A Ref never dangles: once its target is
// destroyed it reads as empty, and using an empty Ref throws MissingReference, which the runtime
// catches at the callback boundary (the operation stops there, nothing is rolled back).

#include <algorithm>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <vector>

namespace sortie {

class Object;

// Generational slots: a slot's generation changes when its object goes, so every old handle to
// it fails the comparison instead of reaching a new tenant of the slot.
//
// Each slot also names a group (the scene its object belongs to), and a whole group can go at
// once: its handles read empty from then on, before their slots are given back one by one. Group
// 0 never goes.
class HandleTable {
public:
    struct Slot {
        Object* ptr = nullptr;
        std::uint32_t gen = 1;
        std::uint32_t group = 0;  // in the slot's spare bytes
    };
    enum class GroupState : std::uint8_t {
        Live,
        Gone,  // its handles read empty, and finds pass its objects over
    };

    HandleTable() : groups_(1, GroupState::Live) {}

    std::uint32_t add(Object* obj, std::uint32_t& gen_out);
    // Objects that can be added without the heap, and room made for `more` of them.
    std::size_t room() const { return free_.size() + (slots_.capacity() - slots_.size()); }
    void reserve_more(std::size_t more) {
        if (room() >= more) return;
        // Grown as adding one by one would grow it: a copy of the table is rare.
        slots_.reserve(std::max(slots_.size() + (more - free_.size()), 2 * slots_.capacity()));
        if (free_.capacity() < slots_.capacity()) free_.reserve(slots_.capacity());
    }
    void remove(std::uint32_t index) {
        if (index >= slots_.size() || !slots_[index].ptr) return;
        Slot& s = slots_[index];
        s.ptr = nullptr;
        ++s.gen;
        s.group = 0;
        free_.push_back(index);  // has room: see add()
    }
    Object* get(std::uint32_t index, std::uint32_t gen) const {
        if (index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.gen == gen && groups_[s.group] != GroupState::Gone ? s.ptr : nullptr;
    }
    std::size_t live_count() const { return slots_.size() - free_.size(); }

    // The slot's object while the slot is that generation's, whatever its group's state.
    Object* slot_object(std::uint32_t index, std::uint32_t gen) const {
        return index < slots_.size() && slots_[index].gen == gen ? slots_[index].ptr : nullptr;
    }
    std::uint32_t new_group() {
        groups_.push_back(GroupState::Live);
        return static_cast<std::uint32_t>(groups_.size() - 1);
    }
    std::uint32_t group(std::uint32_t index) const {
        return index < slots_.size() ? slots_[index].group : 0;
    }
    void set_group(std::uint32_t index, std::uint32_t group) {
        if (index < slots_.size()) slots_[index].group = group;
    }
    GroupState group_state(std::uint32_t group) const { return groups_[group]; }
    void set_group_state(std::uint32_t group, GroupState state) {
        if (group != 0) groups_[group] = state;
    }

private:
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<GroupState> groups_;
};

// Thrown by using an empty Ref. `ref` is the address of the Ref that was used, so the runtime can
// name the field it belongs to; `type` names what it should have referenced.
class MissingReference : public std::exception {
public:
    MissingReference(const void* ref, const char* type) : ref_(ref), type_(type) {}
    const char* what() const noexcept override { return "missing reference"; }
    const void* ref() const { return ref_; }
    const char* type() const { return type_; }

private:
    const void* ref_;
    const char* type_;
};

const char* type_display_name(const std::type_info& t);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // From a live object (or null). T must derive from Object.
    Ref(T* obj);
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : table_(other.table_), index_(other.index_), gen_(other.gen_) {}

    // The target, or nullptr once it has been destroyed.
    T* get() const { return table_ ? static_cast<T*>(table_->get(index_, gen_)) : nullptr; }
    T& operator*() const { return *checked(); }
    T* operator->() const { return checked(); }
    explicit operator bool() const { return get() != nullptr; }
    // True when the Ref was set at some point (it may be dead now).
    bool assigned() const { return table_ != nullptr; }
    void reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    template <class U>
    friend class Ref;
    T* checked() const {
        T* p = get();
        if (!p) throw MissingReference(this, type_display_name(typeid(T)));
        return p;
    }
    const HandleTable* table_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint32_t gen_ = 0;
};

}  // namespace sortie
