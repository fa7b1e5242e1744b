// The standings screen: the winner of the last race, the bets settled once, every player's
// money, the player who went broke; then its menu of the next race, the two race settings,
// the main menu, saving the game or the settings, and quitting.
#include "screens/standings.h"

#include <cstdint>
#include <optional>
#include <string>

#include "console/input.h"
#include "console/keyboard.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "console/screen_image.h"
#include "console/waits.h"
#include "core/flow.h"
#include "core/startup.h"
#include "screens/main_menu.h"
#include "screens/saved_games.h"
#include "screens/screens.h"

namespace {

constexpr const char* kImageFile = "GLID1.SCN";

constexpr int kWinnerRow = 1;
constexpr int kWinnerColumn = 25;
constexpr int kWinnerBackground = 0;
constexpr const char* kWinsText = " Wins!";

constexpr int kValueColumn = 13;
constexpr int kValueForeground = 7;  // white on red
constexpr int kValueBackground = 4;
constexpr int kOddsAccuracyRow = 6;
constexpr int kPaceExponentRow = 8;

constexpr int kTextForeground = 15;  // bright white on black
constexpr int kTextBackground = 0;
// The race result of slot k stands on row 3 + k, its money on row 13 + k.
constexpr int kResultFirstRow = 3;
constexpr int kResultNameColumn = 44;
constexpr int kResultMarkColumn = 59;
constexpr int kResultAmountColumn = 62;
constexpr int kMoneyFirstRow = 13;
constexpr int kMoneyNameColumn = 39;
constexpr int kMoneyColumn = 58;
constexpr const char* kWonMark = "+";
constexpr const char* kLostMark = "-";
constexpr const char* kDollar = "$";

constexpr int kBrokeRow = 11;
constexpr int kBrokeTextColumn = 17;
constexpr int kBrokeNameColumn = 31;
constexpr const char* kBrokeText = "IT LOOKS LIKE";
constexpr const char* kBrokeTail = " HAS LOST ALL HIS/HER MONEY.";

constexpr int kFirstRow = 4;
constexpr int kLastRow = 16;
constexpr int kRowStep = 2;
constexpr int kNextRaceRow = 4;
// The menu lines answer the pointer between columns 3 and 22.
constexpr int kPointerLeftX = 16;
constexpr int kPointerRightX = 168;

// An action either stays on the menu (no value) or names the screen that follows.
using MenuAction = std::optional<Entry> (*)(GameState&);

struct MenuItem {
    int cursorRow;
    int pointerY;
    char hotKey;
    MenuAction action;
};

// A setting line: its cursor row and pointer y, and the step the arrows and the right button
// run on it.
struct SettingLine {
    int cursorRow;
    int pointerY;
    void (*step)(GameState&, Step);
};

std::optional<Entry> nextRaceAction(GameState&) { return Entry::startBetting; }
std::optional<Entry> oddsAccuracyAction(GameState& state) {
    stepOddsAccuracy(state, Step::Up);
    return std::nullopt;
}
std::optional<Entry> paceExponentAction(GameState& state) {
    stepPaceExponent(state, Step::Up);
    return std::nullopt;
}
std::optional<Entry> mainMenuAction(GameState&) {
    hidePointer();
    return Entry::showMainMenu;
}
std::optional<Entry> saveGameAction(GameState& state) {
    saveGame(state);
    return std::nullopt;
}
std::optional<Entry> saveConfigAction(GameState& state) {
    saveConfig(state);
    return std::nullopt;
}
std::optional<Entry> quitAction(GameState&) { return Entry::confirmQuit; }

constexpr MenuItem kStandingsMenu[] = {
    {4, 24, 'N', nextRaceAction},
    {6, 40, 'A', oddsAccuracyAction},
    {8, 56, 'S', paceExponentAction},
    {10, 72, 'M', mainMenuAction},
    {12, 88, 'V', saveGameAction},
    {14, 104, 'C', saveConfigAction},
    {16, 120, 'Q', quitAction},
};

constexpr SettingLine kSettingLines[] = {
    {kOddsAccuracyRow, 40, stepOddsAccuracy},
    {kPaceExponentRow, 56, stepPaceExponent},
};

Entry drawStandings(GameState& state, bool pay);
Entry announceBrokePlayer(GameState& state, int slot);
std::optional<Entry> runMenuPass(GameState& state);
std::optional<Entry> clickAction(GameState& state);
std::optional<Entry> keyAction(GameState& state, const std::string& key);
void arrowStep(GameState& state, const std::string& key);
void rightClickStep(GameState& state);
void moveMenuCursor(GameState& state, Step direction);
void writeValue(int row, int value);

// After a race, a new game or a load: settles the bets of the last race.
Entry showStandings(GameState& state) { return drawStandings(state, true); }

// After a refused quit: the same screen, with nobody paid a second time.
Entry redrawStandings(GameState& state) { return drawStandings(state, false); }

Entry drawStandings(GameState& state, bool pay) {
    clearScreen();
    loadScreenImage(kImageFile);
    writeValue(kOddsAccuracyRow, state.options.oddsAccuracy);
    writeValue(kPaceExponentRow, state.options.paceExponent);
    const Horse& winner = state.horses[state.winnerIndex];
    moveCursor(kWinnerRow, kWinnerColumn);
    setColor(winner.color, kWinnerBackground);
    writeText(winner.name + kWinsText);
    setColor(kTextForeground, kTextBackground);
    for (int slot = 0; slot < state.options.playerCount; ++slot) {
        moveCursor(kResultFirstRow + slot, kResultNameColumn);
        writeText(state.players[slot].name);
        moveCursor(kMoneyFirstRow + slot, kMoneyNameColumn);
        writeText(state.players[slot].name);
    }
    settleBets(state, pay);
    for (int slot = 0; slot < state.options.playerCount; ++slot) {
        moveCursor(kMoneyFirstRow + slot, kMoneyColumn);
        writeText(kDollar);
        writeNumberLine(state.players[slot].money);
        // The later slots' money and the menu are never drawn then.
        if (state.players[slot].money < kSmallestWager) return announceBrokePlayer(state, slot);
    }
    state.menuCursorRow = kFirstRow;
    drawMenuArrow(kFirstRow);
    showPointer();
    return Entry::runStandingsMenu;
}

// Ends the running game: the pointer stays hidden until the main menu shows it.
Entry announceBrokePlayer(GameState& state, int slot) {
    drawMessageBox();
    setColor(kTextForeground, kTextBackground);
    moveCursor(kBrokeRow, kBrokeTextColumn);
    writeText(kBrokeText);
    moveCursor(kBrokeRow, kBrokeNameColumn);
    writeText(state.players[slot].name);
    writeText(kBrokeTail);
    waitForKeyOrClick();
    return Entry::showMainMenu;
}

// The menu's loop; it leaves only for the next race, the main menu or the quit dialog.
Entry runStandingsMenu(GameState& state) {
    for (;;) {
        if (std::optional<Entry> next = runMenuPass(state)) return *next;
    }
}

std::optional<Entry> runMenuPass(GameState& state) {
    waitForButtonsUp(state, true);
    pollPointer(state);
    if (state.pointerLeft) {
        if (std::optional<Entry> next = clickAction(state)) return next;
    }
    const std::string key = upperCase(pollKey());
    if (std::optional<Entry> next = keyAction(state, key)) return next;
    arrowStep(state, key);
    if (state.pointerRight) rightClickStep(state);
    if (key.empty() && !state.pointerLeft && !state.pointerRight) waitForInput();
    return std::nullopt;
}

bool pointerOnMenuColumns(const GameState& state) {
    return state.pointerX >= kPointerLeftX && state.pointerX <= kPointerRightX;
}

// A click acts on the clicked line whatever the cursor row; it does not move the cursor.
std::optional<Entry> clickAction(GameState& state) {
    if (!pointerOnMenuColumns(state)) return std::nullopt;
    for (const MenuItem& item : kStandingsMenu) {
        if (item.pointerY != state.pointerY) continue;
        // A click on the next race hides the pointer before the board (which shows it again);
        // the key and Enter start it with the pointer left shown.
        if (item.cursorRow == kNextRaceRow) hidePointer();
        return item.action(state);
    }
    return std::nullopt;
}

std::optional<Entry> cursorRowAction(GameState& state) {
    for (const MenuItem& item : kStandingsMenu) {
        if (item.cursorRow == state.menuCursorRow) return item.action(state);
    }
    return std::nullopt;
}

std::optional<Entry> keyAction(GameState& state, const std::string& key) {
    if (key == keys::kUp) {
        moveMenuCursor(state, Step::Up);
    } else if (key == keys::kDown) {
        moveMenuCursor(state, Step::Down);
    } else if (key == keys::kEnter || key == keys::kSpace) {
        return cursorRowAction(state);
    } else if (key.size() == 1) {
        for (const MenuItem& item : kStandingsMenu) {
            if (item.hotKey == key[0]) return item.action(state);
        }
    }
    return std::nullopt;
}

// The left and right arrows step the setting of the cursor's own row, and only there.
void arrowStep(GameState& state, const std::string& key) {
    if (key != keys::kLeft && key != keys::kRight) return;
    for (const SettingLine& line : kSettingLines) {
        if (line.cursorRow == state.menuCursorRow) {
            line.step(state, key == keys::kRight ? Step::Up : Step::Down);
        }
    }
}

// The right button lowers the setting of the line it is on.
void rightClickStep(GameState& state) {
    if (!pointerOnMenuColumns(state)) return;
    for (const SettingLine& line : kSettingLines) {
        if (line.pointerY == state.pointerY) line.step(state, Step::Down);
    }
}

void moveMenuCursor(GameState& state, Step direction) {
    eraseMenuArrow(state.menuCursorRow);
    if (direction == Step::Up) {
        state.menuCursorRow = state.menuCursorRow == kFirstRow
                                  ? kLastRow
                                  : static_cast<std::int16_t>(state.menuCursorRow - kRowStep);
    } else {
        state.menuCursorRow = state.menuCursorRow == kLastRow
                                  ? kFirstRow
                                  : static_cast<std::int16_t>(state.menuCursorRow + kRowStep);
    }
    drawMenuArrow(state.menuCursorRow);
}

void writeValue(int row, int value) {
    moveCursor(row, kValueColumn);
    setColor(kValueForeground, kValueBackground);
    writeNumberLine(value);
}

}  // namespace

// A winner's amount is the stake times the winner's odds; the stake itself left the money
// when the bet was placed, so it is not paid back on top.
void settleBets(GameState& state, bool pay) {
    const double winningHorse = state.winnerIndex + 1;
    const double odds = state.horses[state.winnerIndex].odds;
    setColor(kTextForeground, kTextBackground);
    for (int slot = 0; slot < state.options.playerCount; ++slot) {
        Player& player = state.players[slot];
        const bool won = player.betHorse == winningHorse;
        const double amount = won ? player.wager * odds : player.wager;
        moveCursor(kResultFirstRow + slot, kResultMarkColumn);
        writeText(won ? kWonMark : kLostMark);
        moveCursor(kResultFirstRow + slot, kResultAmountColumn);
        writeText(kDollar);
        writeNumberLine(amount);
        if (won && pay) player.money += amount;
    }
}

void registerStandings() {
    registerEntry(Entry::showStandings, showStandings);
    registerEntry(Entry::redrawStandings, redrawStandings);
    registerEntry(Entry::runStandingsMenu, runStandingsMenu);
}
