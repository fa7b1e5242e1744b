// The betting board's places: which horse the cursor is on, and which box holds a point.
#pragma once

#include "core/game_state.h"

int horseAtCursor(const GameState& state);
int horseAtPointer(int x, int y);  // 0 when no box holds the point
