// The saved-game format: the player count, then each taking player's name and money, one
// record each, in the record syntax.
#pragma once

#include <string>

#include "core/game_state.h"

enum class SaveOutcome { Saved, IllegalName, DiskFull, Failed };

// Writes the game through the safe write, so a full disk or a failed write leaves an older
// save of the same name as it was. A name the file system refuses, or a file that may not be
// replaced, is IllegalName.
SaveOutcome writeGame(const std::string& fileName, const GameState& state);
// Takes the player count and the players from the file only when the whole game was read: a
// count the game has no room for, or money that is not a number, makes the file unreadable
// and leaves the state as it was. Names are cut to kLongestName characters, their case kept.
bool readGame(GameState& state, const std::string& fileName);
