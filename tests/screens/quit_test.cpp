// The quit confirmation and the exit: the answers by keys, arrows and clicks, the way back to
// the screen the quit came from, and the farewell.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/pointer.h"
#include "tests/scenario.h"

namespace {

constexpr std::uint8_t kArrowAttribute = 0x8A;  // bright green blinking on black
// It is padded to the 80 columns of a row in expectFarewell, so it may not grow beyond 80
// characters: the unsigned subtraction there would wrap. Its 33 characters now leave 47 blanks.
const std::string kFarewell = "Thank you for playing Mud Glider.";

using Script = std::function<void(Scenario&)>;

// Lets the game settle before the next events, so that a click meant for the dialog is not
// seen by the menu's pass that reads the "Q".
Scenario& settle(Scenario& game) {
    return game.check([] {});
}

// Call it after the run: it needs both the result of the run and the screen the game left behind.
// The label goes into each expectation, so a failure inside a table of cases names its case.
void expectFarewell(Scenario& game, const ScenarioResult& result, const std::string& label) {
    EXPECT_TRUE(result.ended) << label;
    EXPECT_FALSE(result.isError) << label;
    EXPECT_EQ(result.status, 0) << label;
    EXPECT_EQ(result.finalText, kFarewell) << label;
    // The console after the reset: the farewell on row 1 in light grey, nothing else.
    EXPECT_EQ(game.text(1, 1, 80), kFarewell + std::string(80 - kFarewell.size(), ' ')) << label;
    EXPECT_EQ(game.attribute(1, 1), 0x07) << label;
    for (int row = 2; row <= 25; ++row)
        EXPECT_EQ(game.text(row, 1, 80), std::string(80, ' ')) << label;
    EXPECT_EQ(game.cursorRow(), 2) << label;
}

// A player who backed the winner, so that paying twice would show.
void setUpWinner(Scenario& game) {
    // Horses count from 1 in a bet and from 0 in winnerIndex, so DUSTY's bet on 3 matches
    // winnerIndex 2 and RED's bet on 5 loses. Both stakes are already out of the money given here.
    game.withPlayers({{"DUSTY", 900, 3, 100}, {"RED", 950, 5, 50}}).beforeFirstScreen([](GameState& state) {
        state.returnScreen = ScreenId::Standings;
        state.winnerIndex = 2;
        state.horses[2].odds = 9;
    });
}

TEST(QuitDialog, OpensWithTheArrowOnTheQuitRowAndThePointerShown) {
    Scenario game;
    // Keys and checks only line up as steps of a script. They are played by run(), so this check
    // sees the screen as it stands right after the Q.
    game.key("Q").check([&] {
        EXPECT_EQ(game.text(9, 34, 3), "<--");
        EXPECT_EQ(game.attribute(9, 34), kArrowAttribute);
        EXPECT_EQ(game.text(11, 34, 3), "   ");
        EXPECT_EQ(game.state().menuCursorRow, 9);
        EXPECT_TRUE(pointerShown());
    });
    // Not ended means that the script ran out while the game was still waiting for input.
    EXPECT_FALSE(game.run().ended);
}

TEST(QuitDialog, EveryWayToQuitEndsTheProgramWithTheFarewell) {
    struct Case {
        const char* label;
        Script script;
    };
    // On row 9 the clicks take the outermost columns that answer, 31 and 33. Their neighbours 30
    // and 34 are tried in the toggle test, where they must do nothing.
    const Case cases[] = {
        {"Q then Enter", [](Scenario& g) { g.key("Q").enter(); }},
        {"Q then Space", [](Scenario& g) { g.key("Q").key(keys::kSpace); }},
        {"Q then Y", [](Scenario& g) { g.key("Q").key("Y"); }},
        {"q then y", [](Scenario& g) { g.key("q").key("y"); }},
        {"Q, Down, Up, Enter",
         [](Scenario& g) { g.key("Q").key(keys::kDown).key(keys::kUp).enter(); }},
        {"click on column 31", [](Scenario& g) { settle(g.key("Q")).click(9, 31); }},
        {"click on column 33", [](Scenario& g) { settle(g.key("Q")).click(9, 33); }},
        {"from the standings",
         [](Scenario& g) {
             setUpWinner(g);
             g.key("Q").key("y");
         }},
        // The display's own quit, asked where the game cannot be shown, needs no confirming.
        {"display quit at the main menu", [](Scenario& g) { g.displayQuit(); }},
        {"display quit in a name prompt", [](Scenario& g) { g.key("N").type("AN").displayQuit(); }},
        {"display quit in the quit dialog", [](Scenario& g) { g.key("Q").displayQuit(); }},
    };
    for (const Case& c : cases) {
        Scenario game;
        c.script(game);
        // The label also picks the entry point, so renaming that case without changing this text
        // would start it at the main menu. The std::string makes this a comparison of characters,
        // not of pointers.
        const bool fromStandings = std::string(c.label) == "from the standings";
        const ScenarioResult result = fromStandings ? game.runFrom(Entry::showStandings) : game.run();
        expectFarewell(game, result, c.label);
    }
}

TEST(QuitDialog, UpAndDownBothToggleTheArrowBetweenItsTwoRows) {
    Scenario game;
    auto arrowOn = [&](int row) {
        const int other = row == 9 ? 11 : 9;
        EXPECT_EQ(game.text(row, 34, 3), "<--");
        EXPECT_EQ(game.text(other, 34, 3), "   ");
        EXPECT_EQ(game.attribute(other, 34), kArrowAttribute);  // erased in the arrow's colours
        EXPECT_EQ(game.state().menuCursorRow, row);
    };
    // With only two rows, a step past either end lands on the other row: 9, 11, 9, 11, 9. The
    // clicks that follow lie just outside the two answer fields or between them, and the last one
    // hits the quit field with the wrong button.
    game.key("Q")
        .key(keys::kUp)
        .check([&] { arrowOn(11); })
        .key(keys::kUp)
        .check([&] { arrowOn(9); })
        .key(keys::kDown)
        .check([&] { arrowOn(11); })
        .key(keys::kDown)
        .check([&] { arrowOn(9); })
        .key(keys::kLeft)
        .key("X")
        .check([] {})
        .click(10, 32)
        .click(9, 30)
        .click(9, 34)
        .click(11, 8)
        .click(17, 20)
        .click(16, 34)
        .click(9, 31, Button::Right)
        .check([&] { arrowOn(9); });  // none of these answers
    // A stray click taken as quit would show here. One taken as stay would already have failed
    // arrowOn(9), since the menu drawn anew sets menuCursorRow to 2.
    EXPECT_FALSE(game.run().ended);
}

TEST(QuitDialog, StayingFromTheMainMenuDrawsItAnewWithTheSettingsKept) {
    struct Case {
        const char* label;
        Script answer;
    };
    // The two clicks are opposite corners of the stay field, rows 11 to 16 and columns 9 to 33.
    const Case cases[] = {
        {"N", [](Scenario& g) { g.key("N"); }},
        {"n", [](Scenario& g) { g.key("n"); }},
        {"Down and Enter", [](Scenario& g) { g.key(keys::kDown).enter(); }},
        {"click on row 11, column 9", [](Scenario& g) { g.click(11, 9); }},
        {"click on row 16, column 33", [](Scenario& g) { g.click(16, 33); }},
    };
    for (const Case& c : cases) {
        Scenario game;
        // P and A bring the settings to 2 and 55, which must survive the dialog. The two Downs
        // take the menu cursor from row 2 to row 6, so finding it on row 2 later proves a fresh
        // start of the menu.
        settle(game.key("P").key("A").key(keys::kDown).key(keys::kDown).key("Q"));
        c.answer(game);
        game.check([&] {
            EXPECT_EQ(game.state().menuCursorRow, 2) << c.label;
            EXPECT_EQ(game.text(2, 24, 3), "\xAE--") << c.label;
            EXPECT_EQ(game.text(4, 13, 3), " 2 ") << c.label;
            EXPECT_EQ(game.text(6, 13, 4), " 55 ") << c.label;
            EXPECT_EQ(game.state().returnScreen, ScreenId::MainMenu) << c.label;
            EXPECT_TRUE(pointerShown()) << c.label;
            EXPECT_EQ(pointerVisibility(), 0) << c.label;
        });
        EXPECT_FALSE(game.run().ended) << c.label;
    }
}

TEST(QuitDialog, StayingFromTheStandingsShowsThemAgainWithoutPayingTwice) {
    Scenario game;
    setUpWinner(game);
    // DUSTY gets 900 + 100 * 9 = 1800, listed as a gain of 900, and RED stays at 950 with a loss
    // of 50. Paying the same bet again would make it 2700.
    auto standingsAsAfterTheRace = [&](const char* label) {
        EXPECT_EQ(game.state().players[0].money, 1800) << label;
        EXPECT_EQ(game.state().players[1].money, 950) << label;
        EXPECT_EQ(game.text(1, 25, 10), "Zeus Wins!") << label;
        EXPECT_EQ(game.text(3, 59, 1), "+") << label;
        EXPECT_EQ(game.text(3, 62, 6), "$ 900 ") << label;
        EXPECT_EQ(game.text(4, 59, 1), "-") << label;
        EXPECT_EQ(game.text(4, 62, 5), "$ 50 ") << label;
        EXPECT_EQ(game.text(13, 58, 7), "$ 1800 ") << label;
        EXPECT_EQ(game.text(14, 58, 6), "$ 950 ") << label;
        EXPECT_EQ(game.state().menuCursorRow, 4) << label;
        EXPECT_EQ(game.text(4, 24, 3), "\xAE--") << label;
        EXPECT_TRUE(pointerShown()) << label;
    };
    // The Down moves the cursor off row 4, so that its return there shows a new drawing. Later the
    // click on row 16 opens the dialog, and the empty check keeps the next click from reaching the
    // standings menu instead.
    game.check([&] { standingsAsAfterTheRace("first showing"); })
        .key(keys::kDown)
        .key("Q")
        .key("N")
        .check([&] { standingsAsAfterTheRace("after N"); })
        .key("Q")
        .key(keys::kDown)
        .enter()
        .check([&] { standingsAsAfterTheRace("after Down and Enter"); })
        .click(16, 5)
        .check([] {})
        .click(12, 20)
        .check([&] { standingsAsAfterTheRace("after a click in the stay field"); });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
    EXPECT_EQ(game.state().returnScreen, ScreenId::Standings);
}

// The button is still down over the stay field when the dialog appears. If holding or releasing it
// counted as an answer, the main menu would be back and the arrow on row 9 gone.
TEST(QuitDialog, TheClickThatOpenedItDoesNotAnswerIt) {
    Scenario game;
    // Column 10 of row 14 is the main menu's quit line and also inside the stay field.
    game.press(14, 10).hold(2).release().check([&] {
        EXPECT_EQ(game.text(9, 34, 3), "<--");
        EXPECT_EQ(game.state().menuCursorRow, 9);
    });
    EXPECT_FALSE(game.run().ended);
}

}  // namespace
