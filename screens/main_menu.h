// The main menu's setting steps, shared with the standings menu, which shows the odds accuracy
// and the pace exponent at the same places.
#pragma once

#include "core/game_state.h"

enum class Step { Up, Down };

void stepPlayerCount(GameState& state, Step step);
void stepOddsAccuracy(GameState& state, Step step);
void stepPaceExponent(GameState& state, Step step);

// The cursor arrow of the main and standings menus: character 174 and "--" at column 24.
void drawMenuArrow(int row);
void eraseMenuArrow(int row);
