#include "platform/core/component_pool.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SORTIE_POOL_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORTIE_POOL_PLAIN_HEAP 1
#endif
#endif

namespace sortie::component_pool {

#ifdef SORTIE_POOL_PLAIN_HEAP

void* allocate(std::size_t size) {
    return ::operator new(size);
}
void release(void* p, std::size_t) noexcept {
    ::operator delete(p);
}

#else

namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);
// Components bigger than this are rare (a handful per scene) and go to the plain heap.
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kClasses = kLargest / kGrain;
// A slab holds this many components of its size, or at least one.
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    char* next = nullptr;  // unused part of the newest slab
    char* end = nullptr;
};

struct Pool {
    std::mutex mutex;
    SizeClass classes[kClasses];
    std::vector<void*> slabs;  // kept for the life of the process
};

Pool& pool() {
    // Never destroyed: components of objects that outlive static destruction may still go back.
    static Pool* p = new Pool();
    return *p;
}

std::size_t class_of(std::size_t size) {
    return (size + kGrain - 1) / kGrain - 1;
}

}  // namespace

void* allocate(std::size_t size) {
    if (size == 0) size = 1;
    if (size > kLargest) return ::operator new(size);
    const std::size_t k = class_of(size);
    const std::size_t block = (k + 1) * kGrain;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    SizeClass& c = p.classes[k];
    if (c.free) {
        FreeBlock* b = c.free;
        c.free = b->next;
        return b;
    }
    if (c.next == c.end) {
        const std::size_t bytes = std::max(kSlabBytes / block, std::size_t{1}) * block;
        p.slabs.reserve(p.slabs.size() + 1);
        char* slab = static_cast<char*>(::operator new(bytes));
        p.slabs.push_back(slab);
        c.next = slab;
        c.end = slab + bytes;
    }
    void* out = c.next;
    c.next += block;
    return out;
}

void release(void* ptr, std::size_t size) noexcept {
    if (!ptr) return;
    if (size == 0) size = 1;
    if (size > kLargest) {
        ::operator delete(ptr);
        return;
    }
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    SizeClass& c = p.classes[class_of(size)];
    c.free = new (ptr) FreeBlock{c.free};
}

#endif

}  // namespace sortie::component_pool
