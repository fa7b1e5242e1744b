// The betting board: the cursor ring, picks by Enter, Space, digit and click, the pointer boxes,
// the posted odds and the turn line, and the cursor kept from one player's turn to the next.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/keyboard.h"
#include "console/number_text.h"
#include "console/pointer.h"
#include "core/race.h"
#include "screens/betting_board.h"
#include "screens/screens.h"
#include "tests/scenario.h"
#include "tests/screens/betting_fixture.h"

namespace {

constexpr std::uint8_t kCursorGlyph = 0xEC;
constexpr std::uint8_t kCursorAttribute = 0x0F;  // 15 on 0
constexpr std::uint8_t kErasedAttribute = 0x00;  // a blank, 0 on 0
constexpr std::uint8_t kOddsAttribute = 0x0E;    // 14 on 0

struct Cell {
    int row, column;
};

Cell cursorCell(int horse) { return horse <= 5 ? Cell{4 * horse, 16} : Cell{4 * (horse - 5), 63}; }
Cell oddsCell(int horse) {
    return horse <= 5 ? Cell{4 * horse + 1, 25} : Cell{4 * (horse - 5) + 1, 47};
}

// One player, ANN, holding $1000.
const std::vector<Player> kOnePlayer = {{"ANN", 1000, 0, 0}};

// A check that does nothing: the key before it is taken before the click after it, since the
// game reads the pointer before the keyboard in every pass.
void settled() {}

class BettingBoard : public BettingFixture {
protected:
    // A race's betting for the given number of players, each holding $1000.
    Scenario& betting(int players, std::function<void(GameState&)> more = {}) {
        return BettingFixture::betting(game, players, 1000, std::move(more));
    }

    void expectCursorOn(int horse) {
        const Cell cell = cursorCell(horse);
        EXPECT_EQ(game.character(cell.row, cell.column), kCursorGlyph) << "horse " << horse;
        EXPECT_EQ(game.attribute(cell.row, cell.column), kCursorAttribute) << "horse " << horse;
        EXPECT_EQ(game.state().betCursorRow, cell.row);
        EXPECT_EQ(game.state().betCursorColumn, cell.column);
        EXPECT_EQ(horseAtCursor(game.state()), horse);
    }

    void expectErased(int horse) {
        const Cell cell = cursorCell(horse);
        EXPECT_EQ(game.character(cell.row, cell.column), ' ') << "horse " << horse;
        EXPECT_EQ(game.attribute(cell.row, cell.column), kErasedAttribute) << "horse " << horse;
    }

    bool askingForWager() { return game.text(24, 15, 9) == "You have "; }

