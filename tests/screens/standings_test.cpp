// The standings screen and its menu: the winner, the bets settled once, the money, the player
// who went broke, and the menu's keys, arrows, clicks and transfers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/pointer.h"
#include "tests/scenario.h"

namespace {

// Screen attribute bytes: the low four bits are the text color, the next three the background and
// the top bit makes the cell blink, so 0x8A is blink plus color 10 on background 0.
constexpr std::uint8_t kTextAttribute = 0x0F;   // bright white on black
constexpr std::uint8_t kArrowAttribute = 0x8A;  // bright green blinking on black
constexpr std::uint8_t kValueAttribute = 0x47;  // white on red
// The arrow's head is the single byte 0xAE of the DOS character set. The hex escape stops at the
// first dash because a dash is no hex digit; a letter from A to F or a digit there would be
// swallowed into it.
const std::string kArrow = "\xAE--";
// Begins with a space because it is joined directly to the player's name.
const std::string kBrokeTail = " HAS LOST ALL HIS/HER MONEY.";

// The last race: which horse won at what odds, and each taking player's bet and money.
struct Race {
    // Counts from 0, while the horse number in a player's bet counts from 1: index 2 is won by a
    // bet on horse 3.
    int winnerIndex = 0;
    double odds = 0;
    // Each entry gives name, money, horse number and stake. The money is what is left after the
    // stake was taken, so a loser's figure stays as it is and a winner's grows by stake times
    // odds.
    std::vector<Player> players;
};

// Puts the finished race straight into the game state instead of playing one, and returns the
// scenario so that a script can be chained on. The race is captured by value because the lambda is
// stored and callers often pass a temporary, which is gone by the time it is called. The winner's
// index is used unchecked to pick a horse, so it must be a valid one.
Scenario& afterRace(Scenario& game, const Race& race) {
    return game.withPlayers(race.players).beforeFirstScreen([race](GameState& state) {
        state.returnScreen = ScreenId::Standings;
        state.winnerIndex = static_cast<std::int16_t>(race.winnerIndex);
        state.horses[race.winnerIndex].odds = race.odds;
    });
}

// DUSTY bet on the winning horse 3 and goes from 900 to 900 + 100 * 9 = 1800; RED lost and stays
// at 950. Both keep more than the smallest wager, so the menu is reached. Later tests use 1800 as
// proof that the bet was paid exactly once.
const Race kTwoSafePlayers = {2, 9, {{"DUSTY", 900, 3, 100}, {"RED", 950, 5, 50}}};

// Goes through the seven menu rows, 4 to 16 in steps of 2, and wants the arrow on one and blanks
// on the others, so an arrow left behind by a cursor move fails too. The stored cursor row must
// agree with the drawn one. Call it from inside a check, when the menu is on the screen.
void expectArrowOn(Scenario& game, int row) {
    for (int r = 4; r <= 16; r += 2) {
        if (r == row) {
            EXPECT_EQ(game.text(r, 24, 3), kArrow) << "row " << r;
            EXPECT_EQ(game.attribute(r, 24), kArrowAttribute);
        } else {
            // Only the characters are compared here, as the color of an erased arrow is tested
            // separately in the cursor test.
            EXPECT_EQ(game.text(r, 24, 3), "   ") << "row " << r;
        }
    }
    EXPECT_EQ(game.state().menuCursorRow, row);
}

// Checks run while the game does, inside runFrom, so whatever they capture by reference must live
// until that call returns. Each case gets a fresh scenario, which keeps one case's money and
// settings out of the next.
TEST(Standings, NameTheWinnerAndSettleEachBetOnce) {
    struct Case {
        const char* label;
        Race race;
        const char* winnerLine;
        std::uint8_t winnerAttribute;
        // One entry per player, in slot order: the win or loss sign, the amount won or lost, and
        // the money after settling. The figures end in a space so that a longer number with the
        // same first digits does not match.
        std::vector<std::string> marks, amounts, money;
    };
    // The amount shown is stake times odds for a winner and the bare stake for a loser. In the
    // fraction case 50.5 * 11 = 555.5, and 100 + 555.5 = 655.5. In the third case the winning
    // number is 3: rounding would turn both 3.4 and 2.6 into it, and cutting off the fraction
    // would turn 3.4 into it.
    const Case cases[] = {
        {"a winner at odds 9 and a loser", kTwoSafePlayers, "Zeus Wins!", 0x02, {"+", "-"}, {"$ 900 ", "$ 50 "}, {"$ 1800 ", "$ 950 "}},
        {"a fraction", {8, 11, {{"A", 100, 9, 50.5}}}, "Marigold Dancer Wins!", 0x0F, {"+"}, {"$ 555.5 "}, {"$ 655.5 "}},
        // Only the winner's exact number wins: nothing rounds a horse number onto it.
        {"numbers near the winner's",
         {2, 9, {{"A", 500, 3.4, 100}, {"B", 500, 2.6, 100}}},
         "Zeus Wins!",
         0x02,
         {"-", "-"},
         {"$ 100 ", "$ 100 "},
         {"$ 500 ", "$ 500 "}},
        // A race broken off with Esc: horse 1 counts as the winner and every stake is lost.
        {"after Esc",
         {0, 10, {{"A", 500, 1, 0}, {"B", 500, 4, 0}, {"C", 500, 1, 0}}},
         "Mud Glider Wins!",
         0x04,
         {"+", "-", "+"},
         {"$ 0 ", "$ 0 ", "$ 0 "},
         {"$ 500 ", "$ 500 ", "$ 500 "}},
    };
    for (const Case& c : cases) {
        Scenario game;
        afterRace(game, c.race);
        game.check([&] {
            EXPECT_EQ(game.text(1, 25, std::string(c.winnerLine).size()), c.winnerLine) << c.label;
            EXPECT_EQ(game.attribute(1, 25), c.winnerAttribute) << c.label;
            // 50 is the odds accuracy a scenario has when the test supplies no settings file.
            EXPECT_EQ(game.text(6, 13, 4), " 50 ") << c.label;
            EXPECT_EQ(game.attribute(8, 14), kValueAttribute) << c.label;
            // A player's slot picks the row in both tables: results start at row 3 and money at
            // row 13, so slot 1 is on rows 4 and 14.
            for (std::size_t slot = 0; slot < c.marks.size(); ++slot) {
                const int k = static_cast<int>(slot);
                const std::string& name = c.race.players[slot].name;
                EXPECT_EQ(game.text(3 + k, 44, name.size()), name) << c.label;
                EXPECT_EQ(game.text(13 + k, 39, name.size()), name) << c.label;
                EXPECT_EQ(game.text(3 + k, 59, 1), c.marks[slot]) << c.label;
                EXPECT_EQ(game.text(3 + k, 62, c.amounts[slot].size()), c.amounts[slot]) << c.label;
                EXPECT_EQ(game.text(13 + k, 58, c.money[slot].size()), c.money[slot]) << c.label;
                EXPECT_EQ(game.attribute(3 + k, 59), kTextAttribute) << c.label;
                EXPECT_EQ(game.attribute(13 + k, 58), kTextAttribute) << c.label;
            }
            expectArrowOn(game, 4);
            EXPECT_TRUE(pointerShown()) << c.label;
            EXPECT_EQ(pointerVisibility(), 0) << c.label;
        });
        EXPECT_FALSE(game.runFrom(Entry::showStandings).ended) << c.label;
    }
}

// A fortune past a double's range (a crafted save, then a win) stays a figure the saved game
// reads back, and its money and the amount won stay inside the frame.
TEST(Standings, MoneyBeyondRangeStaysFiniteReadsBackAndFitsTheFrame) {
    Scenario game;
    // The winnings alone would be 1e308 * 9, far above the largest double of about 1.8e308, so
    // plain arithmetic would give infinity.
    afterRace(game, {2, 9, {{"RICH", 1e308, 3, 1e308}}});
    // The standings' artwork as its image holds it, row by row.
    std::vector<std::string> art(25, std::string(80, ' '));
    const std::string image = game.fileBytes("GLID1.SCN");
    // Cells are stored as pairs of character and attribute after seven leading bytes, so only
    // every second byte is taken: row 2, column 1 is cell 80, at offset 167. The size test keeps a
    // short image from being read past its end; cells it lacks stay blank.
    for (int cell = 0; cell < 25 * 80 && 7 + 2 * cell < static_cast<int>(image.size()); ++cell) {
        art[cell / 80][cell % 80] = image[7 + 2 * cell];
    }
    // Declared outside the checks because the first one stores the settled figure and the last one
    // compares the loaded game with it.
    double money = 0;
    game.check([&] {
            money = game.state().players[0].money;
            EXPECT_TRUE(std::isfinite(money)) << money;
            EXPECT_GT(money, 1e308);
            const std::vector<std::string> shown = game.screenLines();
            // Screen rows count from 1 and the vectors from 0, hence the minus 1. Only column 80
            // is compared with the artwork, since a figure that is too long would overwrite the
            // frame there.
            for (int row : {3, 13}) {
                const std::string line = shown[row - 1];
                EXPECT_EQ(line.substr(79), art[row - 1].substr(79))
                    << "the frame on row " << row << ": " << line;
                EXPECT_EQ(line.find("Inf"), std::string::npos) << line;
            }
            // Index 13 is row 14. With a single player nothing is drawn there, so any difference
            // from the artwork means that the money ran over the end of its row.
            EXPECT_EQ(shown[13], art[13]) << "the row below the money";
            EXPECT_EQ(game.text(13, 58, 3), "$ 1");
            EXPECT_EQ(game.text(3, 62, 3), "$ 1");
        })
        .key("V")
        .type("RICH")
        .enter()
        .check([&] { EXPECT_EQ(game.text(11, 30, 10), "FILE SAVED"); })
        .key("M")
        .check([] {})
        .key("L")
        .type("RICH")
        .enter()
        .check([&] {
            // Compared exactly, with no tolerance: the figure written to the save must read back
            // as the very same double.
            EXPECT_EQ(game.state().players[0].money, money);
            EXPECT_EQ(game.text(4, 24, 3), kArrow) << "the game goes on";
        });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
}

// The bet on horse 2 loses to horse 1, and the stake is already gone from the 50 left. The limit
// is therefore strict: 50 can still pay for one more bet, and only less than that puts a player
// out.
TEST(Standings, APlayerWithExactlyTheSmallestWagerStaysIn) {
    Scenario game;
    afterRace(game, {0, 8, {{"A", 50, 2, 50}}});
    game.check([&] {
        EXPECT_EQ(game.text(13, 58, 5), "$ 50 ");
        EXPECT_NE(game.text(11, 17, 13), "IT LOOKS LIKE");
        expectArrowOn(game, 4);
    });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
}

TEST(Standings, APlayerBelowTheSmallestWagerIsPutOutAndTheGameEnds) {
    struct Case {
        const char* label;
        Race race;
        // Slot of the player whose name the message shows, counted from 0; it is also the last
        // slot whose money is drawn.
        int namedSlot;
    };
    // The bets lose in all three cases, as horse 1 wins and nobody backed it, so the money given
    // is also the money tested against the smallest wager. In the last case RICH stays in, and
    // FIRST in slot 1 ends the game before SECOND is looked at.
    const Case cases[] = {
        {"$49.50", {0, 8, {{"DUSTY", 49.5, 2, 50}}}, 0},
        {"staked everything and lost", {0, 8, {{"A", 1000, 2, 50}, {"ALLIN", 0, 3, 1000}}}, 1},
        // Only the lower of two broke slots is named; the later slot's money is never drawn.
        {"two broke players", {0, 8, {{"RICH", 5000, 2, 50}, {"FIRST", 10, 2, 50}, {"SECOND", 20, 2, 50}}}, 1},
    };
    for (const Case& c : cases) {
        Scenario game;
        afterRace(game, c.race);
        const std::string& name = c.race.players[c.namedSlot].name;
        const int count = static_cast<int>(c.race.players.size());
        game.check([&] {
                // The upper left corner of the double-lined message box in the DOS character set.
                EXPECT_EQ(game.text(8, 14, 1), "\xC9") << c.label;
                EXPECT_EQ(game.text(11, 17, 13), "IT LOOKS LIKE") << c.label;
                EXPECT_EQ(game.text(11, 31, name.size() + kBrokeTail.size()), name + kBrokeTail) << c.label;
                EXPECT_EQ(game.attribute(11, 31), kTextAttribute) << c.label;
                // Has rows to look at only in the case with two broke players; in the others the
                // named player is the last one.
                for (int slot = c.namedSlot + 1; slot < count; ++slot) {
                    EXPECT_NE(game.text(13 + slot, 58, 1), "$") << c.label;
                }
                EXPECT_EQ(game.text(4, 24, 3), "   ") << c.label;  // the menu is never drawn
                EXPECT_FALSE(pointerShown()) << c.label;
            })
            // The right button does not end the wait; a key does.
            .click(20, 40, Button::Right)
            .check([&] { EXPECT_EQ(game.text(11, 17, 13), "IT LOOKS LIKE") << c.label; })
            .key("X")
            .check([&] {
                EXPECT_EQ(game.state().returnScreen, ScreenId::MainMenu) << c.label;
                EXPECT_EQ(game.text(2, 24, 3), kArrow) << c.label;
                EXPECT_TRUE(pointerShown()) << c.label;
            });
        EXPECT_FALSE(game.runFrom(Entry::showStandings).ended) << c.label;
    }
}

// The press that ends the wait of the broke message is used up there: held over the main menu's
// load line and then released, it must not open the load prompt.
TEST(Standings, TheClickOnTheBrokeMessageDoesNotActOnTheMainMenu) {
    Scenario game;
    afterRace(game, {0, 8, {{"DUSTY", 10, 2, 50}}})
        .check([&] { EXPECT_EQ(game.text(11, 17, 13), "IT LOOKS LIKE"); })
        .press(10, 5)
        .check([&] { EXPECT_EQ(game.text(2, 24, 3), kArrow); })
        .release()
        .check([&] {
            EXPECT_EQ(game.text(2, 24, 3), kArrow);
            EXPECT_NE(game.text(5, 25, 9), "FILE NAME");
        });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
}

TEST(Standings, TheBrokeMessageRunsPastTheBoxForLongNames) {
    struct Case {
        std::string name;
        // The name starts in column 31 and the tail is 28 characters long, so the final period
        // lands in column 31 + length + 28 - 1: 68 for ten letters and 72 for fourteen. Neither
        // the name nor the tail is cut to fit.
        int lastColumn;  // of the final "."
    };
    const Case cases[] = {{"ABCDEFGHIJ", 68}, {"ABCDEFGHIJKLMN", 72}};
    for (const Case& c : cases) {
        const std::string& name = c.name;
        const int lastColumn = c.lastColumn;
        Scenario game;
        afterRace(game, {0, 8, {{name, 0, 2, 50}}});
        game.check([&] {
                EXPECT_EQ(game.text(11, lastColumn - 5, 6), "MONEY.") << name;
                EXPECT_EQ(game.text(11, 31 + static_cast<int>(name.size()), 1), " ") << name;
            })
            .click(20, 40)  // a left click ends the wait
            .check([&] { EXPECT_EQ(game.state().returnScreen, ScreenId::MainMenu) << name; });
        EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
    }
}

TEST(StandingsMenu, TheCursorWrapsAndTheArrowsStepOnlyTheTwoSettingRows) {
    Scenario game;
    // Starts the odds accuracy at 100 and the pace exponent at 0, the two ends of their range, so
    // that a single step shows the wrap in each direction.
    game.withFile("GLID.CFG", "1,100,0\r\n");
    afterRace(game, kTwoSafePlayers);
    game.key(keys::kUp)
        .check([&] {
            expectArrowOn(game, 16);
            EXPECT_EQ(game.attribute(4, 24), 0x00);  // erased black on black
            // Column 26 is the arrow's last cell; together with column 24 it shows that the
            // erasing covers the full width.
            EXPECT_EQ(game.attribute(4, 26), 0x00);
        })
        .key(keys::kDown)
        .check([&] { expectArrowOn(game, 4); })
        .key(keys::kRight)
        .key(keys::kLeft)  // row 4: nothing
        .key(keys::kDown)
        .key(keys::kRight)  // row 6: 100 wraps to 0
        .check([&] {
            expectArrowOn(game, 6);
            EXPECT_EQ(game.state().options.oddsAccuracy, 0);
            // The blanks after the 0 matter: the shorter number has to wipe out the digits of the
            // 100 drawn there before.
            EXPECT_EQ(game.text(6, 13, 5), " 0   ");
        })
        .key(keys::kDown)
        .key(keys::kLeft)  // row 8: 0 wraps to 100
        .check([&] {
            EXPECT_EQ(game.state().options.paceExponent, 100);
            EXPECT_EQ(game.text(8, 13, 5), " 100 ");
        })
        .key(keys::kDown)
        .key(keys::kLeft)
        .key(keys::kRight)  // row 10: nothing
        .key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kDown)
        .check([&] { expectArrowOn(game, 16); })
        .key(keys::kDown)
        .check([&] {
            expectArrowOn(game, 4);
            EXPECT_EQ(game.state().options.oddsAccuracy, 0);
            EXPECT_EQ(game.state().options.paceExponent, 100);
            // Left and right were also pressed on rows 4 and 10, which must leave the other option
            // alone.
            EXPECT_EQ(game.state().options.playerCount, 2);  // not a setting of this menu
        });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
}

