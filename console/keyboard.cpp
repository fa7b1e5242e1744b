// The keyboard: the queue of key texts read without waiting, and the key rules, what each key
// means to a line being typed.
#include "console/keyboard.h"

#include <cstdint>

#include "console/input.h"
#include "platform/keys.h"

namespace {

// The one-byte keys: characters, and the control keys with a meaning here.
LineEdit editOfByte(std::uint8_t code) {
    if (code >= 32) return LineEdit::Character;
    switch (code) {
    case 3: return LineEdit::Break;      // Ctrl+C
    case 8: return LineEdit::Backspace;  // Backspace, Ctrl+H
    case 9: return LineEdit::Tab;
    case 13: return LineEdit::Enter;
    case 29: return LineEdit::Left;          // Ctrl+]
    case 28: return LineEdit::Right;         // Ctrl+backslash
    case 2: return LineEdit::WordLeft;       // Ctrl+B
    case 6: return LineEdit::WordRight;      // Ctrl+F
    case 11: return LineEdit::Home;          // Ctrl+K
    case 14: return LineEdit::End;           // Ctrl+N
    case 5: return LineEdit::EraseToEnd;     // Ctrl+E
    case 27: return LineEdit::EraseLine;     // Esc
    case 21: return LineEdit::EraseLine;     // Ctrl+U
    case 18: return LineEdit::ToggleInsert;  // Ctrl+R
    case 10: return LineEdit::None;          // Ctrl+J
    case 20: return LineEdit::None;          // Ctrl+T: there is no key-label line to toggle
    default: return LineEdit::Refuse;
    }
}

// Whether a scan code is F1 to F12 in any of its forms: alone, or with Shift, Ctrl or Alt.
// Compared as bytes: the codes from 128 on are negative as chars.
bool isFunctionKey(char scanCode) {
    using namespace platform::scan;
    constexpr auto byte = [](char code) { return static_cast<std::uint8_t>(code); };
    constexpr int kCodesPerModifier = 10;  // Shift, Ctrl and Alt each with F1 to F10, in a row
    const std::uint8_t code = byte(scanCode);
    return (code >= byte(kF1) && code <= byte(kF10)) ||
           (code >= byte(kShiftF1) && code < byte(kAltF1) + kCodesPerModifier) ||
           (code >= byte(kF11) && code <= byte(kAltF12));
}

// The keys without a character, by scan code.
LineEdit editOfScanCode(char scanCode) {
    using namespace platform::scan;
    switch (scanCode) {
    case kLeft: return LineEdit::Left;
    case kRight: return LineEdit::Right;
    case kCtrlLeft: return LineEdit::WordLeft;
    case kCtrlRight: return LineEdit::WordRight;
    case kHome: return LineEdit::Home;
    case kEnd: return LineEdit::End;
    case kCtrlEnd: return LineEdit::EraseToEnd;
    case kInsert: return LineEdit::ToggleInsert;
    case kDelete: return LineEdit::Delete;
    default: return isFunctionKey(scanCode) ? LineEdit::None : LineEdit::Refuse;
    }
}

}  // namespace

LineEdit lineEditOf(const std::string& key) {
    if (key.size() == 1) return editOfByte(static_cast<std::uint8_t>(key[0]));
    if (key.size() == 2 && key[0] == '\0') return editOfScanCode(key[1]);
    return LineEdit::None;
}

std::string pollKey() {
    pumpInput();
    std::string key;
    if (takeQueuedKey(key)) return key;
    return {};
}

// A key text of byte 0 and a scan code is left alone: the scan codes of Alt+F1, Alt+F4,
// Alt+F6 and Alt+F9 are the letters h, k, m and p, which would otherwise read as the arrows.
std::string upperCase(std::string_view text) {
    std::string result{text};
    if (result.size() == 2 && result[0] == '\0') return result;
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}
