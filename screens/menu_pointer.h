// The pointer as the menus and the betting board read it: one poll per pass kept in the game
// state, and the wait for a held button's release so that each press acts once.
#pragma once

#include "core/game_state.h"

// Polls the pointer once and keeps the reading in state.pointer, as every menu pass does.
void pollMenuPointer(GameState& state);
// While the last poll saw a button held, poll again (waiting for input, not spinning), so a
// press acts once. watchRight also waits out the right button.
void waitForButtonsUp(GameState& state, bool watchRight);
