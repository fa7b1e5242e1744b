// Key codes to key texts for the window.
#include "platform/window/window_keys.h"

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/utf8.h"

namespace window {
namespace {

namespace scan = platform::scan;
using platform::extendedKey;

// The editing and cursor keys, with their Ctrl forms where the terminal gives one (0 where
// Ctrl changes nothing).
struct EditingKey {
    SDL_Keycode key;
    SDL_Keycode keypad;  // the keypad key that is this one with NumLock off
    char plain;
    char ctrl;
};

// Searched from top to bottom by keyDownText. Insert and Delete have 0 for their Ctrl form, so
// Ctrl+Insert gives the same text as Insert alone.
constexpr EditingKey kEditingKeys[] = {
    {SDLK_UP, SDLK_KP_8, scan::kUp, scan::kCtrlUp},
    {SDLK_DOWN, SDLK_KP_2, scan::kDown, scan::kCtrlDown},
    {SDLK_LEFT, SDLK_KP_4, scan::kLeft, scan::kCtrlLeft},
    {SDLK_RIGHT, SDLK_KP_6, scan::kRight, scan::kCtrlRight},
    {SDLK_HOME, SDLK_KP_7, scan::kHome, scan::kCtrlHome},
    {SDLK_END, SDLK_KP_1, scan::kEnd, scan::kCtrlEnd},
    {SDLK_PAGEUP, SDLK_KP_9, scan::kPageUp, scan::kCtrlPageUp},
    {SDLK_PAGEDOWN, SDLK_KP_3, scan::kPageDown, scan::kCtrlPageDown},
    {SDLK_INSERT, SDLK_KP_0, scan::kInsert, 0},
    {SDLK_DELETE, SDLK_KP_PERIOD, scan::kDelete, 0},
};

// The function keys; as in the terminal, Shift, Ctrl and Alt leave them as they are.
std::string functionKey(SDL_Keycode key) {
    // SDL numbers F1 to F10 in one run, and the scan codes are stepped alongside: F3 becomes kF1 +
    // 2. F11 and F12 have scan codes of their own, so they are mapped by name.
    if (key >= SDLK_F1 && key <= SDLK_F10)
        return extendedKey(static_cast<char>(scan::kF1 + (key - SDLK_F1)));
    if (key == SDLK_F11) return extendedKey(scan::kF11);
    if (key == SDLK_F12) return extendedKey(scan::kF12);
    return {};
}

}  // namespace

// keyPressed asks this before keyDownText, so a key claimed here gives the game no text. Either
// Alt counts with Enter, unlike in keyDownText, where only the left one does. F5 and F6 without
// Ctrl fall through to None and go on to the game as function keys.
WindowKey windowKey(SDL_Keycode key, std::uint16_t modifiers) {
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0)
        return WindowKey::FullScreen;
    if (key == SDLK_F11) return WindowKey::FullScreen;
    if (key == SDLK_F5 && ctrl) return WindowKey::Screenshot;
    if (key == SDLK_F6 && ctrl) return WindowKey::Scaling;
    return WindowKey::None;
}

// A text returned here makes keyPressed swallow the typed text that may follow. A plain character
// must therefore give "", or its typed form would be dropped.
std::string keyDownText(SDL_Keycode key, std::uint16_t modifiers) {
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool alt = (modifiers & KMOD_LALT) != 0;
    const bool numLock = (modifiers & KMOD_NUM) != 0;
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "\r";
    case SDLK_BACKSPACE: return "\b";
    case SDLK_TAB: return shift ? extendedKey(scan::kShiftTab) : "\t";
    case SDLK_ESCAPE: return "\x1b";
    default: break;
    }
    for (const EditingKey& editing : kEditingKeys) {
        // With NumLock on, a keypad digit matches nothing in the table and ends as "", leaving the
        // digit to arrive as typed text.
        if (key == editing.key || (key == editing.keypad && !numLock)) {
            return extendedKey(ctrl && editing.ctrl != 0 ? editing.ctrl : editing.plain);
        }
    }
    if (std::string text = functionKey(key); !text.empty()) return text;
    if (key >= SDLK_a && key <= SDLK_z) {
        const char letter = static_cast<char>('a' + (key - SDLK_a));
        // Alt is tested before Ctrl, so Ctrl+Alt with a letter counts as Alt with that letter.
        if (alt) return extendedKey(platform::altLetterScan(letter));
        // Ctrl+A to Ctrl+Z become the bytes 1 to 26: for c, 'c' - 'a' + 1 = 3.
        if (ctrl) return std::string(1, static_cast<char>(letter - 'a' + 1));
        return {};
    }
    if (ctrl && !alt) {
        switch (key) {
        case SDLK_LEFTBRACKET: return "\x1b";
        case SDLK_BACKSLASH: return "\x1c";
        case SDLK_RIGHTBRACKET: return "\x1d";
        default: break;
        }
    }
    return {};
}

// Appends to out without clearing it, one single-byte string for each character kept.
void typedKeys(std::string_view utf8, std::vector<std::string>& out) {
    while (!utf8.empty()) {
        const platform::Utf8Step step = platform::decodeUtf8(utf8);
        if (step.status == platform::Utf8::Unfinished) return;  // a character cut off at the end
        // The bytes are dropped before the status is looked at, so a broken sequence is stepped
        // over and the text after it is still read.
        utf8.remove_prefix(step.length);
        if (step.status != platform::Utf8::Whole) continue;
        if (step.value < 0x20 || step.value == 0x7F)
            continue;  // control codes are keys, never typed text
        const int byte = platform::cp437FromUnicode(step.value);
        if (byte > 0) out.emplace_back(1, static_cast<char>(byte));
    }
}

}  // namespace window
