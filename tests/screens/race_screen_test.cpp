// The race screen: the passes with their drawing, moving and key steps on a fixed clock, the
// trails, the finish found while drawing, Esc, keys read during the race, and the pacing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "console/clock.h"
#include "console/input.h"
#include "console/keyboard.h"
#include "core/race.h"
#include "screens/screens.h"
#include "tests/scenario.h"

namespace {

constexpr double kRaceTime = 45678.25;  // the time of day the race is seeded from
constexpr std::array<double, kHorseCount> kOdds = {8, 9, 10, 11, 8, 9, 10, 11, 9};
constexpr std::int64_t kPassPeriod = 1'000'000 / kRacePassesPerSecond;

using Columns = std::array<std::int16_t, kHorseCount>;

// The race as the rules run it from the same seed, for what the screen must show.
struct Outcome {
    int winner = -1;
    int passes = 0;          // the finish is found while drawing this pass
    Columns finalColumns{};  // where every horse stands at the finish
    Columns drawnBefore{};   // where each horse was drawn in the pass before the last
};

// The state the race starts from: chosen odds, a chosen seed, the given settings.
void prepareRace(GameState& state, int paceExponent, std::uint32_t seed) {
    state.options.playerCount = 1;
    state.options.oddsAccuracy = 50;
    state.options.paceExponent = static_cast<std::int16_t>(paceExponent);
    for (int i = 0; i < kHorseCount; ++i) state.horses[i].odds = kOdds[i];
    state.random.seed = seed;
}

Outcome simulate(int paceExponent, std::uint32_t seed, double time) {
    GameState state;
    prepareRace(state, paceExponent, seed);
    headless::setTimeOfDay(time);
    startRace(state);
    Outcome outcome;
    Columns previous{};
    for (int pass = 1;; ++pass) {
        Columns now{};
        for (int i = 0; i < kHorseCount; ++i) now[i] = state.horses[i].column;
        const int winner = racePass(state);
        if (winner >= 0) {
            outcome.winner = winner;
            outcome.passes = pass;
            outcome.finalColumns = now;
            outcome.drawnBefore = previous;
            return outcome;
        }
        previous = now;
    }
}

// What the standings screen is handed; these tests stop there.
bool standingsReached = false;
std::function<void(GameState&)> atStandings;
Entry recordStandings(GameState& state) {
    standingsReached = true;
    if (atStandings) atStandings(state);
    throw headless::ScriptEnd{};
}

class RaceScreen : public ::testing::Test {
protected:
    void SetUp() override {
        standingsReached = false;
        atStandings = nullptr;
    }
    void TearDown() override { registerScreens(); }

    // ANN has staked 100 of her 1000 on `horse`; the race is seeded as `simulate` is.
    Scenario& race(int paceExponent, std::uint32_t seed, int horse, bool realStandings = false) {
        game.at(kRaceTime).withPlayers({{"ANN", 900, static_cast<double>(horse), 100}});
        game.beforeFirstScreen([=](GameState& state) {
            prepareRace(state, paceExponent, seed);
            if (!realStandings) registerEntry(Entry::showStandings, recordStandings);
        });
        return game;
    }

    // Horse i's lane: its picture at `column`, and behind it the dotted trail of its top row
    // and the blanks of its bottom row, all in its colour on black, from column 2 on.
    void expectLane(int horse, int column) {
        SCOPED_TRACE("horse " + std::to_string(horse + 1) + " at column " + std::to_string(column));
        const int top = 5 + 2 * horse;
        const std::uint8_t colour = static_cast<std::uint8_t>(kHorseColors[horse]);
        EXPECT_EQ(game.text(top, column, 8), kHorseGlyphTop);
        EXPECT_EQ(game.text(top + 1, column, 6), kHorseGlyphBottom);
        for (int at = 2; at < column; ++at) {
            EXPECT_EQ(game.character(top, at), '.') << "column " << at;
            EXPECT_EQ(game.character(top + 1, at), ' ') << "column " << at;
        }
        for (int at = 2; at < column + 8; ++at) EXPECT_EQ(game.attribute(top, at), colour);
        for (int at = 2; at < column + 6; ++at) EXPECT_EQ(game.attribute(top + 1, at), colour);
    }

