// The game's random generator: the rolls from the start seed and the re-seed from the clock.
#include "core/random_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr float kTwoTo24 = 16777216.0f;

TEST(RandomGenerator, FirstRollsFromTheStartSeed) {
    // Seeds by python3 integer arithmetic: s = (s * 16598013 + 12820163) % 2**24 from 327680.
    const std::vector<std::uint32_t> seeds = {11837123, 8949370,  9722709, 4858052,
                                              5065847,  12997982, 235177,  12762824,
                                              13664875, 11895682, 760893,  6946316};
    RandomGenerator generator;
    ASSERT_EQ(generator.seed, 327680u);
    for (std::uint32_t seed : seeds) {
        const float roll = nextRandom(generator);
        EXPECT_EQ(generator.seed, seed);
        EXPECT_EQ(roll, static_cast<float>(seed) / kTwoTo24);  // exact: seed / 2^24
    }
}

TEST(RandomGenerator, RollsStayBelowOneAndReachZero) {
    // Predecessors by python3: ((target - 12820163) * pow(16598013, -1, 2**24)) % 2**24.
    RandomGenerator generator{12895468};  // next seed 2^24 - 1
    const float largest = nextRandom(generator);
    EXPECT_EQ(generator.seed, 0xFFFFFFu);
    EXPECT_EQ(largest, 16777215.0f / kTwoTo24);
    EXPECT_LT(largest, 1.0f);

    generator.seed = 13497921;  // next seed 0
    EXPECT_EQ(nextRandom(generator), 0.0f);
    EXPECT_EQ(generator.seed, 0u);
}

TEST(RandomGenerator, SeedStaysWithin24Bits) {
    RandomGenerator generator;
    for (int i = 0; i < 100000; ++i) {
        const float roll = nextRandom(generator);
        ASSERT_LE(generator.seed, 0xFFFFFFu);
        ASSERT_GE(roll, 0.0f);
        ASSERT_LT(roll, 1.0f);
    }
}

TEST(RandomGenerator, ReseedMixesTheClockIntoTheMiddleBits) {
    // Expected seeds by python3: struct.pack('<d', float32(t)) gives w2 = bytes 4-5 and
    // w3 = bytes 6-7 (little-endian); seed = ((w2 ^ w3) << 8) | (old & 0xFF).
    struct Case {
        double seconds;
        std::uint32_t before;
        std::uint32_t after;
    };
    const Case cases[] = {
        {43200.25, 327680, 5827840},    // noon and a quarter second: w2 0x1808, w3 0x40E5
        {43200.25, 0xABCDEF, 5828079},  // the low byte 0xEF stays
        {12345.67, 327680, 6036736},    // not exact in single precision: 12345.669921875
        {12345.67, 0xABCDEF, 6036975},
        // 12345.07 becomes 12345.0703125 as a float, which carries into w2: from the double's
        // own bytes the seed would be 6045696.
        {12345.07, 327680, 6045952},
        {86399.99, 327680, 5704192},  // the last hundredth of the day
        {0.0, 0xABCDEF, 0xEF},        // midnight: every mixed bit is 0
    };
    for (const Case& c : cases) {
        RandomGenerator generator{c.before};
        reseedRandom(generator, c.seconds);
        EXPECT_EQ(generator.seed, c.after) << c.seconds << " from " << c.before;
    }
}

}  // namespace
