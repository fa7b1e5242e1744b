// What the window needs of X11 itself, beside SDL: kept apart because Xlib's headers define
// macros (None, Bool, Status) that clash with the game's own names.
#pragma once

#include <string>

struct SDL_Window;

namespace window {

// Once SDL's X11 driver has opened its display: a lost connection to it (the X server ends, the
// session logs out) ends the program at once with a message on standard error and status 1.
// Xlib's own answer is exit(), whose handlers would destroy the window over the dead connection
// and wait on it for ever. The game writes its files only between calls into SDL, so no file
// is ever left half written by this ending.
void endOnLostDisplay();

// The size the X server gives the window, in pixels; false when it is not an X11 window. Without
// a window manager SDL takes a full-screen request as done while the window keeps its size.
bool realWindowSize(SDL_Window* shown, int& width, int& height);

// The X resource Xft.dpi of the display DISPLAY names (the desktop's text size, 192 on a
// desktop of double-size pixels), "" when it has none or cannot be reached.
std::string xftDpi();

}  // namespace window
