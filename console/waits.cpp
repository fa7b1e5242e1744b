// The wait for a key or a left click, and the double-line message box the name prompts and
// the end-of-game message stand in.
#include "console/waits.h"

#include <string>

#include "console/input.h"
#include "console/keyboard.h"
#include "console/pointer.h"
#include "console/screen.h"

namespace {

constexpr int kBoxTop = 8;
constexpr int kBoxBottom = 14;
constexpr int kBoxColumn = 14;
constexpr int kBoxInnerWidth = 53;
constexpr int kBoxForeground = 15;
constexpr int kBoxBackground = 0;

std::string boxLine(char left, char fill, char right) {
    std::string line(kBoxInnerWidth + 2, fill);
    line.front() = left;
    line.back() = right;
    return line;
}

// The wait's first step: a press still held from before must be released first. Keys typed
// meanwhile stay queued for the keyboard step.
PointerStatus waitWhileLeftHeld() {
    PointerStatus pointer = pollPointer();
    while (pointer.left) {
        waitForPointerEvent();
        pointer = pollPointer();
    }
    return pointer;
}

}  // namespace

void waitForKeyOrClick() {
    PointerStatus pointer = waitWhileLeftHeld();
    for (;;) {
        if (!pollKey().empty() || pointer.left) return;
        waitForInput();
        pointer = pollPointer();
    }
}

void drawMessageBox() {
    setColor(kBoxForeground, kBoxBackground);
    const std::string top = boxLine('\xC9', '\xCD', '\xBB');
    const std::string middle = boxLine('\xBA', ' ', '\xBA');
    const std::string bottom = boxLine('\xC8', '\xCD', '\xBC');
    for (int row = kBoxTop; row <= kBoxBottom; ++row) {
        moveCursor(row, kBoxColumn);
        writeLine(row == kBoxTop ? top : row == kBoxBottom ? bottom : middle);
    }
}