    Scenario game;
};

// Every cell of the cursor table: from each horse, Up, Down and Left or Right.
TEST_F(BettingBoard, CursorKeysFollowTheRing) {
    struct Case {
        int from;
        std::string key;
        int to;
    };
    const std::string& up = keys::kUp;
    const std::string& down = keys::kDown;
    const std::string& left = keys::kLeft;
    const std::string& right = keys::kRight;
    const Case cases[] = {
        {1, up, 9},   {1, down, 2},  {1, left, 6}, {1, right, 6}, {2, up, 1},   {2, down, 3},
        {2, left, 7}, {2, right, 7}, {3, up, 2},   {3, down, 4},  {3, left, 8}, {3, right, 8},
        {4, up, 3},   {4, down, 5},  {4, left, 9}, {4, right, 9}, {5, up, 4},   {5, down, 6},
        {5, left, 9}, {5, right, 9}, {6, up, 5},   {6, down, 7},  {6, left, 1}, {6, right, 1},
        {7, up, 6},   {7, down, 8},  {7, left, 2}, {7, right, 2}, {8, up, 7},   {8, down, 9},
        {8, left, 3}, {8, right, 3}, {9, up, 8},   {9, down, 1},  {9, left, 4}, {9, right, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from horse " + std::to_string(c.from) + " to " + std::to_string(c.to));
        Scenario one;
        one.withPlayers(kOnePlayer);
        // Down walks the ring from horse 1 to the starting horse.
        for (int step = 1; step < c.from; ++step) one.key(keys::kDown);
        one.key(c.key).check([&] {
            const Cell to = cursorCell(c.to);
            const Cell from = cursorCell(c.from);
            EXPECT_EQ(one.character(to.row, to.column), kCursorGlyph);
            EXPECT_EQ(one.attribute(to.row, to.column), kCursorAttribute);
            EXPECT_EQ(horseAtCursor(one.state()), c.to);
            EXPECT_EQ(one.character(from.row, from.column), ' ');
            EXPECT_EQ(one.attribute(from.row, from.column), kErasedAttribute);
            EXPECT_EQ(one.state().players[0].betHorse, 0);
        });
        EXPECT_FALSE(one.runFrom(Entry::startBetting).ended);
    }
}

TEST_F(BettingBoard, HorseAtCursorReadsTheCell) {
    GameState state;
    for (int horse = 1; horse <= 9; ++horse) {
        const Cell cell = cursorCell(horse);
        state.betCursorRow = static_cast<std::int16_t>(cell.row);
        state.betCursorColumn = static_cast<std::int16_t>(cell.column);
        EXPECT_EQ(horseAtCursor(state), horse);
    }
}

// Every bound of a box is included; the right column has no box at horse 5's height.
TEST_F(BettingBoard, PointerBoxes) {
    struct Case {
        int x, y, horse;
    };
    const Case cases[] = {
        {304, 32, 1},  {305, 32, 0},  {304, 33, 0},  {136, 16, 1},  {135, 16, 0},
        {136, 15, 0},  {200, 47, 0},  {200, 48, 2},  {200, 96, 3},  {200, 112, 4},
        {304, 160, 5}, {304, 161, 0}, {312, 16, 0},  {313, 16, 6},  {487, 16, 6},
        {488, 16, 0},  {400, 64, 7},  {400, 80, 8},  {487, 128, 9}, {487, 129, 0},
        {313, 144, 0}, {400, 152, 0}, {487, 160, 0}, {0, 0, 0},     {639, 199, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(horseAtPointer(c.x, c.y), c.horse) << "x " << c.x << " y " << c.y;
    }
}

TEST_F(BettingBoard, TheFirstTurnShowsOddsTurnLineAndCursorOnHorseOne) {
    // A seed whose nine rolls give all four odds, so every width of the number shows.
    std::uint32_t seed = kStartSeed;
    GameState rolled;
    for (;; ++seed) {
        rolled.random.seed = seed;
        rollOdds(rolled);
        std::set<double> values;
        for (const Horse& horse : rolled.horses) values.insert(horse.odds);
        if (values.size() == 4) break;
    }
    // The cursor left elsewhere by the last race does not carry over to a new one.
    betting(1, [seed](GameState& state) {
        state.random.seed = seed;
        state.betCursorRow = 8;
        state.betCursorColumn = 63;
    }).check([&] {
        for (int horse = 1; horse <= 9; ++horse) {
            const double odds = rolled.horses[horse - 1].odds;
            EXPECT_EQ(game.state().horses[horse - 1].odds, odds);
            const std::string shown = " " + std::to_string(static_cast<int>(odds)) + " ";
            const Cell cell = oddsCell(horse);
            EXPECT_EQ(game.text(cell.row, cell.column, static_cast<int>(shown.size())), shown)
                << "horse " << horse;
            for (int at = 0; at < static_cast<int>(shown.size()); ++at) {
                EXPECT_EQ(game.attribute(cell.row, cell.column + at), kOddsAttribute);
            }
        }
        const std::string turn = "ANN'S TURN          ";
        EXPECT_EQ(game.text(24, 35, static_cast<int>(turn.size())), turn);
        EXPECT_EQ(game.attribute(24, 35), 0x0F);
        EXPECT_EQ(game.attribute(24, 35 + static_cast<int>(turn.size()) - 1), 0x0F);
        expectCursorOn(1);
        EXPECT_EQ(game.state().currentPlayer, 0);
        EXPECT_TRUE(headless::lastPointerShown());
    });
    EXPECT_FALSE(game.runFrom(Entry::startBetting).ended);
}

TEST_F(BettingBoard, KeysThatPickAHorse) {
    struct Case {
        std::vector<std::string> keys;
        int picked;
        int cursor;
    };
    const Case cases[] = {
        {{"7"}, 7, 1},
        {{"1"}, 1, 1},
        {{"9"}, 9, 1},
        {{keys::kDown, "\r"}, 2, 2},
        {{keys::kUp, " "}, 9, 9},
        // Keys that name no horse do nothing, and the digit after them still picks.
        {{"0", "A", "a", keys::functionKey(1), keys::kHome, keys::kEscape, "5"}, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("picks horse " + std::to_string(c.picked));
        Scenario one;
        one.withPlayers(kOnePlayer);
        for (const std::string& key : c.keys) one.key(key);
        one.check([&] {
            EXPECT_EQ(one.state().players[0].betHorse, c.picked);
            EXPECT_EQ(horseAtCursor(one.state()), c.cursor);
            EXPECT_EQ(one.text(24, 15, 9), "You have ");
        });
        EXPECT_FALSE(one.runFrom(Entry::startBetting).ended);
    }
}

TEST_F(BettingBoard, KeysThatNameNoHorseDoNothing) {
    // Alt+F1, Alt+F4, Alt+F6 and Alt+F9 have the scan codes h, k, m and p: upper-cased they
    // would read as the arrows, so the board compares keys as they come.
    const std::string altF1{"\0h", 2}, altF4{"\0k", 2}, altF6{"\0m", 2}, altF9{"\0p", 2};
    betting(1).key("0").key("A").key(keys::functionKey(1)).key(keys::kPageDown);
    game.key(altF1).key(altF4).key(altF6).key(altF9).check([&] {
        EXPECT_EQ(game.state().players[0].betHorse, 0);
        EXPECT_FALSE(askingForWager());
        EXPECT_EQ(game.text(24, 35, 10), "ANN'S TURN");
        expectCursorOn(1);
    });
    EXPECT_FALSE(game.runFrom(Entry::startBetting).ended);
}

// Clicks at a cell's top-left corner: x = 8 (column - 1), y = 8 (row - 1).
TEST_F(BettingBoard, ClicksOnTheBoxes) {
    struct Case {
        int row, column;
        Button button;
        int picked;
    };
    const Case cases[] = {
        {5, 39, Button::Left, 1},   // x 304, y 32: the corner of horse 1's box
        {3, 18, Button::Left, 1},   // x 136, y 16
        {5, 40, Button::Left, 0},   // x 312: between the columns
        {6, 39, Button::Left, 0},   // y 40: between the rows
        {5, 41, Button::Left, 6},   // x 320
        {17, 61, Button::Left, 9},  // x 480, y 128
        {17, 62, Button::Left, 0},  // x 488
        {21, 20, Button::Left, 5},
        {21, 41, Button::Left, 0},  // the right column at horse 5's height
        {19, 61, Button::Left, 0},
        {4, 20, Button::Right, 0},  // the right button does nothing
        {8, 45, Button::Right, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " column " + std::to_string(c.column));
        Scenario one;
        one.withPlayers(kOnePlayer);
        one.click(c.row, c.column, c.button).check([&] {
            EXPECT_EQ(one.state().players[0].betHorse, c.picked);
            EXPECT_EQ(one.text(24, 15, 9) == "You have ", c.picked != 0);
            EXPECT_EQ(horseAtCursor(one.state()), 1);
        });
        EXPECT_FALSE(one.runFrom(Entry::startBetting).ended);
    }
}

TEST_F(BettingBoard, AHeldButtonActsAtTheFirstPassThatSeesIt) {
    betting(1).press(12, 30).check([&] {
        EXPECT_EQ(game.state().players[0].betHorse, 3);
        EXPECT_TRUE(askingForWager());
    });
    EXPECT_FALSE(game.runFrom(Entry::startBetting).ended);
}

// Each turn begins with the cursor where the last player left it, whether that player picked
// with the cursor, a digit or a click; after the last wager the race begins.
TEST_F(BettingBoard, TheCursorStaysBetweenTurns) {
    betting(3)
        .key(keys::kDown)
        .key(keys::kDown)
        .enter()  // ANN takes horse 3 with the cursor
        .type("100")
        .enter()
        .check([&] {
            EXPECT_EQ(game.state().players[0].betHorse, 3);
            EXPECT_EQ(game.state().currentPlayer, 1);
            EXPECT_EQ(game.text(24, 35, 20), "BOB'S TURN          ");
            expectCursorOn(3);
        })
        .key(keys::kRight)
        .key("4")  // BOB moves to horse 8 and takes horse 4 by its digit
        .type("100")
        .enter()
        .check([&] {
            EXPECT_EQ(game.state().players[1].betHorse, 4);
            EXPECT_EQ(game.text(24, 35, 20), "CLEO'S TURN         ");
            expectCursorOn(8);
            expectErased(3);
        })
        .key(keys::kUp)
        .check(settled)
        .click(9, 50)  // CLEO: cursor to horse 7, click horse 7
        .type("100")
        .enter();
    EXPECT_FALSE(game.runFrom(Entry::startBetting).ended);
    EXPECT_TRUE(raceStart.reached);
    EXPECT_EQ(game.state().players[2].betHorse, 7);
    EXPECT_EQ(horseAtCursor(game.state()), 7);
}

// A press that has already acted elsewhere does not pick a horse as well, however long it is
// held: Next race on the standings (its row crosses horse 1's box at columns 18 to 22), and the
// last player's click on a box held through the wager. A new press acts as usual.
TEST_F(BettingBoard, APressThatHasActedIsLetGoBeforeTheBoardReadsThePointer) {
    auto stillChoosing = [&](const char* turn) {
        return [&, turn] {
            EXPECT_EQ(game.text(24, 35, 10), turn);
            EXPECT_FALSE(askingForWager());
            EXPECT_EQ(game.state().players[game.state().currentPlayer].betHorse, 0);
            expectCursorOn(1);
            EXPECT_EQ(pointerVisibility(), 0);
        };
    };
    betting(2, [](GameState& state) { state.returnScreen = ScreenId::Standings; })
        .press(4, 20)
        .check(stillChoosing("ANN'S TURN"))  // Next race, held
        .release()
        .check(stillChoosing("ANN'S TURN"))
        .press(13, 45)
        .check([&] { EXPECT_EQ(game.state().players[0].betHorse, 8); })
        .type("75")
        .enter()
        .check(stillChoosing("BOB'S TURN"))  // horse 8's box, still held
        .release()
        .check(stillChoosing("BOB'S TURN"))
        .click(13, 45)
        .check([&] {
            EXPECT_EQ(game.state().players[1].betHorse, 8);
            EXPECT_TRUE(askingForWager());
        });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
}

// The board's image is loaded when a race's betting starts, the track's when the race starts;
// without it the program ends there with the missing-file line.
TEST_F(BettingBoard, AMissingBoardOrTrackImageEndsTheProgram) {
    struct Case {
        const char* file;
        bool wagerPlaced;  // the track is loaded only after the last wager
    };
    const Case cases[] = {{"GLID4.SCN", false}, {"GLID2.SCN", true}};
    const std::string message = "It seems you are missing a vital file (GLID?.SCN).";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Scenario one;
        one.withoutFile(c.file).key("N").type("ANN").enter().key("N").key("4").type("50").enter();
        const ScenarioResult result = one.run();
        EXPECT_TRUE(result.ended);
        EXPECT_FALSE(result.isError);
        EXPECT_EQ(result.finalText, message);
        EXPECT_EQ(one.text(1, 1, static_cast<int>(message.size())), message);
        EXPECT_EQ(one.state().players[0].betHorse, c.wagerPlaced ? 4 : 0);
        EXPECT_EQ(one.state().players[0].money, c.wagerPlaced ? 950 : 1000);
    }
}

// Two players, two whole races from start-up, one begun by the Next race key and one by a click
// on its row (which hides the pointer first): the pointer is shown on the standings menu, on the
// board and at each wager, hidden while the race runs and at its finish, and never drifts.
TEST_F(BettingBoard, ThePointerOverTwoWholeRaces) {
    auto visibility = [&](const char* where, int expected) {
        return [&, where, expected] {
            EXPECT_EQ(pointerVisibility(), expected) << where;
            EXPECT_EQ(headless::lastPointerShown(), expected == 0) << where;
        };
    };
    auto onStandings = [&](const char* where) {
        return [&, where] {
            EXPECT_EQ(game.text(4, 24, 3), "\xAE--") << where;
            visibility(where, 0)();
        };
    };
    game.key("P").key("N").type("ANN").enter().type("BOB").enter().check(onStandings("standings of the new game"));
    for (int race = 1; race <= 2; ++race) {
        if (race == 1) {
            game.key("N");
        } else {
            game.click(4, 20);
        }
        game.check(visibility("ANN's turn", 0))
            .key("1")
            .check(visibility("ANN's wager", 0))
            .type("100")
            .enter()
            .check(visibility("BOB's turn", 0))
            .key("2")
            .check(visibility("BOB's wager", 0))
            .type("100")
            .enter()
            .check([&] {
                visibility("the finish", -1)();
                EXPECT_EQ(game.state().horses[game.state().winnerIndex].column, 69);
            })
            .key("X")
            .check(onStandings("standings after the race"));
    }
    bool reachedTheEnd = false;
    game.check([&] { reachedTheEnd = true; });
    EXPECT_FALSE(game.run().ended);
    EXPECT_TRUE(reachedTheEnd);
    EXPECT_EQ(game.state().players[0].betHorse, 1);
    EXPECT_EQ(game.state().players[1].betHorse, 2);
}

TEST_F(BettingBoard, ACursorMovedThenAClickKeepsTheMovedCursorForTheNextPlayer) {
    betting(2)
        .key(keys::kDown)
        .check(settled)
        .click(13, 45)  // ANN: cursor to horse 2, click horse 8
        .type("75")
        .enter()
        .check([&] {
            EXPECT_EQ(game.state().players[0].betHorse, 8);
            expectCursorOn(2);
            EXPECT_EQ(game.text(24, 35, 10), "BOB'S TURN");
        });
    EXPECT_FALSE(game.runFrom(Entry::startBetting).ended);
}

}  // namespace
