// What the betting board and the wager tests share: a race that only records how it was
// entered, and a scenario that starts at the betting with the players in place.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "console/pointer.h"
#include "core/flow.h"
#include "core/game_state.h"
#include "screens/screens.h"
#include "tests/scenario.h"

// What the race saw when it was entered; these tests end there.
struct RaceStart {
    bool reached = false;
    bool pointerShown = true;
    std::vector<double> money;
};
inline RaceStart raceStart;

inline Entry recordRace(GameState& state) {
    raceStart.reached = true;
    raceStart.pointerShown = pointerShown();
    for (const Player& player : state.players) raceStart.money.push_back(player.money);
    throw headless::ScriptEnd{};
}

class BettingFixture : public ::testing::Test {
protected:
    void SetUp() override { raceStart = RaceStart{}; }
    // Puts the real race screen back for the next test.
    void TearDown() override { registerScreens(); }

    // A race's betting for `players` players, all five slots named and holding `money`; the
    // race only records that it was reached. `more` runs after that, before the first screen.
    static Scenario& betting(Scenario& game, int players, double money,
                             std::function<void(GameState&)> more = {}) {
        game.withPlayers(players, money).beforeFirstScreen([more = std::move(more)](GameState& state) {
            registerEntry(Entry::runRace, recordRace);
            if (more) more(state);
        });
        return game;
    }
    // The same for the given players alone (the other slots as start-up left them).
    static Scenario& betting(Scenario& game, std::vector<Player> players) {
        game.withPlayers(std::move(players)).beforeFirstScreen([](GameState&) {
            registerEntry(Entry::runRace, recordRace);
        });
        return game;
    }

    Scenario game;
};
