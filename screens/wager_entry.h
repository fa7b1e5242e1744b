// The wager on a horse the betting board picked.
#pragma once

#include "core/flow.h"
#include "core/game_state.h"

// Records the pick, asks the stake, takes it from the money; next turn or the race.
Entry enterWager(GameState& state, int horse);
