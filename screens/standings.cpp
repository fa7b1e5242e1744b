// The standings screen: the winner of the last race, the bets settled once, every player's
// money, the player who went broke; then its menu of the next race, the two race settings,
// the main menu, saving the game or the settings, and quitting.
#include <cstdint>
#include <optional>
#include <string>

#include "console/announce.h"
#include "console/number_text.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "console/screen_image.h"
#include "console/waits.h"
#include "core/flow.h"
#include "core/payout.h"
#include "screens/announcements.h"
#include "screens/main_menu.h"
#include "screens/menu_pointer.h"
#include "screens/saved_games.h"
#include "screens/screens.h"

namespace {

constexpr const char* kImageFile = "GLID1.SCN";

constexpr int kWinnerRow = 1;
constexpr int kWinnerColumn = 25;
constexpr int kWinnerBackground = 0;
constexpr const char* kWinsText = " Wins!";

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
// The frame's right side stands in column 80: a figure after the dollar sign has the columns
// up to it.
constexpr int kFrameColumn = 80;

constexpr int kBrokeRow = 11;
constexpr int kBrokeTextColumn = 17;
constexpr int kBrokeNameColumn = 31;
constexpr const char* kBrokeText = "IT LOOKS LIKE";
constexpr const char* kBrokeTail = " HAS LOST ALL HIS/HER MONEY.";

constexpr int kFirstRow = 4;
constexpr int kLastRow = 16;

std::optional<Entry> nextRaceAction(GameState&) { return Entry::startBetting; }
// A click on the next race hides the pointer before the board (which shows it again); the key
// and Enter start it with the pointer left shown.
std::optional<Entry> nextRaceByClick(GameState& state) {
    hidePointer();
    return nextRaceAction(state);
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
    saveSettingsFromStandings(state);
    return std::nullopt;
}

constexpr MenuItem kStandingsMenu[] = {
    {4, 24, 'N', nextRaceAction, nextRaceByClick},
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

constexpr Menu kMenu = {kStandingsMenu, kSettingLines, kFirstRow, kLastRow};

Entry drawStandings(GameState& state, bool pay);
void drawBetResults(const GameState& state);
Entry announceBrokePlayer(GameState& state, int slot);
void writeFigureLine(double value, int column);

// After a race, a new game or a load: settles the bets of the last race.
Entry showStandings(GameState& state) { return drawStandings(state, true); }

// After a refused quit: the same screen, with nobody paid a second time.
Entry redrawStandings(GameState& state) { return drawStandings(state, false); }

Entry drawStandings(GameState& state, bool pay) {
    clearScreen();
    loadScreenImage(kImageFile);
    announce(platform::AnnouncementKind::Screen, "Between races");
    writeMenuValue(kOddsAccuracyRow, state.options.oddsAccuracy);
    writeMenuValue(kPaceExponentRow, state.options.paceExponent);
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
    drawBetResults(state);
    if (pay) payWinners(state);
    for (int slot = 0; pay && slot < state.options.playerCount; ++slot) {
        announce(platform::AnnouncementKind::Result, resultWords(state, slot));
    }
    for (int slot = 0; slot < state.options.playerCount; ++slot) {
        moveCursor(kMoneyFirstRow + slot, kMoneyColumn);
        writeText(kDollar);
        writeFigureLine(state.players[slot].money, kMoneyColumn + 1);
        // The later slots' money and the menu are never drawn then.
        if (isBroke(state.players[slot])) return announceBrokePlayer(state, slot);
    }
    state.menuCursorRow = kFirstRow;
    drawMenuArrow(kFirstRow);
    announceMenuLine(kMenu, kFirstRow);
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
    announce(platform::AnnouncementKind::Message,
             state.players[slot].name + " has lost all his or her money. The game is over.");
    announce(platform::AnnouncementKind::Prompt, "Press a key for the main menu.");
    waitForKeyOrClick();
    // A press that ended the wait is still held: the main menu lets it go first.
    pollMenuPointer(state);
    return Entry::showMainMenu;
}

// The menu's loop; it leaves only for the next race, the main menu or the quit dialog.
Entry runStandingsMenu(GameState& state) {
    for (;;) {
        if (std::optional<Entry> next = runMenuPass(state, kMenu)) return *next;
    }
}

// A figure from its column to the frame, however many digits it has.
void writeFigureLine(double value, int column) {
    writeLine(numberScreenFormWithin(value, kFrameColumn - column));
}

// Each taking player's mark, + for a winner, - for a loser, and the amount won or lost.
void drawBetResults(const GameState& state) {
    setColor(kTextForeground, kTextBackground);
    for (int slot = 0; slot < state.options.playerCount; ++slot) {
        const BetResult result = betResult(state, slot);
        moveCursor(kResultFirstRow + slot, kResultMarkColumn);
        writeText(result.won ? kWonMark : kLostMark);
        moveCursor(kResultFirstRow + slot, kResultAmountColumn);
        writeText(kDollar);
        writeFigureLine(result.amount, kResultAmountColumn + 1);
    }
}

}  // namespace

void registerStandings() {
    registerEntry(Entry::showStandings, showStandings);
    registerEntry(Entry::redrawStandings, redrawStandings);
    registerEntry(Entry::runStandingsMenu, runStandingsMenu);
}