    Scenario game;
};

// The whole race on a fixed clock, the paced wait included, then the standings pay the bet.
TEST_F(RaceScreen, ARaceFromTheFirstPassToThePayout) {
    const Outcome expected = simulate(kDefaultPaceExponent, kStartSeed, kRaceTime);
    ASSERT_GE(expected.passes, 68);  // 67 moving steps at least
    std::int64_t raceStarted = steadyMicroseconds();
    race(kDefaultPaceExponent, kStartSeed, expected.winner + 1, true)
        .check([&] {
            // The finish: the game waits for a key with the last picture on the screen.
            EXPECT_EQ(game.state().winnerIndex, expected.winner);
            for (int i = 0; i < kHorseCount; ++i) {
                EXPECT_EQ(game.state().horses[i].column, expected.finalColumns[i]);
                expectLane(i, i <= expected.winner ? expected.finalColumns[i] : expected.drawnBefore[i]);
            }
            EXPECT_EQ(expected.finalColumns[expected.winner], 69);
            EXPECT_FALSE(headless::lastPointerShown());
            // One slot of the steady schedule per pass, none for the pass that found the finish.
            EXPECT_EQ(steadyMicroseconds() - raceStarted, (expected.passes - 1) * kPassPeriod);
        })
        .key("X")
        .check([&] {
            const std::string wins = std::string(kHorseNames[expected.winner]) + " Wins!";
            EXPECT_EQ(game.text(1, 25, static_cast<int>(wins.size())), wins);
            EXPECT_EQ(game.state().players[0].money, 900 + 100 * kOdds[expected.winner]);
        });
    // The race starts from the clock as it stands when the scenario begins.
    raceStarted = steadyMicroseconds();
    const ScenarioResult result = game.runFrom(Entry::runRace);
    EXPECT_FALSE(result.ended) << result.finalText;
}

// Esc at the first key step: every horse was drawn at column 2 before any moved, and the
// standings follow at once with horse 1 as the winner and every stake lost.
TEST_F(RaceScreen, EscBreaksTheRaceOffAtOnce) {
    game.at(kRaceTime)
        .beforeFirstScreen([&](GameState& state) {
            prepareRace(state, 0, kStartSeed);
            state.winnerIndex = 6;
            for (Player& player : state.players) {
                player.money = 900;
                player.wager = 100;
            }
            registerEntry(Entry::showStandings, recordStandings);
        })
        .key(keys::kEscape);
    atStandings = [&](GameState& state) {
        EXPECT_EQ(state.winnerIndex, 0);
        for (const Player& player : state.players) {
            EXPECT_EQ(player.wager, 0);
            EXPECT_EQ(player.money, 900);
        }
        // Drawn before the moving step: where a horse has already moved, its picture still
        // stands at column 2.
        int moved = 0;
        for (int i = 0; i < kHorseCount; ++i) {
            expectLane(i, 2);
            moved += state.horses[i].column == 3;
        }
        EXPECT_GT(moved, 0);
    };
    EXPECT_FALSE(game.runFrom(Entry::runRace).ended);
    EXPECT_TRUE(standingsReached);
}

// Keys other than Esc are read one per pass and change nothing; one still waiting when a horse
// finishes ends the wait for a key or a click at once.
TEST_F(RaceScreen, KeysAreReadOnePerPassAndAKeyLeftOverEndsTheWait) {
    const Outcome expected = simulate(0, kStartSeed, kRaceTime);
    // Passes 1 to passes - 1 each read one key; the last pass finds the finish before its key
    // step.
    for (int keysTyped : {expected.passes, expected.passes - 1}) {
        SCOPED_TRACE(std::to_string(keysTyped) + " keys for " + std::to_string(expected.passes) + " passes");
        standingsReached = false;
        Scenario one;
        one.at(kRaceTime).beforeFirstScreen([](GameState& state) {
            prepareRace(state, 0, kStartSeed);
            registerEntry(Entry::showStandings, recordStandings);
        });
        for (int n = 0; n < keysTyped; ++n) one.key(n % 2 == 0 ? "Z" : keys::kUp);
        atStandings = [&](GameState& state) {
            EXPECT_EQ(state.winnerIndex, expected.winner);
            EXPECT_TRUE(pollKey().empty());
        };
        EXPECT_FALSE(one.runFrom(Entry::runRace).ended);
        // One key short, the game is still waiting at the finish when the script runs out.
        EXPECT_EQ(standingsReached, keysTyped == expected.passes);
        EXPECT_EQ(one.state().winnerIndex, expected.winner);
    }
}

// Esc read at the key step of the very pass whose moves brought a horse to column 69 breaks the
// race off: the finish would only have been found at the next drawing step.
TEST_F(RaceScreen, EscInThePassThatReachesTheFinishBreaksTheRaceOff) {
    const Outcome expected = simulate(0, kStartSeed, kRaceTime);
    race(0, kStartSeed, expected.winner + 1);
    // One key per pass: the keys before it are dropped, Esc is read in the pass before the last.
    for (int pass = 1; pass < expected.passes - 1; ++pass) game.key("Z");
    game.key(keys::kEscape);
    atStandings = [&](GameState& state) {
        EXPECT_EQ(state.horses[expected.winner].column, 69);
        EXPECT_EQ(state.winnerIndex, 0);
        EXPECT_EQ(state.players[0].wager, 0);
        EXPECT_EQ(state.players[0].money, 900);
        // Its picture was last drawn one column short of the finish.
        expectLane(expected.winner, expected.drawnBefore[expected.winner]);
        EXPECT_EQ(expected.drawnBefore[expected.winner], 68);
    };
    EXPECT_FALSE(game.runFrom(Entry::runRace).ended);
    EXPECT_TRUE(standingsReached);
}

// Two horses reach column 69 in the same moving step: the lower number wins, and the horses
// after it in lane order are not drawn again, so the other one's picture stands at 68.
TEST_F(RaceScreen, ATieGoesToTheLowerNumberAndLaterLanesAreNotRedrawn) {
    double tieTime = 0;
    Outcome tie;
    int other = -1;
    for (int k = 0; k < 20000 && other < 0; ++k) {
        const double time = 30000 + 0.25 * k;
        const Outcome outcome = simulate(0, kStartSeed, time);
        for (int i = outcome.winner + 1; i < kHorseCount; ++i) {
            if (outcome.finalColumns[i] >= 69) {
                other = i;
                tie = outcome;
                tieTime = time;
                break;
            }
        }
    }
    ASSERT_GE(other, 0) << "no tie found among the seeds tried";
    game.at(tieTime).beforeFirstScreen([](GameState& state) {
        prepareRace(state, 0, kStartSeed);
        registerEntry(Entry::showStandings, recordStandings);
    });
    game.check([&] {
        EXPECT_EQ(game.state().winnerIndex, tie.winner);
        EXPECT_EQ(game.state().horses[other].column, 69);
        EXPECT_EQ(tie.drawnBefore[other], 68);
        expectLane(tie.winner, 69);
        expectLane(other, 68);
        for (int i = tie.winner + 1; i < kHorseCount; ++i) expectLane(i, tie.drawnBefore[i]);
    });
    EXPECT_FALSE(game.runFrom(Entry::runRace).ended);
    EXPECT_FALSE(standingsReached);  // the script ran out at the finish, still waiting
}

}  // namespace

