// The screen flow: every entry returns the next one, and one loop runs them, so the call stack
// stays flat however long a game lasts. The screens fill the table of entries at start-up.
#pragma once

#include "core/game_state.h"

enum class Entry {
    showMainMenu,
    runMainMenu,
    newGame,
    showStandings,
    redrawStandings,
    runStandingsMenu,
    startBetting,
    runBettingTurn,
    runRace,
    confirmQuit,
    exitGame,
    count,  // not an entry: how many there are, so the tables over them are checked whole
};
constexpr int kEntryCount = static_cast<int>(Entry::count);

using EntryFunction = Entry (*)(GameState&);

ScreenId screenOf(Entry entry);
const char* entryName(Entry entry);
void registerEntry(Entry entry, EntryFunction function);
bool entryRegistered(Entry entry);
// Runs entries from the first one until the program ends (a ProgramEnd unwinds through here).
[[noreturn]] void runFlow(GameState& state, Entry first);
// Runs at most `steps` entries and returns the next one (tests).
Entry runFlowSteps(GameState& state, Entry first, int steps);
