#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/component_pool.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace sortie {
namespace {

long long g_slabs = 0;

struct CountSlabs {
    CountSlabs() {
        g_slabs = 0;
        component_pool::on_system_memory([](std::size_t) { ++g_slabs; });
    }
    ~CountSlabs() { component_pool::on_system_memory(nullptr); }
};

// Room made for a number of blocks serves exactly that many without new memory, and a tally
// counts every block handed out, whether it came from room made ahead, a free list or a slab.
TEST(ComponentPool, RoomMadeAheadServesThatManyBlocksWithoutNewMemory) {
    if (!component_pool::pooled()) GTEST_SKIP() << "this build gives every block from the heap";
    CountSlabs count;
    // A size no other test of this process uses.
    constexpr std::size_t kSize = 2992;
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i)
        blocks.push_back(component_pool::allocate(kSize));
    for (std::size_t i = 0; i < 3; ++i)
        component_pool::release(blocks[i], kSize);
    blocks.erase(blocks.begin(), blocks.begin() + 3);
    component_pool::Tally before;
    component_pool::tally(before);

    const long long slabs_before = g_slabs;
    component_pool::reserve(kSize, 200);  // three free, the rest of a slab, and more
    EXPECT_EQ(g_slabs, slabs_before + 1);
    component_pool::reserve(kSize, 200);  // already there
    EXPECT_EQ(g_slabs, slabs_before + 1);
    for (int i = 0; i < 200; ++i)
        blocks.push_back(component_pool::allocate(kSize));
    EXPECT_EQ(g_slabs, slabs_before + 1) << "the room made was used, and nothing else";
    blocks.push_back(component_pool::allocate(kSize));
    EXPECT_EQ(g_slabs, slabs_before + 2) << "beyond the room, a slab as ever";

    component_pool::Tally after;
    component_pool::tally(after);
    const std::size_t k = (kSize + component_pool::kGrain - 1) / component_pool::kGrain - 1;
    EXPECT_EQ(after.blocks[k] - before.blocks[k], 201u);
    // Every block is whole and its own: writing one to the full does not reach another.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        std::fill_n(static_cast<unsigned char*>(blocks[i]), kSize, static_cast<unsigned char>(i));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto* b = static_cast<const unsigned char*>(blocks[i]);
        EXPECT_EQ(b[0], static_cast<unsigned char>(i));
        EXPECT_EQ(b[kSize - 1], static_cast<unsigned char>(i));
    }
    for (void* b : blocks)
        component_pool::release(b, kSize);

    // Room made in many small steps: all of it served, and nothing more taken.
    constexpr std::size_t kOther = 2800;
    std::vector<void*> more;
    const long long slabs_then = g_slabs;
    for (std::size_t i = 1; i <= 12; ++i)
        component_pool::reserve(kOther, 30 * i);
    EXPECT_EQ(g_slabs, slabs_then + 12);
    for (int i = 0; i < 360; ++i)
        more.push_back(component_pool::allocate(kOther));
    EXPECT_EQ(g_slabs, slabs_then + 12);
    for (void* b : more)
        component_pool::release(b, kOther);
}

// Lists grown one by one draw every size a list reserved whole draws: a build measured while
// its lists grew makes room for a replay that reserves them whole.
TEST(ComponentPool, ListSizesArePowersOfTwo) {
    const std::size_t cases[][2] = {{0, 16},  {1, 16},   {16, 16},     {17, 32},    {40, 64},
                                    {64, 64}, {65, 128}, {3000, 4096}, {5000, 8192}};
    for (const auto& c : cases)
        EXPECT_EQ(component_pool::list_bytes(c[0]), c[1]) << c[0];
    PoolVector<int> v;
    for (int i = 0; i < 1000; ++i)
        v.push_back(i);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(v[static_cast<std::size_t>(i)], i);
}

// Room for more objects counts the free slots as well as the list's spare room.
TEST(HandleTable, RoomForMoreIsThereWithFreeSlotsAndSpareRoom) {
    struct Thing : Object {};
    std::vector<Thing> things(200);
    HandleTable t;
    std::uint32_t gen = 0;
    std::vector<std::uint32_t> slots;
    for (int i = 0; i < 10; ++i)
        slots.push_back(t.add(&things[static_cast<std::size_t>(i)], gen));
    for (int i = 0; i < 3; ++i)
        t.remove(slots[static_cast<std::size_t>(i)]);
    t.reserve_more(100);
    EXPECT_GE(t.room(), 100u);
    const std::size_t room = t.room();
    for (std::size_t i = 10; i < 110; ++i)
        t.add(&things[i], gen);
    EXPECT_EQ(t.room(), room - 100) << "no slot list grew";
    EXPECT_EQ(t.live_count(), 107u);
}

}  // namespace
}  // namespace sortie
