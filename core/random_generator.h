// The game's one random generator: a 24-bit linear congruential seed, rolled in single
// precision, re-seeded from the time of day through the bytes of the widened double.
#pragma once

#include <cstdint>

constexpr std::uint32_t kStartSeed = 327680;         // 0x50000
constexpr std::uint32_t kSeedMultiplier = 16598013;  // 0xFD43FD
constexpr std::uint32_t kSeedIncrement = 12820163;   // 0xC39EC3

struct RandomGenerator {
    std::uint32_t seed = kStartSeed;  // only the low 24 bits are ever set
};

// The next roll in [0, 1), a multiple of 2^-24.
float nextRandom(RandomGenerator& generator);
// Bits 8 to 23 of the seed become the XOR of the two high 16-bit words of the time of day
// (as a single-precision number widened to a double); bits 0 to 7 stay.
void reseedRandom(RandomGenerator& generator, double secondsSinceMidnight);
