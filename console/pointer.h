// The pointer: a two-button mouse behind the classic driver services, in units of a
// 640 x 200 virtual screen, eight per text cell. Without a device every poll reads both
// buttons up at 0, 0.
#pragma once

#include <cstdint>

struct PointerStatus {
    bool left = false;  // held at this poll
    bool right = false;
    std::int16_t x = 0;  // 0 to 639: 8 x (column - 1)
    std::int16_t y = 0;  // 0 to 199: 8 x (row - 1)
};

int resetPointer();  // service 0: -1 with a device, 0 without; the pointer is hidden
void showPointer();  // service 1: counter up by one, unless already 0
void hidePointer();  // service 2: counter down by one
// Service 3. A press is never lost: a press whose release is already queued is still seen as
// held by this poll, and the release applies at the next one.
PointerStatus pollPointer();
void setPointerLimits(int xMin, int yMin, int xMax, int yMax);  // services 7 and 8
void setPointerPosition(int x, int y);                          // service 4, unused by the game
// Applies every queued pointer change to the driver's state at once (while a line is typed).
void absorbQueuedPointerEvents();
// Back to the state before resetPointer (tests).
void clearPointerState();
int pointerVisibility();  // the driver's counter: the mark shows only at 0
bool pointerShown();
