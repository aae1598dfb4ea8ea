#pragma once
// The game's one random source. Seeded per game, so the same seed replays the same run.

#include <cstdint>

namespace sortie {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);
    std::uint64_t next_u64();
    // Uniform in [0, 1).
    float value();
    // Uniform in [min, max] (floats) and [min, max) (ints, as the game's ranges are written).
    float range(float min, float max);
    int range(int min, int max_exclusive);

private:
    std::uint64_t s_[4] = {};
};

}  // namespace sortie
