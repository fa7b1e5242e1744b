// The wager: the question's columns, the bounds of a stake, fractional stakes, a reply that is
// not a number scrolling the board, and the hand-over to the next player or to the race.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/number_text.h"
#include "console/pointer.h"
#include "screens/screens.h"
#include "tests/scenario.h"
#include "tests/screens/betting_fixture.h"

namespace {

// After the race, straight back to a new race's betting: the stake's effect on the next
// question shows without the standings screen in between.
Entry nextRaceAtOnce(GameState&) { return Entry::startBetting; }

class Wager : public BettingFixture {
protected:
    Scenario& betting(int players, double money, std::function<void(GameState&)> more = {}) {
        return BettingFixture::betting(game, players, money, std::move(more));
    }
};

TEST_F(Wager, TheQuestionStandsInItsColumns) {
    betting(1, 1000).key("4").check([&] {
        EXPECT_EQ(game.text(24, 15, 9), "You have ");
        EXPECT_EQ(game.text(24, 24, 7), "$1000. ");
        EXPECT_EQ(game.text(24, 31, 27), "How much shall you wager? $");
        EXPECT_EQ(game.cursorRow(), 24);
        EXPECT_EQ(game.cursorColumn(), 58);
        for (int column = 15; column <= 57; ++column) EXPECT_EQ(game.attribute(24, column), 0x0F);
        EXPECT_EQ(game.state().players[0].betHorse, 4);
    });
    game.type("75").check([&] { EXPECT_EQ(game.text(24, 58, 2), "75"); });
    EXPECT_FALSE(game.runFrom(Entry::startBetting).ended);
}

// Bounds of a stake, both included; a refused reply asks the whole question again.
TEST_F(Wager, StakesFromFiftyToTheMoneyHeld) {
    struct Case {
        double money;
        std::string reply;
        bool accepted;
    };
    const Case cases[] = {
        {1000, "50", true}, {1000, "1000", true},  {1000, "49.99", false}, {1000, "1000.01", false},
        {1000, "", false},  {1000, "-100", false}, {1000, "5e1", true},    {50, "50", true},
        {50, "51", false},  {50, "49.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("$" + std::to_string(c.money) + " staking '" + c.reply + "'");
        raceStart = RaceStart{};
        Scenario one;
        BettingFixture::betting(one, {{"ANN", c.money, 0, 0}});
        one.key("2").type(c.reply).enter().check([&] {
            // Only a refused stake comes back here: the question again, the money untouched.
            EXPECT_FALSE(c.accepted);
            const std::string question = "You have $" + std::to_string(static_cast<int>(c.money)) +
                                         ". How much shall you wager? $";
            EXPECT_EQ(one.text(24, 15, static_cast<int>(question.size())), question);
            EXPECT_EQ(one.cursorRow(), 24);
            EXPECT_EQ(one.cursorColumn(), 15 + static_cast<int>(question.size()));
            EXPECT_EQ(one.state().players[0].money, c.money);
        });
        EXPECT_FALSE(one.runFrom(Entry::startBetting).ended);
        EXPECT_EQ(raceStart.reached, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(one.state().players[0].wager, std::stod(c.reply));
            EXPECT_EQ(raceStart.money[0], c.money - one.state().players[0].wager);
        }
    }
}

TEST_F(Wager, ARefusedStakeIsAskedUntilOneFits) {
    betting(1, 1000).key("2").type("20").enter().type("2000").enter().type("150").enter();
    EXPECT_FALSE(game.runFrom(Entry::startBetting).ended);
    ASSERT_TRUE(raceStart.reached);
    EXPECT_EQ(game.state().players[0].wager, 150);
    EXPECT_EQ(game.state().players[0].betHorse, 2);
    EXPECT_EQ(raceStart.money[0], 850);
}

// The question asked again shows only the new reply: no digit of the refused one is left.
TEST_F(Wager, ARefusedReplyLeavesNoCellsBehindTheNextOne) {
    betting(1, 1000)
        .key("2")
        .type("2000")
        .enter()
        .check([&] {
            EXPECT_EQ(game.text(24, 15, 43), "You have $1000. How much shall you wager? $");
            EXPECT_EQ(game.text(24, 58, 4), "    ");
            EXPECT_EQ(game.attribute(24, 58), 0x0F);
            EXPECT_EQ(game.cursorRow(), 24);
            EXPECT_EQ(game.cursorColumn(), 58);
        })
        .type("60")
        .check([&] { EXPECT_EQ(game.text(24, 58, 4), "60  "); })
        .enter();
    EXPECT_FALSE(game.runFrom(Entry::startBetting).ended);
    ASSERT_TRUE(raceStart.reached);
    EXPECT_EQ(game.state().players[0].wager, 60);
}

TEST_F(Wager, AFractionalStakeLeavesAFractionShownAtTheNextRace) {
    betting(1, 1000, [](GameState&) { registerEntry(Entry::runRace, nextRaceAtOnce); })
        .key("3")
        .type("62.5")
        .enter()
        .key("5")
        .check([&] {
            EXPECT_EQ(game.state().players[0].money, 937.5);
            EXPECT_EQ(game.text(24, 24, 8), "$937.5. ");
            EXPECT_EQ(game.text(24, 32, 27), "How much shall you wager? $");
            EXPECT_EQ(game.cursorColumn(), 59);
        });
    EXPECT_FALSE(game.runFrom(Entry::startBetting).ended);
}

// The stake leaves the money, the question and the turn line are wiped, and the next player's
// turn follows; after the last player the pointer is hidden and the race begins.
TEST_F(Wager, TurnsHandOverAndTheLastWagerStartsTheRace) {
    betting(2, 1000)
        .key("1")
        .type("100")
        .enter()
        .check([&] {
            EXPECT_EQ(game.state().players[0].money, 900);
            EXPECT_EQ(game.state().players[0].wager, 100);
            EXPECT_EQ(game.state().currentPlayer, 1);
            EXPECT_EQ(game.text(24, 15, 20), std::string(20, ' '));
            EXPECT_EQ(game.text(24, 35, 20), "BOB'S TURN          ");
            EXPECT_EQ(game.text(24, 55, 19), std::string(19, ' '));
            EXPECT_EQ(game.attribute(24, 73), 0x0F);
            EXPECT_FALSE(raceStart.reached);
            EXPECT_TRUE(headless::lastPointerShown());
        })
        .key("9")
        .type("1000")
        .enter();
    EXPECT_FALSE(game.runFrom(Entry::startBetting).ended);
    ASSERT_TRUE(raceStart.reached);
    EXPECT_FALSE(raceStart.pointerShown);
    EXPECT_EQ(raceStart.money[0], 900);
    EXPECT_EQ(raceStart.money[1], 0);
    EXPECT_EQ(game.state().players[1].betHorse, 9);
    // Slots that take no part are left as they were.
    EXPECT_EQ(raceStart.money[2], 1000);
    EXPECT_EQ(game.state().players[2].betHorse, 0);
}

TEST_F(Wager, OnePlayerRacesRightAfterTheWager) {
    betting(1, 1000).key("6").type("500").enter();
    EXPECT_FALSE(game.runFrom(Entry::startBetting).ended);
    ASSERT_TRUE(raceStart.reached);
    EXPECT_FALSE(raceStart.pointerShown);
    EXPECT_EQ(raceStart.money[0], 500);
    EXPECT_EQ(game.state().players[0].betHorse, 6);
}

// A reply that does not read as a number is the line input's own business ("Redo from start"
// and the prompt again on the rows below). The question stands on the board's bottom rows, so
// every line end of that exchange moves the whole board up with it; the next turn then writes
// its odds, turn line and cursor at their usual rows over the moved picture.
TEST_F(Wager, ABadReplyScrollsTheBoardWithTheQuestion) {
    struct Case {
        std::vector<std::string> badReplies;
    };
    const Case cases[] = {{{"50x"}}, {{"$50", "fifty"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.badReplies.size()) + " bad replies");
        Scenario one;
        one.withPlayers({{kPlayerNames[0], 1000, 0, 0}, {kPlayerNames[1], 1000, 0, 0}});
        std::vector<std::string> before;
        one.key("1").check([&] { before = one.screenLines(); });
        for (const std::string& reply : c.badReplies) one.type(reply).enter();
        one.type("100").enter().check([&] {
            // Where the first question stands now tells how far the screen went up.
            int questionRow = 0;
            for (int row = 1; row <= 24; ++row) {
                if (one.text(row, 15, 9) == "You have ") questionRow = row;
            }
            ASSERT_GT(questionRow, 0);
            const int shift = 24 - questionRow;
            // Each bad reply scrolls three rows: the line ends before and after "Redo from
            // start", and the one after the next reply.
            EXPECT_EQ(shift, 3 * static_cast<int>(c.badReplies.size()));
            EXPECT_EQ(one.text(questionRow + 2, 1, 15), "Redo from start");
            const std::vector<std::string> after = one.screenLines();
            // The picture, ANN's odds and ANN's cursor all went up together, as far as the
            // question did (compared where BOB's turn writes nothing: left of the cursor column
            // and between the two columns of odds).
            for (int row = shift + 1; row <= 22; ++row) {
                const std::string& was = before[row - 1];
                const std::string& is = after[row - shift - 1];
                EXPECT_EQ(is.substr(0, 15), was.substr(0, 15)) << row << " to " << row - shift;
                EXPECT_EQ(is.substr(29, 17), was.substr(29, 17)) << row << " to " << row - shift;
            }
            if (shift < 4) {
                EXPECT_EQ(one.character(4 - shift, 16), 0xEC);
            }
            // BOB's turn is written at the usual rows all the same.
            EXPECT_EQ(one.text(24, 35, 10), "BOB'S TURN");
            EXPECT_EQ(one.character(4, 16), 0xEC);
            for (int horse = 1; horse <= 5; ++horse) {
                const std::string odds = numberScreenForm(one.state().horses[horse - 1].odds);
                EXPECT_EQ(one.text(4 * horse + 1, 25, static_cast<int>(odds.size())), odds);
            }
            EXPECT_EQ(one.state().players[0].money, 900);
            EXPECT_EQ(one.state().currentPlayer, 1);
        });
        EXPECT_FALSE(one.runFrom(Entry::startBetting).ended);
    }
}

}  // namespace