// The press that ends the wait at the finish is used up there: held over the standings' main
// menu line and then released, it must not leave the game for the main menu.
TEST_F(RaceScreen, TheClickAfterTheFinishDoesNotActOnTheStandings) {
    const Outcome expected = simulate(0, kStartSeed, kRaceTime);
    race(0, kStartSeed, expected.winner + 1, true)
        .check([&] { EXPECT_EQ(game.state().winnerIndex, expected.winner); })
        .press(10, 5)
        .check([&] {
            EXPECT_NE(game.state().returnScreen, ScreenId::MainMenu);
            EXPECT_EQ(game.text(4, 24, 3), "\xAE--");
        })
        .release()
        .check([&] {
            EXPECT_NE(game.state().returnScreen, ScreenId::MainMenu);
            EXPECT_EQ(game.text(4, 24, 3), "\xAE--");
        });
    EXPECT_FALSE(game.runFrom(Entry::runRace).ended);
}

// The race reads no pointer: clicks made while the horses run, here on the cell where the
// standings' main menu line will stand, neither skip the wait at the finish nor act on the
// standings menu afterwards, whether the race is run to the end or broken off with Esc.
TEST_F(RaceScreen, ClicksDuringTheRaceAreNotKeptForTheScreensAfterIt) {
    const Outcome expected = simulate(0, kStartSeed, kRaceTime);
    for (bool brokenOff : {false, true}) {
        SCOPED_TRACE(brokenOff ? "broken off" : "run to the finish");
        Scenario one;
        one.at(kRaceTime).withPlayers({{"ANN", 900, 0, 0}}).beforeFirstScreen([=](GameState& state) {
            prepareRace(state, 0, kStartSeed);
        });
        for (int n = 0; n < 3; ++n) one.click(10, 5);
        if (brokenOff) {
            one.key(keys::kEscape);
        } else {
            one.check([&] {
                   // Still waiting at the finish, the last picture on the screen.
                   EXPECT_EQ(one.state().winnerIndex, expected.winner);
                   EXPECT_EQ(one.text(5 + 2 * expected.winner, 69, 8), kHorseGlyphTop);
               })
                .key("X");
        }
        one.check([&] {
            EXPECT_NE(one.state().returnScreen, ScreenId::MainMenu);
            EXPECT_EQ(one.text(4, 24, 3), "\xAE--");
            EXPECT_EQ(one.text(3, 44, 3), "ANN");
        });
        EXPECT_FALSE(one.runFrom(Entry::runRace).ended);
    }
}

