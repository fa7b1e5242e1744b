// What the menus share: a menu is a table of lines (cursor row, pointer y, hot key, action) and
// of setting lines, run by one poll pass; the quit dialog's two answers are such lines too.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/flow.h"
#include "core/game_state.h"

// An action either stays on the menu (no value) or names the screen that follows.
using MenuAction = std::optional<Entry> (*)(GameState&);

// A field of the screen in pointer units, every bound included; the default holds no point.
struct PointerArea {
    int xMin = 0, xMax = -1, yMin = 0, yMax = -1;

    bool empty() const { return xMax < xMin; }
    bool holds(int x, int y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
};

struct MenuItem {
    int cursorRow;
    int pointerY;  // the line answers the pointer at this y, between columns 3 and 22
    char hotKey;
    MenuAction action;
    MenuAction clickAction = nullptr;  // what a left click runs instead, when it differs
    PointerArea clickArea = {};        // where a click answers instead of the line, when given
};

// The cursor arrow: its column, its text, and the colours it is drawn and wiped in.
struct MenuArrow {
    int column;
    const char* text;
    int foreground, background;
    int eraseForeground, eraseBackground;
};

// Character 174 and "--" at column 24, blinking bright green on black, wiped in black.
inline constexpr MenuArrow kMenuArrow = {24, "\xAE--", 26, 0, 0, 0};

// A setting line: the arrows step it with the cursor on its row, the right button lowers it.
struct SettingLine {
    int cursorRow;
    int pointerY;
    void (*step)(GameState&, Step);
};

struct Menu {
    std::span<const MenuItem> items;
    std::span<const SettingLine> settings;
    int firstRow;  // the cursor wraps between the first and the last line
    int lastRow;
    MenuArrow arrow = kMenuArrow;
};

// One pass of a menu's loop: wait out a held button, poll the pointer and act on a left
// click, read one key and act on it, step the cursor row's setting by the left and right
// arrows, lower a setting by the right button. Returns the next screen when an action leaves.
std::optional<Entry> runMenuPass(GameState& state, const Menu& menu);
// The parts of a pass for a screen with a loop of its own: the left click's action (it does not
// move the cursor), and one key's: the up and down arrows, Enter or Space on the cursor's line,
// a hot key.
std::optional<Entry> menuClickAction(GameState& state, const Menu& menu);
std::optional<Entry> menuKeyAction(GameState& state, const Menu& menu, const std::string& key);

void drawMenuArrow(int row, const MenuArrow& arrow = kMenuArrow);
void eraseMenuArrow(int row, const MenuArrow& arrow = kMenuArrow);
// A setting's value on its menu line: white on red from column 13 of the row, the cursor left
// just after it.
void writeMenuValue(int row, int value);
