// The quit confirmation, which goes back where the quit came from when refused, and the exit
// with its farewell line.
#include <string>

#include "console/input.h"
#include "console/keyboard.h"
#include "console/pointer.h"
#include "console/program_end.h"
#include "console/screen.h"
#include "console/screen_image.h"
#include "core/flow.h"
#include "core/game_state.h"
#include "screens/screens.h"

namespace {

constexpr const char* kImageFile = "GLID5.SCN";

constexpr int kQuitRow = 9;
constexpr int kStayRow = 11;
constexpr int kArrowColumn = 34;
constexpr int kArrowForeground = 26;  // bright green, blinking; also for the blanks erasing it
constexpr int kArrowBackground = 0;
inline const std::string kArrow = "<--";
inline const std::string kArrowBlanks = "   ";

// The quit field is row 9, columns 31 to 33; the stay field rows 11 to 16, columns 9 to 33.
constexpr int kQuitFieldY = 64;
constexpr int kQuitFieldLeftX = 240;
constexpr int kQuitFieldRightX = 256;
constexpr int kStayFieldLeftX = 64;
constexpr int kStayFieldRightX = 256;
constexpr int kStayFieldTopY = 80;
constexpr int kStayFieldBottomY = 120;

void drawArrow(int row);
void eraseArrow(int row);
Entry stay(GameState& state);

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
    drawArrow(kQuitRow);
    for (;;) {
        pollPointer(state);
        if (state.pointerLeft) {
            const int x = state.pointerX;
            const int y = state.pointerY;
            if (y == kQuitFieldY && x >= kQuitFieldLeftX && x <= kQuitFieldRightX) {
                return Entry::exitGame;
            }
            if (x >= kStayFieldLeftX && x <= kStayFieldRightX && y >= kStayFieldTopY &&
                y <= kStayFieldBottomY) {
                return stay(state);
            }
        }
        const std::string key = upperCase(pollKey());
        if (key == "Y") return Entry::exitGame;
        if (key == "N") return stay(state);
        if (key == keys::kUp || key == keys::kDown) {
            eraseArrow(state.menuCursorRow);
            state.menuCursorRow = state.menuCursorRow == kQuitRow ? kStayRow : kQuitRow;
            drawArrow(state.menuCursorRow);
        } else if (key == keys::kEnter || key == keys::kSpace) {
            return state.menuCursorRow == kQuitRow ? Entry::exitGame : stay(state);
        }
        // A button held where it answers nothing changes nothing until the next event either.
        if (key.empty()) waitForInput();
    }
}

// The farewell stays on the console after the program ends.
Entry exitGame(GameState&) { quitWithFarewell(); }

// Back to the main menu, or to the standings of the last race without settling them again.
Entry stay(GameState& state) {
    hidePointer();
    return state.returnScreen == kReturnMain ? Entry::showMainMenu : Entry::redrawStandings;
}

void drawArrow(int row) {
    moveCursor(row, kArrowColumn);
    setColor(kArrowForeground, kArrowBackground);
    writeText(kArrow);
}

void eraseArrow(int row) {
    moveCursor(row, kArrowColumn);
    setColor(kArrowForeground, kArrowBackground);
    writeText(kArrowBlanks);
}

}  // namespace

void registerQuitDialog() {
    registerEntry(Entry::confirmQuit, confirmQuit);
    registerEntry(Entry::exitGame, exitGame);
}
