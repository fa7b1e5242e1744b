// The betting board: the posted odds, whose turn it is, and the pick of a horse by the cursor,
// by its digit or by a click on its box. The pick goes on to the wager.
#include <array>
#include <cstdint>
#include <string>

#include "console/announce.h"
#include "console/input.h"
#include "console/keyboard.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "console/screen_image.h"
#include "core/flow.h"
#include "core/game_state.h"
#include "core/race.h"
#include "screens/announcements.h"
#include "screens/betting_board.h"
#include "screens/menu_pointer.h"
#include "screens/screens.h"
#include "screens/wager_entry.h"

namespace {

inline constexpr const char* kBoardImage = "GLID4.SCN";

// The board's two columns: horses 1 to 5 on the left, 6 to 9 on the right.
constexpr int kLeftHorses = 5;
constexpr std::int16_t kLeftCursorColumn = 16;
constexpr std::int16_t kRightCursorColumn = 63;
constexpr int kLeftOddsColumn = 25;
constexpr int kRightOddsColumn = 47;
constexpr int kRowsPerHorse = 4;

constexpr int kOddsColor = 14;  // yellow
constexpr int kTextColor = 15;  // bright white
constexpr int kBlack = 0;

constexpr int kTurnRow = 24;
constexpr int kTurnColumn = 35;
inline constexpr const char* kTurnText = "'S TURN          ";  // ten blanks wipe a longer name's line

inline constexpr const char* kCursorGlyph = "\xEC";  // the infinity sign of code page 437
inline constexpr const char* kCursorBlank = " ";

// The pointer stays a few units inside the right and bottom edges while the board is shown.
constexpr int kPointerXMax = 636;
constexpr int kPointerYMax = 197;

// The box a click must land in to pick a horse, in pointer units, every bound included.
struct PointerBox {
    int xMin, xMax, yMin, yMax;
};

constexpr std::array<PointerBox, kHorseCount> kPointerBoxes = {{
    {136, 304, 16, 32},
    {136, 304, 48, 64},
    {136, 304, 80, 96},
    {136, 304, 112, 128},
    {136, 304, 144, 160},
    {313, 487, 16, 32},
    {313, 487, 48, 64},
    {313, 487, 80, 96},
    {313, 487, 112, 128},
}};

// Where each cursor key takes the cursor, by horse. Up and Down run through the horses in a
// ring; Left and Right pair horse n with horse n + 5, and horse 5, which has no partner, goes
// to horse 9.
struct CursorMoves {
    int up, down, across;
};

constexpr std::array<CursorMoves, kHorseCount> kCursorMoves = {{
    {9, 2, 6},
    {1, 3, 7},
    {2, 4, 8},
    {3, 5, 9},
    {4, 6, 9},
    {5, 7, 1},
    {6, 8, 2},
    {7, 9, 3},
    {8, 1, 4},
}};

struct Cell {
    std::int16_t row, column;
};

Cell cursorCellOf(int horse) {
    if (horse <= kLeftHorses) {
        return {static_cast<std::int16_t>(kRowsPerHorse * horse), kLeftCursorColumn};
    }
    return {static_cast<std::int16_t>(kRowsPerHorse * (horse - kLeftHorses)), kRightCursorColumn};
}

// The odds stand one row below the horse's cursor row.
Cell oddsCellOf(int horse) {
    const Cell cursor = cursorCellOf(horse);
    const int column = horse <= kLeftHorses ? kLeftOddsColumn : kRightOddsColumn;
    return {static_cast<std::int16_t>(cursor.row + 1), static_cast<std::int16_t>(column)};
}

void writeCursorGlyph(const GameState& state, const char* glyph, int foreground) {
    moveCursor(state.betCursorRow, state.betCursorColumn);
    setColor(foreground, kBlack);
    writeText(glyph);
}

void putCursorOn(GameState& state, int horse) {
    const Cell cell = cursorCellOf(horse);
    state.betCursorRow = cell.row;
    state.betCursorColumn = cell.column;
}

void moveBoardCursor(GameState& state, int horse) {
    writeCursorGlyph(state, kCursorBlank, kBlack);
    putCursorOn(state, horse);
    writeCursorGlyph(state, kCursorGlyph, kTextColor);
    announce(platform::AnnouncementKind::Cursor, horseWords(state, horse));
}

void drawPostedOdds(const GameState& state) {
    setColor(kOddsColor, kBlack);
    for (int horse = 1; horse <= kHorseCount; ++horse) {
        const Cell cell = oddsCellOf(horse);
        moveCursor(cell.row, cell.column);
        writeNumber(state.horses[horse - 1].odds);
    }
}

void drawTurnLine(const GameState& state) {
    setColor(kTextColor, kBlack);
    moveCursor(kTurnRow, kTurnColumn);
    writeText(state.players[state.currentPlayer].name + kTurnText);
}

// The horse a digit key names, or 0 for every other key (the digit 0 included).
int horseOfDigit(const std::string& key) {
    if (key.size() != 1 || key[0] < '1' || key[0] > '9') return 0;
    return key[0] - '0';
}

enum class KeyAction { Nothing, Moved, Picked };

// Acts on one key of the board; `picked` receives the horse when the key picks one. Keys are
// compared as they come, not upper-cased: no letter means anything here, and upper-casing would
// turn the scan codes of Alt+F1, Alt+F4, Alt+F6 and Alt+F9 (h, k, m, p) into the arrows'.
KeyAction actOnKey(GameState& state, const std::string& key, int& picked) {
    const CursorMoves& moves = kCursorMoves[horseAtCursor(state) - 1];
    if (key == keys::kUp) {
        moveBoardCursor(state, moves.up);
    } else if (key == keys::kDown) {
        moveBoardCursor(state, moves.down);
    } else if (key == keys::kLeft || key == keys::kRight) {
        moveBoardCursor(state, moves.across);
    } else if (key == keys::kEnter || key == keys::kSpace) {
        picked = horseAtCursor(state);
        return KeyAction::Picked;
    } else if (int horse = horseOfDigit(key); horse != 0) {
        picked = horse;
        return KeyAction::Picked;
    } else {
        return KeyAction::Nothing;
    }
    return KeyAction::Moved;
}

// Rolls new odds, loads the board and gives the first player the turn.
Entry startBetting(GameState& state) {
    clearScreen();
    setTextMode();
    setPointerLimits(0, 0, kPointerXMax, kPointerYMax);
    rollOdds(state);
    putCursorOn(state, 1);
    loadScreenImage(kBoardImage);
    setViewportFull();
    state.currentPlayer = 0;
    return Entry::runBettingTurn;
}

// One player's turn on the board as it stands: the odds, the turn line, the cursor, then the
// board's loop until a horse is picked. The right button does nothing here.
Entry runBettingTurn(GameState& state) {
    const PlayerTurn turn(playerTurn(state, state.currentPlayer));  // the wager too
    drawPostedOdds(state);
    drawTurnLine(state);
    writeCursorGlyph(state, kCursorGlyph, kTextColor);
    announce(platform::AnnouncementKind::Prompt, state.players[state.currentPlayer].name + "'s turn: pick a horse.");
    announce(platform::AnnouncementKind::Cursor, horseWords(state, horseAtCursor(state)));
    showPointer();
    // A press that has already acted (the standings' Next race, whose row crosses horse 1's box,
    // or the previous player's click on a box) is let go before the board reads the pointer, so one
    // click never picks a horse as well.
    waitForButtonsUp(state, false);
    for (;;) {
        pollMenuPointer(state);
        if (state.pointer.left) {
            if (int horse = horseAtPointer(state.pointer.x, state.pointer.y); horse != 0) {
                return enterWager(state, horse);
            }
        }
        int picked = 0;
        const std::string key = pollKey();
        switch (actOnKey(state, key, picked)) {
        case KeyAction::Picked: return enterWager(state, picked);
        case KeyAction::Moved: break;
        case KeyAction::Nothing:
            if (key.empty()) waitForInput();
            break;
        }
    }
}

}  // namespace

int horseAtCursor(const GameState& state) {
    const int place = state.betCursorRow / kRowsPerHorse;
    return state.betCursorColumn == kLeftCursorColumn ? place : place + kLeftHorses;
}

int horseAtPointer(int x, int y) {
    for (int horse = 1; horse <= kHorseCount; ++horse) {
        const PointerBox& box = kPointerBoxes[horse - 1];
        if (x >= box.xMin && x <= box.xMax && y >= box.yMin && y <= box.yMax) return horse;
    }
    return 0;
}

void registerBetting() {
    registerEntry(Entry::startBetting, startBetting);
    registerEntry(Entry::runBettingTurn, runBettingTurn);
}
