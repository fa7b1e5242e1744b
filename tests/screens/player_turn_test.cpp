// Whose turn the screens tell the display: each player's own name prompt, betting turn and
// wager are that player's; every other screen is nobody's.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "tests/scenario.h"

namespace {

TEST(PlayerTurn, TheNamePromptsBetsAndWagersAreTheirPlayersAndTheRestNobodys) {
    const auto turnIs = [](int player, const char* where) {
        return [=] { EXPECT_EQ(headless::currentTurn(), player) << where; };
    };
    Scenario game;
    game.withFile("GLID.CFG", "3,50,10\r\n")
        .check(turnIs(0, "the main menu"))
        .key("N").check(turnIs(1, "player one's name"))
        .type("ANN").enter().check(turnIs(2, "player two's name"))
        .type("BOB").enter().check(turnIs(3, "player three's name"))
        .type("CY").enter().check(turnIs(0, "the standings"))
        .key("N").check(turnIs(1, "player one's betting turn"))
        .key("1").check(turnIs(1, "player one's wager"))
        .type("10").enter().check(turnIs(1, "player one's wager asked again"))
        .type("50").enter().check(turnIs(2, "player two's betting turn"))
        .key("2").type("50").enter().check(turnIs(3, "player three's betting turn"))
        .key("3").type("50").enter()
        .check(turnIs(0, "the finish of the race"))
        .enter().check(turnIs(0, "the standings after the race"))
        .key("Q").check(turnIs(0, "the quit dialog"));
    const ScenarioResult result = game.run();
    EXPECT_FALSE(result.ended);
}

}  // namespace
