// The betting board and the wager entry.
#pragma once

#include "core/flow.h"
#include "core/game_state.h"

int horseAtCursor(const GameState& state);
int horseAtPointer(int x, int y);  // 0 when no box holds the point
// Records the pick, asks the stake, takes it from the money; next turn or the race.
Entry enterWager(GameState& state, int horse);
