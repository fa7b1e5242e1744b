// The quit confirmation, which goes back where the quit came from when refused, and the exit
// with its farewell line.
#include <optional>
#include <string>

#include "console/announce.h"
#include "console/input.h"
#include "console/keyboard.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "console/screen_image.h"
#include "core/flow.h"
#include "core/game_state.h"
#include "screens/announcements.h"
#include "screens/menu.h"
#include "screens/menu_pointer.h"
#include "screens/screens.h"

namespace {

constexpr const char* kImageFile = "GLID5.SCN";

constexpr int kQuestionRow = 5;
constexpr int kQuitRow = 9;
constexpr int kStayRow = 11;
// "<--" at column 34, bright green and blinking; the blanks that wipe it keep those colours.
constexpr MenuArrow kArrow = {34, "<--", 26, 0, 26, 0};

// The quit field is row 9, columns 31 to 33; the stay field rows 11 to 16, columns 9 to 33.
constexpr PointerArea kQuitField = {240, 256, 64, 64};
constexpr PointerArea kStayField = {64, 256, 80, 120};

std::optional<Entry> quitAnswer(GameState&) { return Entry::exitGame; }
std::optional<Entry> stay(GameState& state);

// Y, Enter on the quit line or a click on its field quits; N or the stay line goes back. The
// arrows move the cursor between the two lines.
constexpr MenuItem kAnswers[] = {
    {kQuitRow, 0, 'Y', quitAnswer, nullptr, kQuitField},
    {kStayRow, 0, 'N', stay, nullptr, kStayField},
};

constexpr Menu kDialog = {kAnswers, {}, kQuitRow, kStayRow, kArrow};

// Entry of the dialog: the arrow starts on the quit answer.
Entry confirmQuit(GameState& state) {
    hidePointer();
    clearScreen();
    setTextMode();
    loadScreenImage(kImageFile);
    showPointer();
    // The click on the menu's quit line must not answer here.
    waitForButtonsUp(state, false);
    state.menuCursorRow = kQuitRow;
    drawMenuArrow(kQuitRow, kArrow);
    announce(platform::AnnouncementKind::Prompt, spokenRow(kQuestionRow, 1, kScreenColumns));
    announceMenuLine(kDialog, kQuitRow);
    for (;;) {
        pollMenuPointer(state);
        if (state.pointer.left) {
            if (std::optional<Entry> next = menuClickAction(state, kDialog)) return *next;
        }
        const std::string key = upperCase(pollKey());
        if (std::optional<Entry> next = menuKeyAction(state, kDialog, key)) return *next;
        // A button held where it answers nothing changes nothing until the next event either.
        if (key.empty()) waitForInput();
    }
}

// The farewell stays on the console after the program ends.
Entry exitGame(GameState&) { quitWithFarewell(); }

// Back to the main menu, or to the standings of the last race without settling them again.
std::optional<Entry> stay(GameState& state) {
    hidePointer();
    return state.returnScreen == ScreenId::MainMenu ? Entry::showMainMenu : Entry::redrawStandings;
}

}  // namespace

void registerQuitDialog() {
    registerEntry(Entry::confirmQuit, confirmQuit);
    registerEntry(Entry::exitGame, exitGame);
}
