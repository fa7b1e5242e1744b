// The main menu: the three settings, a new game, loading a saved game, saving the settings and
// quitting; keys, the cursor arrow, left clicks on its lines and right clicks on its settings.
#include "screens/main_menu.h"

#include <cstdint>
#include <optional>
#include <string>

#include "console/announce.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "console/screen_image.h"
#include "core/flow.h"
#include "core/payout.h"
#include "screens/announcements.h"
#include "screens/menu_pointer.h"
#include "screens/saved_games.h"
#include "screens/screens.h"

namespace {

constexpr const char* kImageFile = "GLID3.SCN";

constexpr int kPlayerCountRow = 4;
constexpr int kOddsAccuracyRow = 6;
constexpr int kPaceExponentRow = 8;

constexpr int kFirstRow = 2;
constexpr int kLastRow = 14;

constexpr int kPointerLimitRight = 636;
constexpr int kPointerLimitBottom = 197;

std::optional<Entry> newGameAction(GameState&) { return Entry::newGame; }
std::optional<Entry> playerCountAction(GameState& state) {
    stepPlayerCount(state, Step::Up);
    return std::nullopt;
}
std::optional<Entry> loadGameAction(GameState& state) { return loadGame(state); }
std::optional<Entry> saveConfigAction(GameState& state) {
    saveSettingsFromMainMenu(state);
    return std::nullopt;
}

constexpr MenuItem kMainMenu[] = {
    {2, 8, 'N', newGameAction},       {4, 24, 'P', playerCountAction},
    {6, 40, 'A', oddsAccuracyAction}, {8, 56, 'S', paceExponentAction},
    {10, 72, 'L', loadGameAction},    {12, 88, 'C', saveConfigAction},
    {14, 104, 'Q', quitAction},
};

constexpr SettingLine kSettingLines[] = {
    {kPlayerCountRow, 24, stepPlayerCount},
    {kOddsAccuracyRow, 40, stepOddsAccuracy},
    {kPaceExponentRow, 56, stepPaceExponent},
};

constexpr Menu kMenu = {kMainMenu, kSettingLines, kFirstRow, kLastRow};

// Entry of the screen: draws everything, puts the arrow on row 2 and hands over to the loop.
Entry showMainMenu(GameState& state) {
    state.returnScreen = ScreenId::MainMenu;
    clearScreen();
    setTextMode();
    setPointerLimits(0, 0, kPointerLimitRight, kPointerLimitBottom);
    loadScreenImage(kImageFile);
    state.menuCursorRow = kFirstRow;
    writeMenuValue(kPlayerCountRow, state.options.playerCount);
    writeMenuValue(kOddsAccuracyRow, state.options.oddsAccuracy);
    writeMenuValue(kPaceExponentRow, state.options.paceExponent);
    drawMenuArrow(kFirstRow);
    announce(platform::AnnouncementKind::Screen, "Main menu");
    announceMenuLine(kMenu, kFirstRow);
    showPointer();
    // The click that led here must not act on the menu.
    waitForButtonsUp(state, false);
    return Entry::runMainMenu;
}

// The loop alone; also where a failed load comes back to, with the screen as it was.
Entry runMainMenu(GameState& state) {
    // A game started or loaded from here begins with no stake outstanding.
    clearWagers(state);
    for (;;) {
        if (std::optional<Entry> next = runMenuPass(state, kMenu)) return *next;
    }
}

// The up steps write one more blank: it wipes the last digit when 100 wraps to 0.
void writeSetting(int row, std::int16_t value, Step step) {
    writeMenuValue(row, value);
    if (step == Step::Up) writeText(" ");
}

}  // namespace

void stepPlayerCount(GameState& state, Step step) {
    state.options.playerCount = steppedPlayerCount(state.options.playerCount, step);
    writeMenuValue(kPlayerCountRow, state.options.playerCount);
    announceMenuLine(kPlayerCountRow, kMenuArrow.column, true);
}

void stepOddsAccuracy(GameState& state, Step step) {
    state.options.oddsAccuracy = steppedSetting(state.options.oddsAccuracy, step);
    writeSetting(kOddsAccuracyRow, state.options.oddsAccuracy, step);
    announceMenuLine(kOddsAccuracyRow, kMenuArrow.column, true);
}

void stepPaceExponent(GameState& state, Step step) {
    state.options.paceExponent = steppedSetting(state.options.paceExponent, step);
    writeSetting(kPaceExponentRow, state.options.paceExponent, step);
    announceMenuLine(kPaceExponentRow, kMenuArrow.column, true);
}

std::optional<Entry> oddsAccuracyAction(GameState& state) {
    stepOddsAccuracy(state, Step::Up);
    return std::nullopt;
}

std::optional<Entry> paceExponentAction(GameState& state) {
    stepPaceExponent(state, Step::Up);
    return std::nullopt;
}

std::optional<Entry> quitAction(GameState&) { return Entry::confirmQuit; }

void registerMainMenu() {
    registerEntry(Entry::showMainMenu, showMainMenu);
    registerEntry(Entry::runMainMenu, runMainMenu);
}
