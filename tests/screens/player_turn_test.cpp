// Whose turn the screens tell the display: each player's own name prompt, betting turn and
// wager are that player's; every other screen is nobody's.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "tests/scenario.h"

namespace {

// Follows three players through a whole game round and checks, at each stop, whose turn the
// headless display was last told about. Player numbers count from 1, and 0 stands for nobody. The
// second test looks further into the same turn record, at the names, the horse and its odds. Both
// put their checks between the input steps, so each check sees the screen that the input before it
// opened.
TEST(PlayerTurn, TheNamePromptsBetsAndWagersAreTheirPlayersAndTheRestNobodys) {
    // Builds a check step; the player and label are copied because the step runs after this call
    // has returned.
    const auto turnIs = [](int player, const char* where) {
        return [=] { EXPECT_EQ(headless::currentTurn(), player) << where; };
    };
    // The wager of 10 is not accepted and is asked again, so the turn must stay with player one
    // until 50 is entered.
    Scenario game;
    game.withFile("GLID.CFG", "3,50,10\r\n")
        .check(turnIs(0, "the main menu"))
        .key("N")
        .check(turnIs(1, "player one's name"))
        .type("ANN")
        .enter()
        .check(turnIs(2, "player two's name"))
        .type("BOB")
        .enter()
        .check(turnIs(3, "player three's name"))
        .type("CY")
        .enter()
        .check(turnIs(0, "the standings"))
        .key("N")
        .check(turnIs(1, "player one's betting turn"))
        .key("1")
        .check(turnIs(1, "player one's wager"))
        .type("10")
        .enter()
        .check(turnIs(1, "player one's wager asked again"))
        .type("50")
        .enter()
        .check(turnIs(2, "player two's betting turn"))
        .key("2")
        .type("50")
        .enter()
        .check(turnIs(3, "player three's betting turn"))
        .key("3")
        .type("50")
        .enter()
        .check(turnIs(0, "the finish of the race"))
        .enter()
        .check(turnIs(0, "the standings after the race"))
        .key("Q")
        .check(turnIs(0, "the quit dialog"));
    const ScenarioResult result = game.run();
    EXPECT_FALSE(result.ended);
}

// The turn names the game's players as far as they are named, and on the stake the horse.
TEST(PlayerTurn, NamesThePlayersTypedSoFarAndTheHorseStakedOn) {
    // Slots of players who have not yet typed a name must be empty, and so must the fourth slot,
    // as only three take part.
    const auto names = [](const char* where, std::array<const char*, 3> expected) {
        return [=] {
            const platform::Turn& turn = headless::lastTurn();
            EXPECT_EQ(turn.players, 3) << where;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(turn.names[i], expected[i]) << where << ", slot " << i;
            EXPECT_EQ(turn.names[3], "") << where;
        };
    };
    // Number 0 with an empty name means that no horse is chosen; it must come back once the next
    // player's turn begins.
    const auto horse = [](const char* where, int number, const char* name) {
        return [=] {
            const platform::Turn& turn = headless::lastTurn();
            EXPECT_EQ(turn.horse, number) << where;
            EXPECT_EQ(turn.horseName, name) << where;
            // Odds are compared only when a horse is chosen, and must then lie from 8 to 11.
            if (number != 0) {
                EXPECT_GE(turn.odds, 8) << where;
                EXPECT_LE(turn.odds, 11) << where;
            }
        };
    };
    Scenario game;
    game.withFile("GLID.CFG", "3,50,10\r\n")
        .key("N")
        .check(names("player one's name", {"", "", ""}))
        .type("ann")
        .enter()
        .check(names("player two's name", {"ANN", "", ""}))
        .type("Bob")
        .enter()
        .type("cy")
        .enter()
        .check(names("the standings", {"ANN", "BOB", "CY"}))
        .key("N")
        .check(horse("player one's betting turn", 0, ""))
        .key("5")
        .check(horse("player one's wager", 5, "Santa's Little Helper"))
        .type("50")
        .enter()
        .check(horse("player two's betting turn", 0, ""))
        .check(names("player two's betting turn", {"ANN", "BOB", "CY"}));
    EXPECT_FALSE(game.run().ended);
}

}  // namespace
