// The keyboard: a queue of key texts read without waiting, the key texts of the keys without a
// character, and the key rules of line input (what each key does to the line being typed).
#pragma once

#include <string>
#include <string_view>

#include "platform/keys.h"

// Key texts of the keys without a character: byte 0, then the PC scan code.
namespace keys {
inline const std::string kUp = platform::extendedKey(platform::scan::kUp);
inline const std::string kDown = platform::extendedKey(platform::scan::kDown);
inline const std::string kLeft = platform::extendedKey(platform::scan::kLeft);
inline const std::string kRight = platform::extendedKey(platform::scan::kRight);
inline const std::string kHome = platform::extendedKey(platform::scan::kHome);
inline const std::string kEnd = platform::extendedKey(platform::scan::kEnd);
inline const std::string kPageUp = platform::extendedKey(platform::scan::kPageUp);
inline const std::string kPageDown = platform::extendedKey(platform::scan::kPageDown);
inline const std::string kInsert = platform::extendedKey(platform::scan::kInsert);
inline const std::string kDelete = platform::extendedKey(platform::scan::kDelete);
inline const std::string kCtrlLeft = platform::extendedKey(platform::scan::kCtrlLeft);
inline const std::string kCtrlRight = platform::extendedKey(platform::scan::kCtrlRight);
inline const std::string kCtrlEnd = platform::extendedKey(platform::scan::kCtrlEnd);
inline std::string functionKey(int n) {  // F1 to F10
    return platform::extendedKey(static_cast<char>(platform::scan::kF1 + n - 1));
}
inline const std::string kEnter{"\r"};
inline const std::string kEscape{"\x1b"};
inline const std::string kBackspace{"\b"};
inline const std::string kTab{"\t"};
inline const std::string kSpace{" "};
inline const std::string kCtrlC{"\x03"};
}  // namespace keys

// The oldest waiting key text, removed from the queue, or "" at once when none waits.
std::string pollKey();
// a to z become A to Z; every other byte stays.
std::string upperCase(std::string_view text);

// What a key does to the line being typed (console/line_input.h).
enum class LineEdit {
    None,  // ignored without a sound
    Refuse,
    Character,
    Enter,
    Backspace,
    Delete,
    Left,
    Right,
    WordLeft,
    WordRight,
    Home,
    End,
    EraseToEnd,
    EraseLine,
    ToggleInsert,
    Tab,
    Break,
};

// The key rule: the characters, the control keys and the keys without a character that edit
// the line; the function keys are ignored, every other key refused (with a beep).
LineEdit lineEditOf(const std::string& key);
