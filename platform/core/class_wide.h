#pragma once
// Class-wide state (a class's shared `instance`, class-wide flags) belongs to one running game:
// each Runtime holds its own copy of every class-wide value, so two games in one process (tests
// side by side, a bot beside a window) never see each other's instances, and a new game starts
// with every value freshly constructed.
//
//   static ClassWide<Ref<Level_Manager>> instance;     // the class's slot, not its value
//   instance.of(runtime()) = Ref<Level_Manager>(this);  // this game's value

#include <cstddef>
#include <memory>
#include <vector>

namespace sortie {

class Runtime;

// The class-wide values of one game, by slot; created on first use.
class ClassWideTable {
public:
    template <class T>
    T& get(std::size_t slot) {
        if (slot >= boxes_.size()) boxes_.resize(slot + 1);
        if (!boxes_[slot]) boxes_[slot] = std::make_unique<Held<T>>();
        return static_cast<Held<T>&>(*boxes_[slot]).value;
    }

private:
    struct Box {
        virtual ~Box() = default;
    };
    template <class T>
    struct Held final : Box {
        T value{};
    };
    std::vector<std::unique_ptr<Box>> boxes_;
};

// The table of a running game (defined by the runtime).
ClassWideTable& class_wide_table(Runtime& rt);

namespace detail {
// Slots are handed out once per ClassWide object, as the program starts; they name a place in
// every game's table and hold no state themselves.
std::size_t next_class_wide_slot();
}  // namespace detail

template <class T>
class ClassWide {
public:
    ClassWide() : slot_(detail::next_class_wide_slot()) {}
    ClassWide(const ClassWide&) = delete;
    ClassWide& operator=(const ClassWide&) = delete;

    // This game's value.
    T& of(Runtime& rt) const { return class_wide_table(rt).template get<T>(slot_); }

private:
    std::size_t slot_;
};

}  // namespace sortie