// At a high pace most passes move no horse: the race sleeps through them (a wait for several of
// their slots at once) and runs them when it wakes. Esc arriving during such a sleep still
// breaks the race off at the pass whose slot it arrived before (slots are one period apart from
// the race's start): the horses stand where the rules put them after exactly that pass.
TEST_F(RaceScreen, EscDuringPassesThatMoveNothingBreaksOffAtThePassItArrivesIn) {
    constexpr int kPace = 100;
    for (std::int64_t arrival :
         {std::int64_t{1500}, kPassPeriod * 37 + 1, kPassPeriod * 180 + 2500, kPassPeriod * 411}) {
        SCOPED_TRACE("Esc " + std::to_string(arrival) + " us into the race");
        // The first pass runs at the start, pass p one period after pass p - 1: Esc is read by
        // the first pass whose slot is not before it.
        const int expectedPass = static_cast<int>((arrival + kPassPeriod - 1) / kPassPeriod) + 1;
        Scenario one;
        Columns columns{};
        std::int64_t brokenOffAt = 0;
        const std::int64_t start = steadyMicroseconds();
        one.at(kRaceTime).withPlayers({{"ANN", 900, 1, 100}}).beforeFirstScreen([&](GameState& state) {
            prepareRace(state, kPace, kStartSeed);
            registerEntry(Entry::showStandings, recordStandings);
        });
        one.keyAt(start + arrival, keys::kEscape);
        atStandings = [&](GameState& state) {
            for (int i = 0; i < kHorseCount; ++i) columns[i] = state.horses[i].column;
            brokenOffAt = steadyMicroseconds();
        };
        EXPECT_FALSE(one.runFrom(Entry::runRace).ended);
        ASSERT_TRUE(standingsReached);
        // At that pass's slot (waits are whole milliseconds: up to one late).
        EXPECT_GE(brokenOffAt, start + (expectedPass - 1) * kPassPeriod);
        EXPECT_LT(brokenOffAt, start + (expectedPass - 1) * kPassPeriod + 1000);

        GameState rules;
        prepareRace(rules, kPace, kStartSeed);
        headless::setTimeOfDay(kRaceTime);
        startRace(rules);
        for (int pass = 0; pass < expectedPass; ++pass) ASSERT_LT(racePass(rules), 0);
        for (int i = 0; i < kHorseCount; ++i)
            EXPECT_EQ(columns[i], rules.horses[i].column) << "horse " << i + 1;
        standingsReached = false;
    }
}

// The race sleeps through passes that move nothing: at a high pace far fewer waits than passes.
TEST_F(RaceScreen, PassesThatMoveNothingAreSleptThrough) {
    constexpr int kPace = 100;
    const Outcome expected = simulate(kPace, kStartSeed, kRaceTime);
    race(kPace, kStartSeed, 1).check([&] {
        EXPECT_EQ(game.state().winnerIndex, expected.winner);
        EXPECT_LT(headless::counters().boundedWaits, expected.passes / 5) << expected.passes << " passes";
    });
    EXPECT_FALSE(game.runFrom(Entry::runRace).ended);
}