// Without a settings file the values start at 50 and 10 and move in steps of 5. A row reacts to
// the pointer in columns 3 to 22: the clicks at 3 and 22 count, those at 2 and 23 do not.
TEST(StandingsMenu, KeysOnlyRaiseAndTheRightButtonLowersOnlyOnRows6And8) {
    struct Case {
        const char* label;
        std::function<void(Scenario&)> script;
        int oddsAccuracy, paceExponent;
    };
    const Case cases[] = {
        {"A and S", [](Scenario& g) { g.key("A").key("S"); }, 55, 15},
        {"a and s", [](Scenario& g) { g.key("a").key("s"); }, 55, 15},
        {"left clicks on rows 6 and 8", [](Scenario& g) { g.click(6, 3).click(8, 22); }, 55, 15},
        {"right clicks on rows 6 and 8",
         [](Scenario& g) { g.click(6, 3, Button::Right).click(8, 22, Button::Right); }, 45, 5},
        {"right clicks elsewhere",
         [](Scenario& g) {
             // Rows 4 and 10 are live for the left button, so these show that the right one does
             // not start a race or leave the game. The others miss by a column on either side, or
             // fall between two menu rows.
             g.click(4, 5, Button::Right)
                 .click(10, 5, Button::Right)
                 .click(6, 23, Button::Right)
                 .click(6, 2, Button::Right)
                 .click(7, 5, Button::Right);
         },
         50, 10},
        {"left clicks outside the columns",
         [](Scenario& g) { g.click(6, 2).click(6, 23).click(7, 10); }, 50, 10},
        {"a held button acts once",
         [](Scenario& g) { g.press(6, 5).moveTo(6, 8).hold(3).moveTo(6, 9).release(); }, 55, 10},
        {"pressed again acts again",
         [](Scenario& g) { g.press(8, 5).hold(2).release().press(8, 5).release(); }, 50, 20},
        {"held right button acts once",
         [](Scenario& g) {
             // Moving while the button is down must not count as another press: 10 drops to 5 once
             // and not further.
             g.press(8, 5, Button::Right).hold(3).moveTo(8, 6).release(Button::Right);
         },
         50, 5},
        {"Enter on row 6 with the pointer on row 8",
         [](Scenario& g) { g.moveTo(8, 5).key(keys::kDown).enter(); }, 55, 10},
    };
    for (const Case& c : cases) {
        Scenario game;
        afterRace(game, kTwoSafePlayers);
        c.script(game);
        game.check([&] {
            EXPECT_EQ(game.state().options.oddsAccuracy, c.oddsAccuracy) << c.label;
            EXPECT_EQ(game.state().options.paceExponent, c.paceExponent) << c.label;
            // Still paid once, however often the menu has gone round for the script's keys and
            // clicks.
            EXPECT_EQ(game.state().players[0].money, 1800) << c.label;
            EXPECT_NE(game.text(11, 30, 9), "FILE NAME") << c.label;  // no save was asked for
        });
        EXPECT_FALSE(game.runFrom(Entry::showStandings).ended) << c.label;
    }
}

