#pragma once
// Class-wide state (a class's shared `instance`, class-wide flags) belongs to one running game:
// it reads as freshly constructed in every new game, so one game, or one test, never sees what
// another left behind.

#include <cstdint>

namespace sortie {

// Changes whenever a new game (Runtime) is created.
std::uint64_t current_game_generation();

template <class T>
class ClassWide {
public:
    T& get() {
        std::uint64_t g = current_game_generation();
        if (g != generation_) {
            value_ = T{};
            generation_ = g;
        }
        return value_;
    }
    T& operator*() { return get(); }
    T* operator->() { return &get(); }
    ClassWide& operator=(const T& v) {
        get() = v;
        return *this;
    }

private:
    T value_{};
    std::uint64_t generation_ = 0;
};

}  // namespace sortie
