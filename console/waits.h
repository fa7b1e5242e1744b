// Two small operations several screens share: wait for a key or a left click, and the
// double-line message box in the middle of the screen.
#pragma once

// Returns when a key has been read or the left button pressed; a press held from before must
// be released first, the right button never ends it. The key is used up.
void waitForKeyOrClick();
// The box of rows 8 to 14, columns 14 to 68, bright white on black; leaves the colours at 15 on
// 0 and the cursor at row 15, column 1.
void drawMessageBox();
