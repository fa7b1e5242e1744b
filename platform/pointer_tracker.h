// Mouse reports to pointer changes for the game, by the rules of a DOS mouse driver: every press
// and release reaches the game once, a press outside the screen is not the game's, and a release
// always arrives so that no button stays held. Pure code, for every back end with a mouse.
#pragma once

#include <optional>

#include "platform/platform.h"

namespace platform {

// One mouse report, in 1-based cells of the display (a terminal's cells, or the window's picture).
struct MouseReport {
    int button = 0;        // 0 left, 1 middle, 2 right, 3 none (a release in the old encoding)
    bool release = false;  // a button went up
    bool motion = false;   // the pointer moved (with the buttons of `button` held)
    bool wheel = false;
    int x = 1;  // column
    int y = 1;  // row
};

// What the game has been told of the buttons, and where, so that every change reaches it once.
struct PointerTracker {
    bool heldLeft = false;  // as last reported to the game
    bool heldRight = false;
    int row = 1;  // last cell reported, 1 to 25
    int column = 1;
};

// Turns a mouse report into a pointer event for the game, or nothing. The 80 x 25 screen
// stands with its top-left cell at display cell (originRow + 1, originColumn + 1); when
// screenShown is false the game is not on the display at all. A press outside the screen is
// ignored; a release always reaches the game (at the nearest screen cell), so no button ever
// stays held; the wheel and the middle button are ignored.
std::optional<InputEvent> trackPointer(PointerTracker& tracker, const MouseReport& report,
                                       int originRow, int originColumn, bool screenShown);

}  // namespace platform