TEST(StandingsMenu, TheMainMenuItemLeavesTheGameAndItsClickDoesNotActThere) {
    struct Case {
        const char* label;
        std::function<void(Scenario&)> script;
    };
    // The cursor starts on row 4, so three steps down pass 6 and 8 and reach 10.
    const Case cases[] = {
        {"M", [](Scenario& g) { g.key("M"); }},
        {"m", [](Scenario& g) { g.key("m"); }},
        {"Enter on row 10",
         [](Scenario& g) { g.key(keys::kDown).key(keys::kDown).key(keys::kDown).enter(); }},
        // Row 10 is the main menu's load line: the held click must not open the load prompt.
        {"a held click on row 10", [](Scenario& g) { g.press(10, 5).hold(3).release(); }},
    };
    for (const Case& c : cases) {
        Scenario game;
        afterRace(game, kTwoSafePlayers);
        c.script(game);
        game.check([&] {
            EXPECT_EQ(game.state().returnScreen, ScreenId::MainMenu) << c.label;
            EXPECT_EQ(game.text(2, 24, 3), kArrow) << c.label;
            // The main menu's load prompt would write its label here; the save prompt of the
            // standings uses row 11 instead.
            EXPECT_NE(game.text(5, 25, 9), "FILE NAME") << c.label;
            EXPECT_TRUE(pointerShown()) << c.label;
            EXPECT_EQ(pointerVisibility(), 0) << c.label;
        });
        EXPECT_FALSE(game.runFrom(Entry::showStandings).ended) << c.label;
    }
}

