// Start-up and the configuration file GLID.CFG: three integers, player count, odds accuracy
// and pace exponent, replaced by the defaults whenever it is missing or bad.
#pragma once

#include <string>

#include "console/file_result.h"
#include "core/flow.h"
#include "core/game_state.h"

// Prepares the pointer, fills the horses' colours and pictures, reads the configuration and
// names the first entry, showMainMenu.
Entry startUp(GameState& state);
// Returns only with three values inside their ranges.
void readConfig(GameState& state);
// Ends the program with an error report when the file cannot be written.
void writeDefaultConfig();
// Writes the settings in memory; a failure leaves the old file whole and is returned for the
// menu to show, and the game goes on.
FileResult saveConfig(const GameState& state);
// Whether the file holds settings the game would take as they are (a file brought in from
// elsewhere is checked so before it becomes GLID.CFG).
bool configFileReadable(const std::string& fileName);
