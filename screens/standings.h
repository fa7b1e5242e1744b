// The standings screen: the winner, the bets settled once, every player's money, the player
// who went broke; its menu follows.
#pragma once

#include "core/game_state.h"

// Writes each taking player's mark and amount; pays the winners when `pay` is set.
void settleBets(GameState& state, bool pay);
