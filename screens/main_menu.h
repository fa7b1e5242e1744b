// The main menu's setting steps, shared with the standings menu, which shows the odds accuracy
// and the pace exponent at the same places.
#pragma once

#include "core/game_state.h"
#include "screens/menu.h"

void stepPlayerCount(GameState& state, Step step);
void stepOddsAccuracy(GameState& state, Step step);
void stepPaceExponent(GameState& state, Step step);

// Menu lines both menus have: raise a race setting, open the quit dialog.
std::optional<Entry> oddsAccuracyAction(GameState& state);
std::optional<Entry> paceExponentAction(GameState& state);
std::optional<Entry> quitAction(GameState& state);
