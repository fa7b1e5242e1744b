// What the main menu and the standings menu share: a menu is a table of lines (cursor row,
// pointer y, hot key, action) and of setting lines, run by one poll pass.
#pragma once

#include <optional>
#include <span>

#include "core/flow.h"
#include "core/game_state.h"

// An action either stays on the menu (no value) or names the screen that follows.
using MenuAction = std::optional<Entry> (*)(GameState&);

struct MenuItem {
    int cursorRow;
    int pointerY;  // the line answers the pointer at this y, between columns 3 and 22
    char hotKey;
    MenuAction action;
    MenuAction clickAction = nullptr;  // what a left click runs instead, when it differs
};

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
};

// One pass of a menu's loop: wait out a held button, poll the pointer and act on a left
// click, read one key and act on it, step the cursor row's setting by the left and right
// arrows, lower a setting by the right button. Returns the next screen when an action leaves.
std::optional<Entry> runMenuPass(GameState& state, const Menu& menu);

// The cursor arrow: character 174 and "--" at column 24, blinking bright green on black.
void drawMenuArrow(int row);
void eraseMenuArrow(int row);
