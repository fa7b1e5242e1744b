// Prompted line input: writes a prompt, echoes and edits the line as it is typed (the keys'
// meanings are the keyboard's key rules) and reads one text or one number from it, asking
// again by itself on a bad line.
#pragma once

#include <string>
#include <string_view>

// Writes the prompt, reads one line, returns it as one text item.
std::string inputText(std::string_view prompt);
// Writes the prompt, reads one line, returns it as one number.
double inputNumber(std::string_view prompt);
// Writes blanks, in the current colours, over the cells where the last line's reply was
// echoed (as far as the screen still holds them), and leaves the cursor where it was. A
// question asked again over its old place calls it first, so no part of the old reply is
// left showing after a shorter new one.
void blankLastReply();
