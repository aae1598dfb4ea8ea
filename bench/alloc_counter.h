#pragma once
// Counts heap allocations made by the whole process, so a benchmark can report how many a
// steady-state frame makes. Include in exactly one translation unit of a benchmark.

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/core/component_pool.h"

namespace sortie::bench {
inline std::atomic<long long> g_allocations{0};
// Told of every allocation while set, before it is made (to find where a frame allocates). It
// must not allocate itself.
inline void (*g_on_allocation)(std::size_t bytes) = nullptr;
// The component pool may take its slabs from the system without the heap: each one counts as
// an allocation all the same.
inline const bool g_pool_counted = [] {
    component_pool::on_system_memory([](std::size_t bytes) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        if (auto* hook = g_on_allocation) hook(bytes);
    });
    return true;
}();
}  // namespace sortie::bench

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    sortie::bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (auto* hook = sortie::bench::g_on_allocation) hook(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
