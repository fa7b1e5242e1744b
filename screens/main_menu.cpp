// The main menu: the three settings, a new game, loading a saved game, saving the settings and
// quitting; keys, the cursor arrow, left clicks on its lines and right clicks on its settings.
#include "screens/main_menu.h"

#include <cstdint>
#include <optional>
#include <string>

#include "console/input.h"
#include "console/keyboard.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "console/screen_image.h"
#include "core/flow.h"
#include "core/startup.h"
#include "screens/saved_games.h"
#include "screens/screens.h"

namespace {

constexpr const char* kImageFile = "GLID3.SCN";

constexpr int kValueColumn = 13;
constexpr int kValueForeground = 7;  // white on red
constexpr int kValueBackground = 4;
constexpr int kPlayerCountRow = 4;
constexpr int kOddsAccuracyRow = 6;
constexpr int kPaceExponentRow = 8;

constexpr int kArrowColumn = 24;
constexpr int kArrowForeground = 26;  // bright green, blinking
constexpr int kArrowBackground = 0;
inline const std::string kArrow = "\xAE--";
inline const std::string kArrowBlanks = "   ";

constexpr int kFirstRow = 2;
constexpr int kLastRow = 14;
constexpr int kRowStep = 2;

// The menu lines answer the pointer between columns 3 and 22.
constexpr int kPointerLeftX = 16;
constexpr int kPointerRightX = 168;
constexpr int kPointerLimitRight = 636;
constexpr int kPointerLimitBottom = 197;

constexpr std::int16_t kFewestPlayers = 1;
constexpr std::int16_t kMostPlayers = kMaxPlayers;
constexpr std::int16_t kSettingStep = 5;
constexpr std::int16_t kLowestSetting = 0;
constexpr std::int16_t kHighestSetting = 100;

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

std::optional<Entry> newGameAction(GameState&) { return Entry::newGame; }
std::optional<Entry> playerCountAction(GameState& state) {
    stepPlayerCount(state, Step::Up);
    return std::nullopt;
}
std::optional<Entry> oddsAccuracyAction(GameState& state) {
    stepOddsAccuracy(state, Step::Up);
    return std::nullopt;
}
std::optional<Entry> paceExponentAction(GameState& state) {
    stepPaceExponent(state, Step::Up);
    return std::nullopt;
}
std::optional<Entry> loadGameAction(GameState& state) { return loadGame(state); }
std::optional<Entry> saveConfigAction(GameState& state) {
    saveConfig(state);
    return std::nullopt;
}
std::optional<Entry> quitAction(GameState&) { return Entry::confirmQuit; }

constexpr MenuItem kMainMenu[] = {
    {2, 8, 'N', newGameAction},
    {4, 24, 'P', playerCountAction},
    {6, 40, 'A', oddsAccuracyAction},
    {8, 56, 'S', paceExponentAction},
    {10, 72, 'L', loadGameAction},
    {12, 88, 'C', saveConfigAction},
    {14, 104, 'Q', quitAction},
};

constexpr SettingLine kSettingLines[] = {
    {kPlayerCountRow, 24, stepPlayerCount},
    {kOddsAccuracyRow, 40, stepOddsAccuracy},
    {kPaceExponentRow, 56, stepPaceExponent},
};

std::optional<Entry> runMenuPass(GameState& state);
std::optional<Entry> clickAction(GameState& state);
std::optional<Entry> keyAction(GameState& state, const std::string& key);
void arrowStep(GameState& state, const std::string& key);
void rightClickStep(GameState& state);
void moveMenuCursor(GameState& state, Step direction);
void writeValue(int row, int value);

// Entry of the screen: draws everything, puts the arrow on row 2 and hands over to the loop.
Entry showMainMenu(GameState& state) {
    state.returnScreen = kReturnMain;
    clearScreen();
    setTextMode();
    setPointerLimits(0, 0, kPointerLimitRight, kPointerLimitBottom);
    loadScreenImage(kImageFile);
    state.menuCursorRow = kFirstRow;
    writeValue(kPlayerCountRow, state.options.playerCount);
    writeValue(kOddsAccuracyRow, state.options.oddsAccuracy);
    writeValue(kPaceExponentRow, state.options.paceExponent);
    drawMenuArrow(kFirstRow);
    showPointer();
    // The click that led here must not act on the menu.
    waitForButtonsUp(state, false);
    return Entry::runMainMenu;
}

// The loop alone; also where a failed load comes back to, with the screen as it was.
Entry runMainMenu(GameState& state) {
    // A game started or loaded from here begins with no stake outstanding.
    for (Player& player : state.players) player.wager = 0;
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
    for (const MenuItem& item : kMainMenu) {
        if (item.pointerY == state.pointerY) return item.action(state);
    }
    return std::nullopt;
}

std::optional<Entry> cursorRowAction(GameState& state) {
    for (const MenuItem& item : kMainMenu) {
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
        for (const MenuItem& item : kMainMenu) {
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
    writeNumber(value);
}

// Steps by five from whatever value is held, wrapping past either end.
std::int16_t steppedSetting(std::int16_t value, Step step) {
    if (step == Step::Up) {
        const int raised = value + kSettingStep;
        return raised > kHighestSetting ? kLowestSetting : static_cast<std::int16_t>(raised);
    }
    const int lowered = value - kSettingStep;
    return lowered < kLowestSetting ? kHighestSetting : static_cast<std::int16_t>(lowered);
}

// The up steps write one more blank: it wipes the last digit when 100 wraps to 0.
void writeSetting(int row, std::int16_t value, Step step) {
    writeValue(row, value);
    if (step == Step::Up) writeText(" ");
}

}  // namespace

void stepPlayerCount(GameState& state, Step step) {
    std::int16_t& count = state.options.playerCount;
    if (step == Step::Up) {
        count = count >= kMostPlayers ? kFewestPlayers : static_cast<std::int16_t>(count + 1);
    } else {
        count = count <= kFewestPlayers ? kMostPlayers : static_cast<std::int16_t>(count - 1);
    }
    writeValue(kPlayerCountRow, count);
}

void stepOddsAccuracy(GameState& state, Step step) {
    state.options.oddsAccuracy = steppedSetting(state.options.oddsAccuracy, step);
    writeSetting(kOddsAccuracyRow, state.options.oddsAccuracy, step);
}

void stepPaceExponent(GameState& state, Step step) {
    state.options.paceExponent = steppedSetting(state.options.paceExponent, step);
    writeSetting(kPaceExponentRow, state.options.paceExponent, step);
}

void drawMenuArrow(int row) {
    moveCursor(row, kArrowColumn);
    setColor(kArrowForeground, kArrowBackground);
    writeText(kArrow);
}

void eraseMenuArrow(int row) {
    moveCursor(row, kArrowColumn);
    setColor(0, 0);
    writeText(kArrowBlanks);
}

void registerMainMenu() {
    registerEntry(Entry::showMainMenu, showMainMenu);
    registerEntry(Entry::runMainMenu, runMainMenu);
}
