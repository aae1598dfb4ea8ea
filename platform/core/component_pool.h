#pragma once
// Where components live: in slabs, one per size, so that components of the same class sit side
// by side in the order they were made. The frame loops call every enabled behaviour of a class
// one after another; next to each other in memory they stream through the cache instead of
// each costing a trip to memory.
//
// Component's and GameObject's own operator new and delete use it. Safe to use from any
// thread. Memory given back is kept for the next component of that size and never returned to
// the system. Sanitizer builds use the plain heap, so that a use after free is still caught.

#include <cstddef>

namespace sortie::component_pool {

// At least `size` bytes, aligned for any component.
void* allocate(std::size_t size);
// Gives back what allocate(size) returned, with the same size.
void release(void* p, std::size_t size) noexcept;

}  // namespace sortie::component_pool
