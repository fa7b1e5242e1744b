// The game's one random generator: a 24-bit linear congruential seed, rolled in single precision.
#include "core/random_generator.h"

#include <cstring>

namespace {

constexpr std::uint32_t kSeedMask = 0xFFFFFF;  // the seed is 24 bits wide
constexpr float kSeedRange = 16777216.0f;      // 2^24

}  // namespace

float nextRandom(RandomGenerator& generator) {
    // 32-bit wrap-around is harmless: 2^24 divides 2^32, so the low 24 bits come out right.
    generator.seed = (generator.seed * kSeedMultiplier + kSeedIncrement) & kSeedMask;
    // Exact: a 24-bit integer fits a float's significand, and the division is by a power of two.
    return static_cast<float>(generator.seed) / kSeedRange;
}

void reseedRandom(RandomGenerator& generator, double secondsSinceMidnight) {
    // The clock is kept as a single-precision number; its bits are read after widening it to
    // a double, whose two high 16-bit words (sign, exponent and top of the fraction) mix in.
    const double widened = static_cast<float>(secondsSinceMidnight);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &widened, sizeof bits);
    const std::uint32_t word2 = static_cast<std::uint32_t>(bits >> 32) & 0xFFFF;
    const std::uint32_t word3 = static_cast<std::uint32_t>(bits >> 48) & 0xFFFF;
    generator.seed = ((word2 ^ word3) << 8) | (generator.seed & 0xFF);
}
