// The keyboard: a queue of key texts read without waiting, and prompted line input that
// echoes, edits and reads one text or one number, asking again by itself on a bad line.
#pragma once

#include <string>
#include <string_view>

// Key texts of the keys without a character: byte 0, then the PC scan code.
namespace keys {
inline const std::string kUp{"\0H", 2};
inline const std::string kDown{"\0P", 2};
inline const std::string kLeft{"\0K", 2};
inline const std::string kRight{"\0M", 2};
inline const std::string kHome{"\0G", 2};
inline const std::string kEnd{"\0O", 2};
inline const std::string kPageUp{"\0I", 2};
inline const std::string kPageDown{"\0Q", 2};
inline const std::string kInsert{"\0R", 2};
inline const std::string kDelete{"\0S", 2};
inline const std::string kCtrlLeft{"\0s", 2};
inline const std::string kCtrlRight{"\0t", 2};
inline const std::string kCtrlEnd{"\0u", 2};
inline std::string functionKey(int n) {  // F1 to F10: scan codes 59 to 68
    return std::string{'\0', static_cast<char>(58 + n)};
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
// Writes the prompt, reads one line, returns it as one text item.
std::string inputText(std::string_view prompt);
// Writes the prompt, reads one line, returns it as one number.
double inputNumber(std::string_view prompt);
// Writes blanks, in the current colours, over the cells where the last line's reply was
// echoed (as far as the screen still holds them), and leaves the cursor where it was. A
// question asked again over its old place calls it first, so no part of the old reply is
// left showing after a shorter new one.
void blankLastReply();
