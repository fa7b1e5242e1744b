// The window's keyboard: SDL's key events and typed text to the game's key texts, the same
// texts the terminal back end gives, but with a real Alt key (Alt with a letter is byte 0 and
// the letter's scan code). Pure code over SDL's key codes, so it is tested without a display.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <string>
#include <string_view>
#include <vector>

namespace window {

// The key text of a key going down, or "" when the key is a character (it arrives as typed
// text) or means nothing to the game. Only the left Alt is Alt: the right one is AltGr on
// many keyboards, where it types characters.
std::string keyDownText(SDL_Keycode key, std::uint16_t modifiers);
// The keys the window keeps for itself; none of them reaches the game.
enum class WindowKey : unsigned char {
    None,
    FullScreen,  // Alt+Enter or F11: full screen and back
    Screenshot,  // Ctrl+F5: the picture as a PNG in the pictures folder
    Scaling,     // Ctrl+F6: filling the window, whole pixels, smooth filling, in turn
};
WindowKey windowKey(SDL_Keycode key, std::uint16_t modifiers);
// The key texts of typed text (UTF-8): each character's code-page-437 byte; characters the
// code page lacks, control codes and broken sequences are dropped.
void typedKeys(std::string_view utf8, std::vector<std::string>& out);

}  // namespace window
