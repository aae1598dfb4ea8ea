// The planner's queue moves its entries exactly as the standard heap does, ties and keys that
// fall while their entries wait included: any other move would change the bot's paths.

#include "app/bot_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace sortie {
namespace {

TEST(BotHeap, MovesAsTheStandardHeapDoes) {
    // Few distinct keys make ties the rule; keys of cells already queued are lowered under the
    // queue as the planner lowers a cell's cost when it finds a shorter way there.
    struct Case {
        int cells;
        int keys;
    };
    for (const Case c : {Case{8, 2}, Case{64, 5}, Case{500, 40}, Case{3000, 1000}}) {
        std::mt19937 rng(static_cast<unsigned>(c.cells * 31 + c.keys));
        std::vector<float> keys(static_cast<std::size_t>(c.cells));
        auto later = [&keys](std::int32_t a, std::int32_t b) {
            return keys[static_cast<std::size_t>(a)] > keys[static_cast<std::size_t>(b)];
        };
        std::vector<std::int32_t> ours, theirs;
        for (int op = 0; op < 20000; ++op) {
            const int what = static_cast<int>(rng() % 10);
            const auto cell = static_cast<std::int32_t>(rng() % static_cast<unsigned>(c.cells));
            if (what < 5 || theirs.empty()) {
                keys[static_cast<std::size_t>(cell)] = static_cast<float>(rng() % c.keys);
                ours.push_back(cell);
                bot_heap::push(ours, later);
                theirs.push_back(cell);
                std::push_heap(theirs.begin(), theirs.end(), later);
            } else if (what < 9) {
                bot_heap::pop(ours, later);
                ours.pop_back();
                std::pop_heap(theirs.begin(), theirs.end(), later);
                theirs.pop_back();
            } else {
                float& k = keys[static_cast<std::size_t>(cell)];
                k = std::max(0.0f, k - 1);
            }
            ASSERT_EQ(ours, theirs) << c.cells << " cells, " << c.keys << " keys, op " << op;
        }
    }
}

}  // namespace
}  // namespace sortie
