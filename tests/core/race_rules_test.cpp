// The race rules: the odds roll, the move of a horse, the finish, the break-off, and the
// statistics of whole races that the game's settings promise.
#include "core/race.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/headless/headless.h"

namespace {

constexpr float kTwoTo24 = 16777216.0f;
constexpr float kLargestRoll = 16777215.0f / kTwoTo24;
constexpr float kSmallestStep = 1.0f / kTwoTo24;

// A state ready for a race: settings given, every horse at the start with posted odds 9.
GameState raceState(int oddsAccuracy, int paceExponent) {
    GameState state;
    state.options.playerCount = 1;
    state.options.oddsAccuracy = static_cast<std::int16_t>(oddsAccuracy);
    state.options.paceExponent = static_cast<std::int16_t>(paceExponent);
    for (Horse& horse : state.horses) {
        horse.odds = 9;
        horse.column = kStartColumn;
    }
    return state;
}

// The seed after n rolls from a given seed.
std::uint32_t seedAfterRolls(std::uint32_t seed, int rolls) {
    RandomGenerator generator{seed};
    for (int i = 0; i < rolls; ++i) nextRandom(generator);
    return generator.seed;
}

TEST(RaceRules, WorkedExampleOfTwoMoves) {
    using namespace race_detail;
    // Horse 4 at column 30, posted odds 9, accuracy 50, pace 10.
    EXPECT_TRUE(followsPostedOdds(50, 0.37f));  // 50 < 37 is false: the posted odds
    const double first = moveStep(0.80f, 0.95f, 10, 9);
    EXPECT_NEAR(first, 0.53221, 5e-6);
    EXPECT_EQ(columnAfterStep(30, first), 31);

    EXPECT_FALSE(followsPostedOdds(50, 0.72f));  // 50 < 72: a fresh divisor
    EXPECT_EQ(oddsFromRoll(0.10f), 8);
    const double second = moveStep(0.60f, 0.90f, 10, 8);
    EXPECT_NEAR(second, 0.26151, 5e-6);
    EXPECT_EQ(columnAfterStep(30, second), 30);
}

TEST(RaceRules, OddsFromARollAreEightToEleven) {
    struct Case {
        float u;
        double odds;
    };
    const Case cases[] = {
        {0.0f, 8},
        {0.25f - kSmallestStep, 8},
        {0.25f, 9},
        {0.5f - kSmallestStep, 9},
        {0.5f, 10},
        {0.75f - kSmallestStep, 10},
        {0.75f, 11},
        // The largest roll: in single precision 4u + 8 would round up to 12.
        {kLargestRoll, 11},
    };
    for (const Case& c : cases) EXPECT_EQ(race_detail::oddsFromRoll(c.u), c.odds) << c.u;
}

TEST(RaceRules, PostedOddsFollowedUnlessAccuracyIsBelowHundredU) {
    struct Case {
        int accuracy;
        float u;
        bool posted;
    };
    const Case cases[] = {
        {50, 0.5f, true},  // 100u equals the accuracy: the posted odds
        {50, 0.5f + kSmallestStep, false},
        {50, 0.5f - kSmallestStep, true},
        {100, kLargestRoll, true},  // accuracy 100: always the posted odds
        {0, 0.0f, true},            // accuracy 0: a fresh divisor unless u is 0
        {0, kSmallestStep, false},
        // u = 13421773 / 2^24 puts 100u just above 80 (python3 exact fractions); in single
        // precision the product would round onto 80 and keep the posted odds.
        {80, 13421773.0f / kTwoTo24, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(race_detail::followsPostedOdds(c.accuracy, c.u), c.posted)
            << c.accuracy << " with u " << c.u;
    }
}

TEST(RaceRules, StepIsBelowOneAndAQuarterAndPaceZeroMeansFactorOne) {
    using namespace race_detail;
    EXPECT_LT(moveStep(kLargestRoll, kLargestRoll, 0, 8), 1.25);
    EXPECT_LT(moveStep(kLargestRoll, kLargestRoll, 100, 8), 1.25);
    // 0^0 counts as 1: a zero r2 at pace 0 still moves.
    EXPECT_EQ(moveStep(0.5f, 0.0f, 0, 10), 0.5);
    EXPECT_EQ(moveStep(0.5f, 0.0f, 10, 10), 0.0);
    EXPECT_EQ(moveStep(0.5f, 0.5f, 2, 10), 0.125);  // r2 is the base, the pace the exponent
}

TEST(RaceRules, HalfStepGoesToTheEvenColumn) {
    // r1 0.5, divisor 10, pace 0: the step is exactly 0.5.
    const double half = race_detail::moveStep(0.5f, 0.3f, 0, 10);
    ASSERT_EQ(half, 0.5);
    EXPECT_EQ(race_detail::columnAfterStep(30, half), 30);
    EXPECT_EQ(race_detail::columnAfterStep(31, half), 32);
    EXPECT_EQ(race_detail::columnAfterStep(30, 0.5 + 1e-9), 31);
    EXPECT_EQ(race_detail::columnAfterStep(31, 0.5 - 1e-9), 31);
}

TEST(RaceRules, MoveMakesThreeRollsOnPostedOddsAndFourOnAFreshDivisor) {
    // Seeds whose next roll is 0 or the largest, by python3 (inverse of the multiplier mod 2^24).
    constexpr std::uint32_t kBeforeZero = 13497921;
    constexpr std::uint32_t kBeforeLargest = 12895468;
    struct Case {
        int accuracy;
        std::uint32_t seed;
        int rolls;
    };
    const Case cases[] = {
        {100, kStartSeed, 3},
        {100, kBeforeLargest, 3},  // 100u is below 100 even for the largest roll
        {0, kStartSeed, 4},
        {0, kBeforeLargest, 4},
        {0, kBeforeZero, 3},  // u is 0: not above accuracy 0, so the posted odds
        {50, kBeforeZero, 3},
        {50, kBeforeLargest, 4},
    };
    for (const Case& c : cases) {
        GameState state = raceState(c.accuracy, 10);
        state.random.seed = c.seed;
        moveHorse(state, 0);
        EXPECT_EQ(state.random.seed, seedAfterRolls(c.seed, c.rolls))
            << "accuracy " << c.accuracy << " seed " << c.seed;
    }
}

TEST(RaceRules, LongRunsOfMovesRollThreeOrFourEachAtTheExtremeAccuracies) {
    constexpr int kMoves = 20000;
    GameState always = raceState(100, 10);
    GameState never = raceState(0, 10);
    for (int i = 0; i < kMoves; ++i) {
        moveHorse(always, i % kHorseCount);
        moveHorse(never, i % kHorseCount);
    }
    EXPECT_EQ(always.random.seed, seedAfterRolls(kStartSeed, 3 * kMoves));
    EXPECT_EQ(never.random.seed, seedAfterRolls(kStartSeed, 4 * kMoves));
}

TEST(RaceRules, MovesFollowTheRollOrderUThenDivisorThenR1ThenR2) {
    // 2000 moves of horse 1 from the start seed, posted odds 9, from column 2: final seed and
    // column by a python3 model of the rules (rolls as seed / 2^24, products in doubles,
    // round() for the half-even rounding).
    struct Case {
        int accuracy;
        int pace;
        std::uint32_t seed;
        std::int16_t column;
    };
    const Case cases[] = {
        {50, 10, 2689468, 59},
        {50, 0, 2689468, 1080},
        {0, 10, 2234688, 56},
        {100, 3, 4490480, 155},
    };
    for (const Case& c : cases) {
        GameState state = raceState(c.accuracy, c.pace);
        for (int i = 0; i < 2000; ++i) moveHorse(state, 0);
        EXPECT_EQ(state.random.seed, c.seed) << c.accuracy << "/" << c.pace;
        EXPECT_EQ(state.horses[0].column, c.column) << c.accuracy << "/" << c.pace;
        for (int i = 1; i < kHorseCount; ++i) EXPECT_EQ(state.horses[i].column, kStartColumn);
    }
}

TEST(RaceRules, OddsFromTheStartSeedAreTheFirstNineRolls) {
    // floor(4 * s / 2**24 + 8) of the first nine seeds from 327680, by python3.
    const double expected[kHorseCount] = {10, 10, 10, 9, 9, 11, 8, 11, 11};
    GameState state;
    rollOdds(state);
    for (int i = 0; i < kHorseCount; ++i) EXPECT_EQ(state.horses[i].odds, expected[i]) << i;
    EXPECT_EQ(state.random.seed, 13664875u);  // the ninth seed: one roll per horse
    // The same every time the program starts that way.
    GameState again;
    rollOdds(again);
    for (int i = 0; i < kHorseCount; ++i) EXPECT_EQ(again.horses[i].odds, expected[i]);
}

TEST(RaceRules, StartRacePutsEveryHorseAtTheStartAndReseedsFromTheClock) {
    GameState state = raceState(50, 10);
    for (Horse& horse : state.horses) horse.column = 40;
    state.random.seed = 0xABCDEF;
    headless::setTimeOfDay(43200.25);
    startRace(state);
    for (const Horse& horse : state.horses) EXPECT_EQ(horse.column, kStartColumn);
    EXPECT_EQ(state.random.seed, 5828079u);  // as the generator's own test pins it
}

TEST(RaceRules, PassesToFinishRunsTheRaceOnACopyFromTheStartLine) {
    GameState state = raceState(50, 0);
    for (Horse& horse : state.horses) horse.column = 60;  // mid-race: the count starts afresh
    state.random.seed = 0xABCDEF;
    headless::setTimeOfDay(43200.25);
    const int passes = passesToFinish(state);

    GameState race = state;
    startRace(race);
    int pass = 1;
    while (racePass(race) < 0) ++pass;
    EXPECT_EQ(passes, pass);
    EXPECT_GE(passes, 68);  // from the start line, not from column 60
    for (const Horse& horse : state.horses) EXPECT_EQ(horse.column, 60);
    EXPECT_EQ(state.random.seed, 0xABCDEFu);
}

TEST(RaceRules, FinishTestFindsTheLowestHorseAtTheFinish) {
    GameState state = raceState(50, 10);
    EXPECT_FALSE(hasFinished(state, 0));
    state.horses[0].column = 68;
    EXPECT_FALSE(hasFinished(state, 0));
    state.horses[0].column = 69;
    EXPECT_TRUE(hasFinished(state, 0));

    // Horses 3 and 6 both reached 69 in the last moving step: horse 3 wins, nobody moves.
    GameState tie = raceState(50, 10);
    tie.winnerIndex = 7;
    tie.horses[5].column = 69;
    tie.horses[2].column = 69;
    tie.horses[8].column = 68;
    const std::uint32_t seed = tie.random.seed;
    EXPECT_EQ(racePass(tie), 2);
    EXPECT_EQ(tie.winnerIndex, 2);
    EXPECT_EQ(tie.random.seed, seed);
    EXPECT_EQ(tie.horses[8].column, 68);
}

// The race screen draws each horse just before its finish test: the horses up to the winner,
// and none after it, are shown in lane order, each with the column it is tested at.
std::vector<std::pair<int, int>> shownHorses;
void recordShown(const GameState& state, int horse) {
    shownHorses.emplace_back(horse, state.horses[horse].column);
}

TEST(RaceRules, APassShowsEachHorseBeforeItsFinishTestAndNoneAfterTheWinner) {
    GameState tie = raceState(50, 10);
    tie.horses[2].column = 69;
    tie.horses[5].column = 69;
    shownHorses.clear();
    EXPECT_EQ(racePass(tie, recordShown), 2);
    const std::vector<std::pair<int, int>> upToWinner = {{0, 2}, {1, 2}, {2, 69}};
    EXPECT_EQ(shownHorses, upToWinner);

    // Without a finish all nine are shown at their columns before any of them moves.
    GameState running = raceState(100, 0);
    shownHorses.clear();
    EXPECT_EQ(racePass(running, recordShown), -1);
    ASSERT_EQ(shownHorses.size(), static_cast<std::size_t>(kHorseCount));
    for (int i = 0; i < kHorseCount; ++i) EXPECT_EQ(shownHorses[i], std::make_pair(i, 2));
}

TEST(RaceRules, PassWithoutAFinishMovesEveryHorseOnce) {
    GameState state = raceState(100, 0);
    state.winnerIndex = 4;
    EXPECT_EQ(racePass(state), -1);
    EXPECT_EQ(state.winnerIndex, 4);
    EXPECT_EQ(state.random.seed, seedAfterRolls(kStartSeed, 3 * kHorseCount));
}

TEST(RaceRules, BreakOffClearsTheWinnerAndAllFiveWagers) {
    GameState state = raceState(50, 10);
    state.options.playerCount = 2;
    state.winnerIndex = 5;
    for (int i = 0; i < kMaxPlayers; ++i) {
        state.players[i].money = 100 * (i + 1);
        state.players[i].betHorse = i + 1;
        state.players[i].wager = 50 + i;
    }
    breakOffRace(state);
    EXPECT_EQ(state.winnerIndex, 0);
    for (int i = 0; i < kMaxPlayers; ++i) {
        EXPECT_EQ(state.players[i].wager, 0) << i;
        EXPECT_EQ(state.players[i].money, 100 * (i + 1)) << i;  // the stakes are already gone
        EXPECT_EQ(state.players[i].betHorse, i + 1) << i;
    }
}

// How often a horse with the given posted odds advances, over many moves from column 2.
double advanceRate(int paceExponent, double odds, int moves) {
    GameState state = raceState(100, paceExponent);
    state.horses[0].odds = odds;
    int advances = 0;
    for (int i = 0; i < moves; ++i) {
        state.horses[0].column = kStartColumn;
        moveHorse(state, 0);
        const int gained = state.horses[0].column - kStartColumn;
        EXPECT_TRUE(gained == 0 || gained == 1);
        advances += gained;
    }
    return static_cast<double>(advances) / moves;
}

TEST(RaceRules, AdvanceRateFollowsDivisorAndPace) {
    // Expected rates for uniform r1, r2: P(r1 * r2^p > d/20), which is 1 - d/20 at pace 0 and
    // 1 - a - (d/20 - a) / (1 - p) with a = (d/20)^(1/p) otherwise. The tolerance is 4.5
    // standard errors of a binomial rate, sqrt(q (1 - q) / n).
    struct Case {
        int pace;
        double odds;
        int moves;
        double rate;
    };
    const Case cases[] = {
        {0, 8, 200000, 0.60},        {0, 9, 200000, 0.55},       {0, 10, 200000, 0.50},
        {0, 11, 200000, 0.45},       {10, 8, 1000000, 0.030618},  // about 3.1 %
        {10, 11, 1000000, 0.014480},                              // about 1.5 %
    };
    for (const Case& c : cases) {
        const double tolerance = 4.5 * std::sqrt(c.rate * (1 - c.rate) / c.moves);
        EXPECT_NEAR(advanceRate(c.pace, c.odds, c.moves), c.rate, tolerance)
            << "pace " << c.pace << " odds " << c.odds;
    }
}

// Runs one race from the current seed as the game does, odds first: returns the pass whose
// finish test found the winner. Checks on the way that no horse gains more than one column a
// pass and that no finish is found before the 68th pass.
int passesOfRace(GameState& state) {
    rollOdds(state);
    for (Horse& horse : state.horses) horse.column = kStartColumn;
    for (int pass = 1;; ++pass) {
        HorseTable before = state.horses;
        const int winner = racePass(state);
        if (winner >= 0) {
            EXPECT_GE(pass, 68);
            EXPECT_EQ(state.horses[winner].column, 69);
            for (int i = 0; i < winner; ++i) EXPECT_LT(state.horses[i].column, 69);
            return pass;
        }
        for (int i = 0; i < kHorseCount; ++i) {
            const int gained = state.horses[i].column - before[i].column;
            if (gained != 0 && gained != 1) {
                ADD_FAILURE() << "horse " << i << " gained " << gained << " at pass " << pass;
                return pass;
            }
        }
    }
}

TEST(RaceRules, RaceLengthGrowsWithPace) {
    // Mean and standard deviation of the pass count at accuracy 50, for independent uniform
    // rolls: a horse needs 67 advances, the race ends one pass after the fastest of nine gets
    // them; computed by python3 as an exact sum over the binomial tails and the 4^9 mixes of
    // posted odds. The races run one after another from the start seed without re-seeding, so
    // none reuses another's stretch of the generator (its period is 2^24 rolls, and a race at
    // pace 100 takes about 715,000). The tolerance is 4.5 standard errors of the mean.
    struct Case {
        int pace;
        int races;
        double meanPasses;
        double deviation;
    };
    const Case cases[] = {
        {0, 2000, 111.34, 6.017},    // about 110
        {10, 200, 2336.4, 231.5},    // about 2,300
        {100, 22, 22705.7, 2284.4},  // about 22,000
    };
    for (const Case& c : cases) {
        GameState state = raceState(50, c.pace);
        double total = 0;
        for (int race = 0; race < c.races; ++race) total += passesOfRace(state);
        const double tolerance = 4.5 * c.deviation / std::sqrt(c.races);
        EXPECT_NEAR(total / c.races, c.meanPasses, tolerance) << "pace " << c.pace;
    }
}

}  // namespace
