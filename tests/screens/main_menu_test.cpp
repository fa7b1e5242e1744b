// The main menu: its drawing, the cursor, the three settings by keys, arrows and clicks, held
// buttons, and the transfers to a new game, a load and the quit dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/pointer.h"
#include "tests/scenario.h"

namespace {

// Plays scripted keys, clicks and held buttons through the main menu and compares screen cells,
// colours and game state with what the steps should leave behind. A Scenario is given its files
// and steps first and run() comes last; a false ended in its result means the program did not end
// by itself. keysOf and clickAt wrap input as a Script so that tables of cases can hold it, and
// expectArrowOn checks the cursor after a step. The last test withholds one image file at a time
// and expects the program to end.
constexpr std::uint8_t kArrowAttribute = 0x8A;   // bright green blinking on black
// Foreground and background are both black, so a character left in an erased cell would not be
// visible; the cursor test therefore compares the characters as well as this attribute.
constexpr std::uint8_t kErasedAttribute = 0x00;  // black on black
constexpr std::uint8_t kValueAttribute = 0x47;   // white on red
// The hex escape ends at the first dash because a dash is no hex digit; a letter from A to F in
// its place would be read as part of the character code. The quit dialog's arrow is a different
// text, <--.
const std::string kArrow = "\xAE--";

using Script = std::function<void(Scenario&)>;

// The keys are copied into the returned function, since a table keeps it and calls it after the
// argument is gone. An empty list gives a script that presses nothing.
Script keysOf(std::vector<std::string> keyTexts) {
    return [keyTexts](Scenario& game) {
        for (const std::string& k : keyTexts) game.key(k);
    };
}

// Row, column and button are captured by value, because the click is made after this function has
// returned.
Script clickAt(int row, int column, Button button = Button::Left) {
    return [=](Scenario& game) { game.click(row, column, button); };
}

// Goes over the seven menu lines, even rows 2 to 14, so an arrow left behind on an old row fails
// as well as one missing from the new row. Use it inside a check step, where screen and state
// belong to that moment.
void expectArrowOn(Scenario& game, int row) {
    for (int r = 2; r <= 14; r += 2) {
        if (r == row) {
            EXPECT_EQ(game.text(r, 24, 3), kArrow) << "row " << r;
            EXPECT_EQ(game.attribute(r, 24), kArrowAttribute);
            EXPECT_EQ(game.attribute(r, 26), kArrowAttribute);
        } else {
            EXPECT_NE(game.text(r, 24, 3), kArrow) << "row " << r;
        }
    }
    // The stored row is compared apart from the drawing, so an arrow in the right place with a
    // wrong row behind it still fails.
    EXPECT_EQ(game.state().menuCursorRow, row);
}

TEST(MainMenu, DrawsTheSettingsAndTheArrowShowsThePointerAndClearsTheWagers) {
    Scenario game;
    // The order is player count, odds accuracy, pace exponent; the menu shows them on rows 4, 6
    // and 8.
    game.withFile("GLID.CFG", "3,47,13\r\n");
    // Return screen and wagers start with values the menu has to replace, so the checks below
    // cannot pass on defaults.
    game.beforeFirstScreen([](GameState& state) {
        state.returnScreen = ScreenId::Standings;
        for (Player& player : state.players) player.wager = 75;
    });
    game.check([&] {
        EXPECT_EQ(game.state().returnScreen, ScreenId::MainMenu);
        expectArrowOn(game, 2);
        EXPECT_EQ(game.text(4, 13, 3), " 3 ");
        EXPECT_EQ(game.text(6, 13, 4), " 47 ");
        EXPECT_EQ(game.text(8, 13, 4), " 13 ");
        // The blanks around the digit belong to the field: the 3 stands in column 14, and columns
        // 13 and 15 must carry the same colours.
        for (int column = 13; column <= 15; ++column) {
            EXPECT_EQ(game.attribute(4, column), kValueAttribute);
        }
        EXPECT_TRUE(pointerShown());
        for (const Player& player : game.state().players) EXPECT_EQ(player.wager, 0);
    });
    EXPECT_FALSE(game.run().ended);
}

// From row 2, Up wraps to 14 and Down returns to 2. Three more Downs give 8, another three give
// 14, and one more wraps to 2 again.
TEST(MainMenu, TheCursorMovesByTwoRowsAndWrapsAtBothEnds) {
    Scenario game;
    game.key(keys::kUp)
        .check([&] {
            expectArrowOn(game, 14);
            EXPECT_EQ(game.text(2, 24, 3), "   ");
            EXPECT_EQ(game.attribute(2, 24), kErasedAttribute);
        })
        .key(keys::kDown)
        .check([&] { expectArrowOn(game, 2); })
        .key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kDown)
        .check([&] { expectArrowOn(game, 8); })
        .key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kDown)
        .check([&] { expectArrowOn(game, 14); })
        .key(keys::kDown)
        .check([&] { expectArrowOn(game, 2); });
    EXPECT_FALSE(game.run().ended);
}

