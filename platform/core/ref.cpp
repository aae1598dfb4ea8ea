#include "platform/core/ref.h"

namespace sortie {

std::uint32_t HandleTable::add(Object* obj, std::uint32_t& gen_out) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(Slot{});
        // Any slot may come free: the free list has room for all of them from the start, so
        // that destroying objects in play never allocates.
        if (free_.capacity() < slots_.capacity()) free_.reserve(slots_.capacity());
    }
    slots_[index].ptr = obj;
    slots_[index].group = 0;
    gen_out = slots_[index].gen;
    return index;
}

}  // namespace sortie