TEST(StandingsMenu, TheQuitItemOpensTheDialogThatComesBackHere) {
    struct Case {
        const char* label;
        std::function<void(Scenario&)> script;
    };
    // One step up from row 4 wraps to row 16, the quit item.
    const Case cases[] = {
        {"Q", [](Scenario& g) { g.key("Q"); }},
        {"q", [](Scenario& g) { g.key("q"); }},
        {"Enter on row 16", [](Scenario& g) { g.key(keys::kUp).enter(); }},
        {"Space on row 16", [](Scenario& g) { g.key(keys::kUp).key(keys::kSpace); }},
        {"click on row 16", [](Scenario& g) { g.click(16, 3); }},
    };
    for (const Case& c : cases) {
        Scenario game;
        afterRace(game, kTwoSafePlayers);
        c.script(game);
        game.check([&] {
                EXPECT_EQ(game.text(9, 34, 3), "<--") << c.label;
                // The dialog keeps its own cursor in the same state field as the menu, so the
                // standings must set it back to row 4 on return, which the next check tests.
                EXPECT_EQ(game.state().menuCursorRow, 9) << c.label;
                EXPECT_EQ(game.state().returnScreen, ScreenId::Standings) << c.label;
            })
            .key("N")
            .check([&] {
                expectArrowOn(game, 4);
                EXPECT_EQ(game.text(3, 62, 6), "$ 900 ") << c.label;
                // Coming back draws the standings again but must not settle again: a second
                // payment would make it 2700. The amount won is still shown from the same bet.
                EXPECT_EQ(game.state().players[0].money, 1800) << c.label;
            });
        EXPECT_FALSE(game.runFrom(Entry::showStandings).ended) << c.label;
    }
}

