// A new game: the name prompts in the message box, the names as they are kept, the money of
// every slot, the empty first name, and the standings that follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/pointer.h"
#include "core/random_generator.h"
#include "tests/scenario.h"

namespace {

constexpr std::uint8_t kBoxAttribute = 0x0F;  // bright white on black
const std::string kPlayerOne = "Player one's name?   ";

TEST(NewGame, AsksTheFirstNameInTheBoxWithThePointerHidden) {
    Scenario game;
    game.key("N").check([&] {
        EXPECT_EQ(game.text(8, 14, 1), "\xC9");
        EXPECT_EQ(game.text(14, 68, 1), "\xBC");
        EXPECT_EQ(game.text(11, 17, 21), kPlayerOne);
        EXPECT_EQ(game.attribute(11, 17), kBoxAttribute);
        EXPECT_EQ(game.text(11, 38, 8), std::string(8, ' '));  // the rest of the 29 blanks
        EXPECT_EQ(game.cursorRow(), 11);
        EXPECT_EQ(game.cursorColumn(), 38);
        EXPECT_FALSE(pointerShown());
        EXPECT_EQ(game.state().returnScreen, ScreenId::Standings);
    });
    EXPECT_FALSE(game.run().ended);
}

TEST(NewGame, OnePlayerIsAskedOnceAndTheStandingsShowTheNameAndTheStartingMoney) {
    Scenario game;
    game.beforeFirstScreen([](GameState& state) {
        for (Player& player : state.players) player.money = 12;  // a game that went badly
        state.players[3].name = "abcdefghijklmnopq";             // a slot not asked
    });
    game.key("N").type("dusty").enter().check([&] {
        EXPECT_EQ(game.text(1, 25, 16), "Mud Glider Wins!");
        EXPECT_EQ(game.attribute(1, 25), 0x04);
        EXPECT_EQ(game.text(3, 44, 5), "DUSTY");
        EXPECT_EQ(game.text(13, 39, 5), "DUSTY");
        EXPECT_EQ(game.attribute(13, 39), kBoxAttribute);
        EXPECT_EQ(game.text(3, 59, 1), "-");
        EXPECT_EQ(game.text(3, 62, 4), "$ 0 ");
        EXPECT_EQ(game.text(13, 58, 7), "$ 1000 ");
        EXPECT_NE(game.text(4, 44, 5), "DUSTY");  // a single player row
        for (const Player& player : game.state().players) EXPECT_EQ(player.money, 1000);
        EXPECT_EQ(game.state().players[3].name, "ABCDEFGHIJKLMN");
        EXPECT_EQ(game.state().menuCursorRow, 4);
        EXPECT_TRUE(pointerShown());
    });
    EXPECT_FALSE(game.run().ended);
}

TEST(NewGame, AnEmptyFirstNameGoesBackToTheMainMenuWithoutAskingTheOthers) {
    Scenario game;
    game.withFile("GLID.CFG", "3,50,10\r\n");
    game.key("N").enter().check([&] {
        EXPECT_EQ(game.state().returnScreen, ScreenId::MainMenu);
        EXPECT_EQ(game.text(2, 24, 3), "\xAE--");
        // The menu is drawn anew: no box, no prompt for the second player.
        EXPECT_NE(game.text(8, 14, 1), "\xC9");
        EXPECT_NE(game.text(11, 17, 21), "Player two's name?   ");
        EXPECT_TRUE(pointerShown());
        EXPECT_EQ(pointerVisibility(), 0);
    });
    EXPECT_FALSE(game.run().ended);
}

TEST(NewGame, EachTakingPlayerIsAskedInTurnAndLaterNamesMayBeEmpty) {
    Scenario game;
    game.withFile("GLID.CFG", "5,50,10\r\n");
    const char* prompts[] = {"Player two's name?   ", "Player three's name? ",
                             "Player four's name?  ", "Player five's name?  "};
    game.key("N")
        .type("dusty rose and others")
        .enter()
        .check([&] {
            // The first name is blanked with the prompt's columns, its tail beyond them too.
            EXPECT_EQ(game.text(11, 17, 29), std::string(prompts[0]) + std::string(8, ' '));
            EXPECT_EQ(game.text(11, 46, 14), std::string(14, ' '));
        })
        .enter()
        .check([&] { EXPECT_EQ(game.text(11, 17, 21), prompts[1]); })
        .type("\x82t\x82")
        .enter()
        .check([&] { EXPECT_EQ(game.text(11, 17, 21), prompts[2]); })
        .type("  Red  ")
        .enter()
        .check([&] { EXPECT_EQ(game.text(11, 17, 21), prompts[3]); })
        .type("ZZ")
        .enter()
        .check([&] {
            const auto& players = game.state().players;
            EXPECT_EQ(players[0].name, "DUSTY ROSE AND");  // the first 14 characters
            EXPECT_EQ(players[1].name, "");
            EXPECT_EQ(players[2].name, "\x82T\x82");  // é stays as it is
            EXPECT_EQ(players[3].name, "RED");
            EXPECT_EQ(players[4].name, "ZZ");
            EXPECT_EQ(game.text(4, 44, 14), std::string(14, ' '));  // the empty name's cells
            EXPECT_EQ(game.text(7, 44, 2), "ZZ");
            EXPECT_EQ(game.text(17, 58, 7), "$ 1000 ");
        });
    EXPECT_FALSE(game.run().ended);
}

TEST(NewGame, ReseedsTheGeneratorFromTheTimeOfDay) {
    Scenario game;
    game.at(45678.25);
    game.key("N").type("A").enter().check([&] {
        RandomGenerator expected;
        reseedRandom(expected, 45678.25);
        EXPECT_EQ(game.state().random.seed, expected.seed);
    });
    EXPECT_FALSE(game.run().ended);
}

// A long name typed at one prompt leaves nothing after the next prompt's typing, even where
// it ran past the prompt's cleared columns or onto the next row.
TEST(NewGame, ALongNameIsBlankedBeforeTheNextPrompt) {
    const std::string longNames[] = {"Gwendolyn Smithsonian-Jones", std::string(50, 'w')};
    for (const std::string& first : longNames) {
        SCOPED_TRACE(first);
        Scenario game;
        game.withFile("GLID.CFG", "2,50,10\r\n");
        std::vector<std::string> before;
        game.key("N")
            .check([&] { before = game.screenLines(); })
            .type(first)
            .enter()
            .type("Bo")
            .check([&] {
                EXPECT_EQ(game.text(11, 17, 21), "Player two's name?   ");
                EXPECT_EQ(game.text(11, 38, 2), "Bo");
                // Every other cell the first name took is blank; the box and the picture
                // beyond it are as they were wherever the name did not reach.
                const int nameEnd = 38 + static_cast<int>(first.size());  // one past it
                for (int cell = 40; cell < 38 + 43 + 80; ++cell) {
                    const int row = cell <= 80 ? 11 : 12;
                    const int column = cell <= 80 ? cell : cell - 80;
                    const char shown = static_cast<char>(game.character(row, column));
                    const char expected = cell < nameEnd ? ' ' : before[row - 1][column - 1];
                    EXPECT_EQ(shown, expected) << "row " << row << " column " << column;
                }
                EXPECT_EQ(game.cursorRow(), 11);
                EXPECT_EQ(game.cursorColumn(), 40);
            })
            .enter();
        EXPECT_FALSE(game.run().ended);
        EXPECT_EQ(game.state().players[1].name, "BO");
    }
}

TEST(NewGame, ANameWithACommaIsAskedAgainBelowTheBox) {
    Scenario game;
    game.key("N")
        .type("Rose, Dusty")
        .enter()
        .check([&] {
            // Row 12 is left as the box drew it; the message stands on row 13 and the prompt
            // again on row 14, over the box's bottom frame, in the box's colours.
            EXPECT_EQ(game.text(11, 17, 32), kPlayerOne + "Rose, Dusty");
            EXPECT_EQ(game.text(12, 14, 55), "\xBA" + std::string(53, ' ') + "\xBA");
            EXPECT_EQ(game.text(13, 1, 16), "Redo from start ");
            EXPECT_EQ(game.attribute(13, 1), kBoxAttribute);
            EXPECT_EQ(game.text(14, 1, 21), kPlayerOne);
            EXPECT_EQ(game.attribute(14, 1), kBoxAttribute);
            EXPECT_EQ(game.text(14, 22, 47), std::string(46, '\xCD') + "\xBC");  // the frame goes on
            EXPECT_EQ(game.cursorRow(), 14);
            EXPECT_EQ(game.cursorColumn(), 22);
        })
        .type("\"Rose, Dusty\"")
        .enter()
        .check([&] {
            EXPECT_EQ(game.state().players[0].name, "ROSE, DUSTY");
            EXPECT_EQ(game.text(13, 39, 11), "ROSE, DUSTY");
        });
    EXPECT_FALSE(game.run().ended);
}

TEST(NewGame, ASecondNewGameGivesEverySlotItsStartingMoneyAgain) {
    Scenario game;
    game.key("N")
        .type("A")
        .enter()
        .check([&] {
            for (Player& player : game.state().players) player.money = 60;  // as after some races
        })
        .key("M")
        .key("N")
        .type("B")
        .enter()
        .check([&] {
            for (const Player& player : game.state().players) EXPECT_EQ(player.money, 1000);
            EXPECT_EQ(game.text(13, 58, 7), "$ 1000 ");
            EXPECT_EQ(game.state().players[0].name, "B");
        });
    EXPECT_FALSE(game.run().ended);
}

}  // namespace
