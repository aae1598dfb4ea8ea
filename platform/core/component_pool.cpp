#include "platform/core/component_pool.h"

#include <algorithm>
#include <bit>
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

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define SORTIE_POOL_MAPS 1
#endif

namespace sortie::component_pool {

namespace {
void (*g_system_hook)(std::size_t) = nullptr;
}  // namespace

void on_system_memory(void (*hook)(std::size_t bytes)) {
    g_system_hook = hook;
}

std::size_t list_bytes(std::size_t bytes) {
    return std::bit_ceil(std::max(bytes, kGrain));
}

#ifdef SORTIE_POOL_PLAIN_HEAP

void* allocate(std::size_t size) {
    return ::operator new(size);
}
void release(void* p, std::size_t) noexcept {
    ::operator delete(p);
}
void tally(Tally& out) {
    out = Tally{};
}
void reserve(std::size_t, std::size_t) {}
bool pooled() {
    return false;
}

#else

namespace {

// A slab holds this many blocks of its size, or at least one.
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

// Room made ahead (see reserve) that nothing has used yet. The class keeps the ranges itself, so
// that their pages are touched only as blocks are handed out: a fresh page costs microseconds.
struct Range {
    char* begin;
    char* end;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    std::size_t free_count = 0;
    char* next = nullptr;  // unused part of the slab in use
    char* end = nullptr;
    std::vector<Range> spares;  // grows only where room is made, a frame that may allocate
    std::size_t spare_blocks = 0;
};

struct Pool {
    std::mutex mutex;
    SizeClass classes[kClasses];
    Tally drawn;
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

// Slabs are kept for the life of the process, so they may as well come straight from the
// system where it can map memory: a large request to the heap right after a scene's unload has
// freed thousands of small blocks makes the heap sort them all first, hundreds of microseconds
// in the middle of a load.
char* new_slab(Pool& p, std::size_t bytes) {
    if (g_system_hook) g_system_hook(bytes);
    if (p.slabs.size() == p.slabs.capacity())
        p.slabs.reserve(std::max<std::size_t>(64, 2 * p.slabs.size()));
#ifdef SORTIE_POOL_MAPS
    void* slab = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (slab == MAP_FAILED) throw std::bad_alloc();
#else
    void* slab = ::operator new(bytes);
#endif
    p.slabs.push_back(slab);
    return static_cast<char*>(slab);
}

}  // namespace

void* allocate(std::size_t size) {
    if (size == 0) size = 1;
    if (size > kLargest) return ::operator new(size);
    const std::size_t k = class_of(size);
    const std::size_t block = (k + 1) * kGrain;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    ++p.drawn.blocks[k];
    SizeClass& c = p.classes[k];
    if (c.free) {
        FreeBlock* b = c.free;
        c.free = b->next;
        --c.free_count;
        return b;
    }
    if (c.next == c.end) {
        if (!c.spares.empty()) {
            c.next = c.spares.back().begin;
            c.end = c.spares.back().end;
            c.spares.pop_back();
            c.spare_blocks -= static_cast<std::size_t>(c.end - c.next) / block;
        } else {
            const std::size_t bytes = std::max(kSlabBytes / block, std::size_t{1}) * block;
            c.next = new_slab(p, bytes);
            c.end = c.next + bytes;
        }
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
    ++c.free_count;
}

void tally(Tally& out) {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    out = p.drawn;
}

void reserve(std::size_t size, std::size_t count) {
    if (size == 0) size = 1;
    if (size > kLargest || count == 0) return;
    const std::size_t k = class_of(size);
    const std::size_t block = (k + 1) * kGrain;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    SizeClass& c = p.classes[k];
    const std::size_t room =
        c.free_count + static_cast<std::size_t>(c.end - c.next) / block + c.spare_blocks;
    if (room >= count) return;
    const std::size_t blocks = std::max(kSlabBytes / block, count - room);
    char* slab = new_slab(p, blocks * block);
    c.spares.push_back(Range{slab, slab + blocks * block});
    c.spare_blocks += blocks;
}

bool pooled() {
    return true;
}

#endif

}  // namespace sortie::component_pool
