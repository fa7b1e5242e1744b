// Saving a game in progress under a typed name, and loading it again.
#pragma once

#include "core/flow.h"
#include "core/game_state.h"

// The standings menu's save: prompt on row 11, then "FILE SAVED" or a failure message there.
void saveGame(GameState& state);
// The main menu's load: showStandings when the whole file was read, runMainMenu otherwise with
// "FILE NON-EXISTENT OR CORRUPT" on row 5.
Entry loadGame(GameState& state);
// "C" on the main menu and on the standings: the settings written to GLID.CFG. Nothing is
// shown when they are written; a failure is told where that screen tells the file prompt's
// messages (row 5 of the main menu, row 11 of the standings), the old file stays whole and the
// game goes on.
void saveSettingsFromMainMenu(const GameState& state);
void saveSettingsFromStandings(const GameState& state);
// The file name on disk (UTF-8) a typed name (code page 437) stands for, or "" when it is an
// illegal name.
std::string savedGameFileName(const std::string& typed);
