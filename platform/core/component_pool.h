#pragma once
// Where components live: in slabs, one per size, so that components of the same class sit side
// by side in the order they were made. The frame loops call every enabled behaviour of a class
// one after another; next to each other in memory they stream through the cache instead of
// each costing a trip to memory.
//
// Component's and GameObject's own operator new and delete use it, and so do the small lists an
// object is made with (PoolVector). Safe to use from any thread. Memory given back is kept for
// the next block of that size and never returned to the system. Sanitizer builds use the plain
// heap, so that a use after free is still caught.
//
// A build's draw on the pool can be counted (tally) and room made for it beforehand (reserve):
// a scene built in the frames of play then takes blocks without a trip to the system's heap.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sortie::component_pool {

// Blocks are a multiple of this; sizes above kLargest go to the plain heap.
inline constexpr std::size_t kGrain = alignof(std::max_align_t);
inline constexpr std::size_t kLargest = 4096;
inline constexpr std::size_t kClasses = kLargest / kGrain;

// At least `size` bytes, aligned for any component.
void* allocate(std::size_t size);
// Gives back what allocate(size) returned, with the same size.
void release(void* p, std::size_t size) noexcept;

// Blocks handed out so far, by size class (class k holds blocks of (k + 1) * kGrain bytes).
// Always zero where the plain heap is used.
struct Tally {
    std::uint64_t blocks[kClasses] = {};
};
void tally(Tally& out);
// Makes sure that `count` blocks of `size` bytes can be handed out without the system's heap.
// Room made is not set apart: whoever asks first gets it.
void reserve(std::size_t size, std::size_t count);
// True when this build keeps blocks in slabs (false: every block is the plain heap's).
bool pooled();
// Told of every slab taken from the system, which may bypass the heap (a measure counts those
// with the heap's allocations). Not for a hook that uses the pool.
void on_system_memory(void (*hook)(std::size_t bytes));

// Rounded up to a power of two, so that lists of nearby lengths share blocks, and a list that
// grew one by one draws every size that a list reserved whole would.
std::size_t list_bytes(std::size_t bytes);

template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        return static_cast<T*>(component_pool::allocate(list_bytes(n * sizeof(T))));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        component_pool::release(p, list_bytes(n * sizeof(T)));
    }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace sortie::component_pool

namespace sortie {
template <class T>
using PoolVector = std::vector<T, component_pool::PoolAllocator<T>>;
}  // namespace sortie