// The player count runs from 1 to 5, the other two settings from 0 to 100 in steps of 5. A step
// past an end lands on the opposite end rather than carrying the excess: 97 + 5 = 102 gives 0, and
// 3 - 5 = -2 gives 100. Values between the steps are not rounded, so 3 goes up to 8.
TEST(MainMenu, TheSettingsStepByKeysArrowsEnterAndTheRightButtonAndWrap) {
    struct Case {
        const char* label;
        const char* config;
        Script script;
        int playerCount, oddsAccuracy, paceExponent;
        int row;                // a value field to look at
        // Its length sets how many cells are compared, so trailing blanks count. The text for 100
        // fills columns 13 to 17 with its last digit in column 16, and a following 0 must leave 16
        // and 17 blank.
        const char* fieldText;  // its cells from column 13
    };
    // The cursor starts on row 2, so one Down reaches row 4, two reach row 6 and three reach row
    // 8. On those rows Left steps down, while Right, Enter and Space step up; on rows 2 and 10
    // Left and Right change no setting.
    const Case cases[] = {
        {"P from 5", "5,50,10\r\n", keysOf({"P"}), 1, 50, 10, 4, " 1 "},
        {"left arrow from 1", "1,50,10\r\n", keysOf({keys::kDown, keys::kLeft}), 5, 50, 10, 4, " 5 "},
        {"right arrow on row 4", "1,50,10\r\n", keysOf({keys::kDown, keys::kRight}), 2, 50, 10, 4, " 2 "},
        // The extra blank of the up step wipes the last digit of the former 100.
        {"A from 100", "1,100,10\r\n", keysOf({"A"}), 1, 0, 10, 6, " 0   "},
        {"S from 100", "1,50,100\r\n", keysOf({"S"}), 1, 50, 0, 8, " 0   "},
        {"right click on row 6 from 0", "1,0,10\r\n", clickAt(6, 5, Button::Right), 1, 100, 10, 6, " 100 "},
        {"left arrow on row 8 from 3", "1,50,3\r\n",
         keysOf({keys::kDown, keys::kDown, keys::kDown, keys::kLeft}), 1, 50, 100, 8, " 100 "},
        {"A from 97", "1,97,3\r\n", keysOf({"A", "S"}), 1, 0, 8, 6, " 0  "},
        {"left arrow on row 6", "1,50,10\r\n", keysOf({keys::kDown, keys::kDown, keys::kLeft}), 1,
         45, 10, 6, " 45 "},
        {"lower case", "1,50,10\r\n", keysOf({"p", "a", "s"}), 2, 55, 15, 8, " 15 "},
        {"Enter on row 4", "1,50,10\r\n", keysOf({keys::kDown, keys::kEnter}), 2, 50, 10, 4, " 2 "},
        {"Space on row 6", "1,50,10\r\n", keysOf({keys::kDown, keys::kDown, keys::kSpace}), 1, 55, 10, 6, " 55 "},
        {"Enter on row 8", "1,50,10\r\n",
         keysOf({keys::kDown, keys::kDown, keys::kDown, keys::kEnter}), 1, 50, 15, 8, " 15 "},
        {"arrows on row 2", "1,50,10\r\n", keysOf({keys::kRight, keys::kLeft}), 1, 50, 10, 4, " 1 "},
        {"arrows on row 10", "1,50,10\r\n",
         keysOf({keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kLeft, keys::kRight}), 1,
         50, 10, 6, " 50 "},
        {"other keys", "1,50,10\r\n",
         keysOf({"X", "7", keys::kEscape, keys::kHome, keys::functionKey(1)}), 1, 50, 10, 4, " 1 "},
    };
    for (const Case& c : cases) {
        // A new scenario for each case keeps settings and cursor row from carrying over into the
        // next.
        Scenario game;
        game.withFile("GLID.CFG", c.config);
        c.script(game);
        game.check([&] {
            EXPECT_EQ(game.state().options.playerCount, c.playerCount) << c.label;
            EXPECT_EQ(game.state().options.oddsAccuracy, c.oddsAccuracy) << c.label;
            EXPECT_EQ(game.state().options.paceExponent, c.paceExponent) << c.label;
            const std::string expected = c.fieldText;
            EXPECT_EQ(game.text(c.row, 13, expected.size()), expected) << c.label;
            EXPECT_EQ(game.attribute(c.row, 14), kValueAttribute) << c.label;
        });
        EXPECT_FALSE(game.run().ended) << c.label;
    }
}

