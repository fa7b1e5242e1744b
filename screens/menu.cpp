// What the main menu and the standings menu share: one pass of a menu's loop, the cursor
// arrow, and the settings' values on their lines.
#include "screens/menu.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/input.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "screens/announcements.h"
#include "screens/menu_pointer.h"

namespace {

constexpr int kRowStep = 2;

constexpr int kValueColumn = 13;
constexpr int kValueForeground = 7;  // white on red
constexpr int kValueBackground = 4;

// The menu lines answer the pointer between columns 3 and 22.
constexpr int kPointerLeftX = 16;
// A column is 8 units wide, so column 22 starts at (22 - 1) * 8 = 168.
constexpr int kPointerRightX = 168;

bool pointerOnMenuColumns(const GameState& state) {
    return state.pointer.x >= kPointerLeftX && state.pointer.x <= kPointerRightX;
}

bool clickHits(const GameState& state, const MenuItem& item) {
    // An item with its own area ignores pointerY, which is why the quit dialog can leave it at 0.
    if (!item.clickArea.empty()) return item.clickArea.holds(state.pointer.x, state.pointer.y);
    return pointerOnMenuColumns(state) && item.pointerY == state.pointer.y;
}

std::optional<Entry> cursorRowAction(GameState& state, const Menu& menu) {
    for (const MenuItem& item : menu.items) {
        if (item.cursorRow == state.menuCursorRow) return item.action(state);
    }
    return std::nullopt;
}

void moveMenuCursor(GameState& state, const Menu& menu, Step direction) {
    eraseMenuArrow(state.menuCursorRow, menu.arrow);
    const int row = state.menuCursorRow;
    if (direction == Step::Up) {
        state.menuCursorRow = static_cast<std::int16_t>(row == menu.firstRow ? menu.lastRow : row - kRowStep);
    } else {
        state.menuCursorRow = static_cast<std::int16_t>(row == menu.lastRow ? menu.firstRow : row + kRowStep);
    }
    drawMenuArrow(state.menuCursorRow, menu.arrow);
    announceMenuLine(menu, state.menuCursorRow);
}

}  // namespace

// A click acts on the clicked line whatever the cursor row; it does not move the cursor.
std::optional<Entry> menuClickAction(GameState& state, const Menu& menu) {
    for (const MenuItem& item : menu.items) {
        if (clickHits(state, item))
            return (item.clickAction ? item.clickAction : item.action)(state);
    }
    return std::nullopt;
}

std::optional<Entry> menuKeyAction(GameState& state, const Menu& menu, const std::string& key) {
    if (key == keys::kUp) {
        moveMenuCursor(state, menu, Step::Up);
    } else if (key == keys::kDown) {
        moveMenuCursor(state, menu, Step::Down);
    } else if (key == keys::kEnter || key == keys::kSpace) {
        return cursorRowAction(state, menu);
    } else if (key.size() == 1) {
        // Hot keys are compared exactly and the callers here pass upper-cased keys, so a table
        // entry must be a capital letter. The action runs without moving the cursor.
        for (const MenuItem& item : menu.items) {
            if (item.hotKey == key[0]) return item.action(state);
        }
    }
    return std::nullopt;
}

namespace {

// The left and right arrows step the setting of the cursor's own row, and only there.
void arrowStep(GameState& state, const Menu& menu, const std::string& key) {
    if (key != keys::kLeft && key != keys::kRight) return;
    for (const SettingLine& line : menu.settings) {
        if (line.cursorRow == state.menuCursorRow)
            line.step(state, key == keys::kRight ? Step::Up : Step::Down);
    }
}

// The right button lowers the setting of the line it is on.
void rightClickStep(GameState& state, const Menu& menu) {
    if (!pointerOnMenuColumns(state)) return;
    for (const SettingLine& line : menu.settings) {
        if (line.pointerY == state.pointer.y) line.step(state, Step::Down);
    }
}

}  // namespace

std::optional<Entry> runMenuPass(GameState& state, const Menu& menu) {
    waitForButtonsUp(state, true);
    pollMenuPointer(state);
    if (state.pointer.left) {
        if (std::optional<Entry> next = menuClickAction(state, menu)) return next;
    }
    const std::string key = upperCase(pollKey());
    if (std::optional<Entry> next = menuKeyAction(state, menu, key)) return next;
    arrowStep(state, menu, key);
    if (state.pointer.right) rightClickStep(state, menu);
    if (key.empty() && !state.pointer.left && !state.pointer.right) waitForInput();
    return std::nullopt;
}

void drawMenuArrow(int row, const MenuArrow& arrow) {
    moveCursor(row, arrow.column);
    setColor(arrow.foreground, arrow.background);
    writeText(arrow.text);
}

void eraseMenuArrow(int row, const MenuArrow& arrow) {
    moveCursor(row, arrow.column);
    setColor(arrow.eraseForeground, arrow.eraseBackground);
    // One blank for each character of the arrow: the default text is three characters long and
    // gets three blanks.
    writeText(std::string(std::string_view(arrow.text).size(), ' '));
}

void writeMenuValue(int row, int value) {
    moveCursor(row, kValueColumn);
    setColor(kValueForeground, kValueBackground);
    writeNumber(value);
}