// Leaving for the next race must not pay the old bet a second time, and the winner's line must be
// gone from the screen.
TEST(StandingsMenu, TheNextRaceItemStartsTheBetting) {
    struct Case {
        const char* label;
        std::function<void(Scenario&)> script;
    };
    const Case cases[] = {
        {"N", [](Scenario& g) { g.key("N"); }},
        {"n", [](Scenario& g) { g.key("n"); }},
        {"Space on row 4", [](Scenario& g) { g.key(keys::kSpace); }},
        {"Enter on row 4 after a round of the cursor",
         [](Scenario& g) { g.key(keys::kUp).key(keys::kDown).enter(); }},
        {"click on row 4", [](Scenario& g) { g.click(4, 12); }},
    };
    for (const Case& c : cases) {
        Scenario game;
        afterRace(game, kTwoSafePlayers);
        c.script(game);
        game.check([&] {
            // The odds of the next race have been rolled.
            for (const Horse& horse : game.state().horses) {
                EXPECT_GE(horse.odds, 8) << c.label;
                EXPECT_LE(horse.odds, 11) << c.label;
            }
            EXPECT_NE(game.text(1, 25, 10), "Zeus Wins!") << c.label;
            EXPECT_EQ(game.state().players[0].money, 1800) << c.label;
        });
        EXPECT_FALSE(game.runFrom(Entry::showStandings).ended) << c.label;
    }
}

}  // namespace

