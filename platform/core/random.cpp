/*
 * Expands a 64-bit seed into four state words and derives every draw from next_u64(), so results
 * depend on the order of calls.
 */
#include "platform/core/random.h"

namespace sortie {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::reseed(std::uint64_t seed) {
    // splitmix() advances the local seed on each call, so the four words differ and even seed 0
    // avoids the all-zero state xoshiro cannot leave.
    for (auto& s : s_)
        s = splitmix(seed);
}

// xoshiro256**: fast, and the same numbers on every platform for a seed.
std::uint64_t Random::next_u64() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

float Random::value() {
    // A float holds 24 bits exactly, so the largest result is 1 - 2^-24, never 1.
    return static_cast<float>(next_u64() >> 40) / static_cast<float>(1 << 24);
}

float Random::range(float min, float max) {
    return min + (max - min) * value();
}

int Random::range(int min, int max_exclusive) {
    // An empty range consumes no draw.
    if (max_exclusive <= min) return min;
    // Widened first because the difference can overflow int. For range(3, 7), a draw of 10 gives 3
    // + 10 % 4 = 5.
    const auto span = static_cast<std::uint64_t>(static_cast<long long>(max_exclusive) - min);
    return static_cast<int>(min + static_cast<long long>(next_u64() % span));
}

}  // namespace sortie
