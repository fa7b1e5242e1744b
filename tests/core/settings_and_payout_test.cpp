// The settings' ranges and steps, and what a race pays, as the rules compute them.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/options.h"
#include "core/payout.h"

namespace {

TEST(SettingRanges, StepsWrapPastEitherEnd) {
    struct Case {
        std::int16_t value;
        Step step;
        std::int16_t stepped;
    };
    // Settings move by 5, and a step past an end goes to the opposite end without stopping at the
    // near one: 98 + 5 is over 100 and gives 0, 3 - 5 is below 0 and gives 100.
    const Case settings[] = {
        {50, Step::Up, 55},   {95, Step::Up, 100},  {100, Step::Up, 0}, {98, Step::Up, 0},
        {0, Step::Down, 100}, {3, Step::Down, 100}, {7, Step::Down, 2}, {5, Step::Down, 0},
    };
    for (const Case& c : settings) {
        EXPECT_EQ(steppedSetting(c.value, c.step), c.stepped) << c.value;
    }
    // Player counts move by 1 and wrap within 1 to 5.
    const Case counts[] = {
        {1, Step::Up, 2},
        {5, Step::Up, 1},
        {1, Step::Down, 5},
        {3, Step::Down, 2},
    };
    for (const Case& c : counts) {
        EXPECT_EQ(steppedPlayerCount(c.value, c.step), c.stepped) << c.value;
    }
}

TEST(SettingRanges, EveryValueOutsideItsRangeMakesTheSettingsInvalid) {
    struct Case {
        Options options;
        bool valid;
    };
    // The values are player count, odds accuracy and pace exponent. Each invalid row puts just one
    // of them one past its limit.
    const Case cases[] = {
        {{1, 0, 0}, true},    {{5, 100, 100}, true}, {{0, 50, 10}, false}, {{6, 50, 10}, false},
        {{1, -1, 10}, false}, {{1, 101, 10}, false}, {{1, 50, -1}, false}, {{1, 50, 101}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(optionsValid(c.options), c.valid)
            << c.options.playerCount << " " << c.options.oddsAccuracy << " " << c.options.paceExponent;
    }
}

TEST(Payout, WinnersGetStakeTimesOddsAndLosersOnlyLoseTheirStake) {
    GameState state;
    state.options.playerCount = 2;
    state.winnerIndex = 2;  // horse 3
    state.horses[2].odds = 11;
    // The fields are name, money, horse and wager. Horses count from 1 here but winnerIndex from
    // 0, so a bet on 3 matches index 2.
    state.players[0] = {"ANN", 900, 3, 100};
    state.players[1] = {"BOB", 950, 4, 50};
    state.players[2] = {"CID", 500, 3, 200};  // not taking part

    const BetResult won = betResult(state, 0);
    EXPECT_TRUE(won.won);
    EXPECT_EQ(won.amount, 1100);
    const BetResult lost = betResult(state, 1);
    EXPECT_FALSE(lost.won);
    EXPECT_EQ(lost.amount, 50);

    // The stake has already left the money, so ANN gets 900 + 100 * 11 = 2000 and BOB stays at
    // 950. CID backed the winner too, but lies beyond the player count of 2.
    payWinners(state);
    EXPECT_EQ(state.players[0].money, 2000);
    EXPECT_EQ(state.players[1].money, 950);
    EXPECT_EQ(state.players[2].money, 500);
}

TEST(Payout, AStakeLiesBetweenTheSmallestWagerAndTheMoney) {
    // Both limits are themselves allowed: 50 and the full 120.
    const Player player{"ANN", 120, 1, 0};
    EXPECT_FALSE(wagerAcceptable(player, 49.99));
    EXPECT_TRUE(wagerAcceptable(player, 50));
    EXPECT_TRUE(wagerAcceptable(player, 120));
    EXPECT_FALSE(wagerAcceptable(player, 120.01));
    EXPECT_TRUE(isBroke({"BOB", 49.99, 0, 0}));
    EXPECT_FALSE(isBroke({"BOB", 50, 0, 0}));
}

}  // namespace
