#pragma once

#include <array>
#include <cstddef>

namespace sortie {

// A device names each finger with an id of its own (any number, reused once the finger lifts);
// the input module knows fingers by a small slot. A front end keeps one of these to map the one
// onto the other for as long as each finger is down.
template <class Id, int N = 10>
class FingerSlots {
public:
    // The slot of a finger that is down; with `make`, a free slot for a new one. -1 when the
    // finger is unknown, or when every slot is taken (an eleventh finger is ignored).
    int slot(Id id, bool make) {
        for (std::size_t i = 0; i < N; ++i)
            if (down_[i] && ids_[i] == id) return static_cast<int>(i);
        if (!make) return -1;
        for (std::size_t i = 0; i < N; ++i) {
            if (!down_[i]) {
                down_[i] = true;
                ids_[i] = id;
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    void lift(int slot) {
        if (slot >= 0 && slot < N) down_[static_cast<std::size_t>(slot)] = false;
    }
    void lift_all() { down_.fill(false); }

private:
    std::array<Id, N> ids_{};
    std::array<bool, N> down_{};
};

}  // namespace sortie