namespace {

// Several rounds through every screen that shows or hides the pointer: the driver's counter is
// 0 wherever the players choose with the pointer and -1 where they type a name or watch a race,
// and it never drifts however often the rounds go by.
TEST(PointerVisibility, NeverDriftsOverRoundsOfEveryScreen) {
    Scenario game;
    // Set by the very last check. The result of the run alone would not show that the long script
    // was worked through to its end.
    bool reachedTheEnd = false;
    // Makes a check labeled with the place in the script. The label is captured by value because
    // the parameter is gone when the returned lambda runs; the string literals it points to live
    // on.
    auto shown = [](const char* where) {
        return [where] {
            EXPECT_EQ(pointerVisibility(), 0) << where;
            EXPECT_TRUE(pointerShown()) << where;
        };
    };
    auto hidden = [](const char* where) {
        return [where] {
            // The counter is compared exactly, not just the visible state: a hide too many would
            // give -2, which looks the same on the screen but would need two shows to undo.
            EXPECT_EQ(pointerVisibility(), -1) << where;
            EXPECT_FALSE(pointerShown()) << where;
        };
    };
    // Also looks for the arrow on row 4, so that a script that has gone astray onto another screen
    // with a visible pointer does not pass. The pointer check is captured by value, while the game
    // must outlive the run.
    auto onStandings = [&](const char* where) {
        return [&game, where, shown] {
            EXPECT_EQ(game.text(4, 24, 3), kArrow) << where;
            shown(where)();
        };
    };
    game.check(shown("main menu at start"))
        .key("N")
        .check(hidden("first name"))
        .type("ANN")
        .enter()
        .check(onStandings("standings of a new game"))
        .key("V")
        .check(shown("save prompt"))
        .type("KEEP")
        .enter()
        .check(shown("after the save"));
    // Two races, one started by a click on its row and one by its key, both run to the finish.
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            game.click(4, 5);
        } else {
            game.key("N");
        }
        game.check(shown("betting board"))
            .key("3")
            .check(shown("wager prompt"))
            .type("50")
            .enter()
            .check(hidden("finish of the race"))
            .key("X")
            .check(onStandings("standings after a race"));
    }
    // Goes in and out of each dialog and prompt by different ways, by key, by cursor and by click,
    // since each way out has to restore the counter. A click at row 10, column 5 means load on the
    // main menu but leave on the standings, so the order of these steps matters.
    game.key("Q")
        .check(shown("quit dialog from the standings"))
        .key("N")
        .check(onStandings("standings after N"))
        .key("Q")
        .check([] {})
        .click(12, 20)
        .check(onStandings("standings after a click to stay"))
        .key("M")
        .check(shown("main menu from the standings"))
        .key("q")
        .check(shown("quit dialog from the main menu"))
        .key(keys::kDown)
        .enter()
        .check(shown("main menu after staying"))
        .click(14, 5)
        .check([] {})
        .click(11, 9)
        .check(shown("main menu after a click to stay"))
        .key("L")
        .check(shown("load prompt"))
        .type("NOPE")
        .enter()
        .check(shown("after a failed load"))
        .click(10, 5)
        .type("KEEP")
        .enter()
        .check(onStandings("standings of a loaded game"))
        .click(10, 5)
        .check(shown("main menu by a click"))
        .key("N")
        .enter()
        .check(shown("main menu after an empty first name"))
        .key("L")
        .type("KEEP")
        .enter()
        .check(onStandings("standings loaded again"))
        // A race broken off with Esc leaves the player below the smallest wager.
        .check([&] { game.state().players[0].money = 60; })
        .key("N")
        .key("1")
        .type("50")
        .enter()
        .key(keys::kEscape)
        .check([&] {
            EXPECT_EQ(game.text(11, 17, 13), "IT LOOKS LIKE");
            // The helper only builds the check, so the second pair of parentheses is what runs it.
            hidden("broke message")();
        })
        .key("X")
        .check(shown("main menu after the broke message"))
        .key("N")
        .type("BOB")
        .enter()
        .check(onStandings("standings of the last new game"))
        .check([&] { reachedTheEnd = true; });
    // Starts the program from its beginning, at the main menu, and not at the standings as the
    // other tests do.
    EXPECT_FALSE(game.run().ended);
    EXPECT_TRUE(reachedTheEnd);
}

}  // namespace