// The clickable columns are 3 to 22, both included, on the even menu rows. The left button steps a
// setting up and the right one down; on rows 2 and 10 the right button does nothing.
TEST(MainMenu, ClicksActOnlyOnTheMenuColumnsOfTheirLinesAndLeaveTheCursor) {
    struct Case {
        int row, column;
        Button button;
        int playerCount, oddsAccuracy, paceExponent;
    };
    // No settings file is given, so the cases start from the defaults 1, 50 and 10. A right click
    // on row 4 therefore wraps the player count from 1 to 5.
    const Case cases[] = {
        {4, 3, Button::Left, 2, 50, 10},   {4, 22, Button::Left, 2, 50, 10},
        {4, 2, Button::Left, 1, 50, 10},   {4, 23, Button::Left, 1, 50, 10},
        {5, 10, Button::Left, 1, 50, 10},  {6, 10, Button::Left, 1, 55, 10},
        {8, 22, Button::Left, 1, 50, 15},  {4, 5, Button::Right, 5, 50, 10},
        {6, 3, Button::Right, 1, 45, 10},  {8, 22, Button::Right, 1, 50, 5},
        {8, 23, Button::Right, 1, 50, 10}, {2, 5, Button::Right, 1, 50, 10},
        {10, 5, Button::Right, 1, 50, 10}, {7, 5, Button::Right, 1, 50, 10},
    };
    for (const Case& c : cases) {
        Scenario game;
        game.click(c.row, c.column, c.button).check([&] {
            const std::string label = "row " + std::to_string(c.row) + " column " + std::to_string(c.column);
            EXPECT_EQ(game.state().options.playerCount, c.playerCount) << label;
            EXPECT_EQ(game.state().options.oddsAccuracy, c.oddsAccuracy) << label;
            EXPECT_EQ(game.state().options.paceExponent, c.paceExponent) << label;
            EXPECT_EQ(game.text(5, 25, 10), std::string(10, ' ')) << label;  // no load prompt
            expectArrowOn(game, 2);
        });
        EXPECT_FALSE(game.run().ended);
    }
}

// Only the press itself counts, not moving, holding or releasing. The left button takes the odds
// accuracy from 50 to 55 and, pressed anew, to 60; the right one takes the pace exponent from 10
// to 5 and then to 0, which is still in range and does not wrap.
TEST(MainMenu, AHeldButtonActsOnceAndTheNextPressActsAgain) {
    Scenario game;
    game.press(6, 5)
        .moveTo(6, 6)
        .hold(3)
        .moveTo(6, 7)
        .check([&] { EXPECT_EQ(game.state().options.oddsAccuracy, 55); })
        .release()
        .check([&] { EXPECT_EQ(game.state().options.oddsAccuracy, 55); })
        .press(6, 7)
        .check([&] { EXPECT_EQ(game.state().options.oddsAccuracy, 60); })
        .release()
        .press(8, 5, Button::Right)
        .moveTo(8, 9)
        .hold(2)
        .check([&] { EXPECT_EQ(game.state().options.paceExponent, 5); })
        .release(Button::Right)
        .press(8, 9, Button::Right)
        .release(Button::Right)
        .check([&] { EXPECT_EQ(game.state().options.paceExponent, 0); });
    EXPECT_FALSE(game.run().ended);
}

