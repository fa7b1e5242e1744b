// The browser page's input as the game's: key presses as the browser reports them (the key's
// place on the keyboard, the character or name it gives, the modifiers held) become key texts,
// and mouse reports in picture pixels become pointer changes. Pure code, so the tests feed it
// any report without a browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/pointer_tracker.h"

namespace web {

// Modifier bits as the page sends them.
constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;
constexpr int kMeta = 8;

// The key text of one key press: `code` is the key's place (KeyboardEvent.code: "KeyA",
// "Numpad7", "F1"), `key` what it gives (KeyboardEvent.key in UTF-8: "a", "é", "Enter",
// "Home" for the keypad's 7 without NumLock). "" when the press means nothing to the game.
std::string keyText(std::string_view code, std::string_view key, int modifiers);

// One mouse report, at a point of the 720 x 400 picture (it may lie outside it: a drag that
// left the picture, a release over the bars).
struct MouseReport {
    enum class Kind { Move, Press, Release, Leave } kind = Kind::Move;
    int button = 0;   // for Press and Release: 0 left, 1 middle, 2 right
    int buttons = 0;  // for Move, the buttons held (MouseEvent.buttons: 1 left, 2 right, 4 middle)
    int x = 0;        // picture pixels, 0 to 719 inside
    int y = 0;        // picture pixels, 0 to 399 inside
};

// What the game has been told of the buttons and where, and whether the mouse is over the
// picture (its mark is shown only then).
struct PointerTracker {
    platform::PointerTracker game;
    bool over = false;
};

// Turns a mouse report into a pointer change for the game, or nothing, by the mouse driver's
// rules (platform/pointer_tracker.h): a press outside the picture is not the game's, a release
// always reaches it, the middle button is ignored, a move counts when it changes the cell.
std::optional<platform::InputEvent> trackPointer(PointerTracker& tracker, const MouseReport& report);

}  // namespace web