TEST(MainMenu, BothButtonsTogetherOnRow4StepUpThenDownInOnePass) {
    Scenario game;
    game.withFile("GLID.CFG", "5,50,10\r\n");
    // The left button alone steps up (5 wraps to 1); with the right one added in the same
    // poll it is stepped down again, back to 5.
    game.press(4, 5)
        .press(4, 5, Button::Right)
        .check([&] {
            // A result of 5 needs both steps: up alone would leave 1, and down alone would leave
            // 4.
            EXPECT_EQ(game.state().options.playerCount, 5);
            EXPECT_EQ(game.text(4, 13, 3), " 5 ");
        })
        .release()
        .release(Button::Right)
        .press(4, 5)
        .release()
        .check([&] { EXPECT_EQ(game.state().options.playerCount, 1); });
    EXPECT_FALSE(game.run().ended);
}

// The pointer rests on the load line without a click while the cursor goes to row 4, so Enter must
// raise the player count from 1 to 2 and open no load prompt.
TEST(MainMenu, EnterActsOnTheCursorRowWhereverThePointerRests) {
    Scenario game;
    game.moveTo(10, 5).key(keys::kDown).enter().check([&] {
        EXPECT_EQ(game.state().options.playerCount, 2);
        EXPECT_EQ(game.text(5, 25, 10), std::string(10, ' '));  // no load prompt
    });
    EXPECT_FALSE(game.run().ended);
}

TEST(MainMenu, EveryWayToEachOtherScreenLeadsThere) {
    const std::string namePrompt = "Player one's name?   ";
    const std::string loadPrompt = "FILE NAME (NO EXTENSION): ";
    struct Case {
        const char* label;
        Script script;
        // Where a text that marks the destination stands; finding it there shows that the transfer
        // took place.
        int row, column;
        std::string text;
    };
    const Case cases[] = {
        {"N", keysOf({"N"}), 11, 17, namePrompt},
        {"n", keysOf({"n"}), 11, 17, namePrompt},
        {"Enter on row 2", keysOf({keys::kEnter}), 11, 17, namePrompt},
        {"click on row 2", clickAt(2, 3), 11, 17, namePrompt},
        {"L", keysOf({"L"}), 5, 25, loadPrompt},
        {"Space on row 10", keysOf({keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kSpace}),
         5, 25, loadPrompt},
        {"click on row 10", clickAt(10, 22), 5, 25, loadPrompt},
        {"q", keysOf({"q"}), 9, 34, "<--"},
        {"Enter on row 14", keysOf({keys::kUp, keys::kEnter}), 9, 34, "<--"},
        {"click on row 14", clickAt(14, 4), 9, 34, "<--"},
    };
    for (const Case& c : cases) {
        Scenario game;
        c.script(game);
        game.check([&] { EXPECT_EQ(game.text(c.row, c.column, c.text.size()), c.text) << c.label; });
        EXPECT_FALSE(game.run().ended) << c.label;
    }
}

}  // namespace

namespace {

// The main menu, the quit dialog and the standings screen each load their image as they are
// drawn; without it the program ends there with the missing-file line and status 0.
TEST(MissingImage, EndsTheProgramWhenTheScreenThatNeedsItIsDrawn) {
    struct Case {
        const char* file;
        Script script;  // the way to the screen that loads it
    };
    // The menu is the first screen, so its image needs no key. With the default single player, one
    // name is enough to reach the standings.
    const Case cases[] = {
        {"GLID3.SCN", keysOf({})},
        {"GLID5.SCN", keysOf({"Q"})},
        {"GLID1.SCN", [](Scenario& game) { game.key("N").type("DUSTY").enter(); }},
    };
    const std::string message = "It seems you are missing a vital file (GLID?.SCN).";
    for (const Case& c : cases) {
        Scenario game;
        game.withoutFile(c.file);
        c.script(game);
        const ScenarioResult result = game.run();
        EXPECT_TRUE(result.ended) << c.file;
        EXPECT_FALSE(result.isError) << c.file;
        EXPECT_EQ(result.status, 1) << c.file;  // a missing file is a failure
        EXPECT_EQ(result.finalText, message) << c.file;
        // The message must stand alone on the top row, padded to 80 columns, with nothing of the
        // former screen left on it or below.
        EXPECT_EQ(game.text(1, 1, 80), message + std::string(80 - message.size(), ' ')) << c.file;
        for (int row = 2; row <= 25; ++row)
            EXPECT_EQ(game.text(row, 1, 80), std::string(80, ' ')) << c.file;
    }
}

}  // namespace
