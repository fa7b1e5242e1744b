// The screen flow's trampoline and its table of entries, which the screens fill at start-up.
#include "core/flow.h"

#include <array>
#include <string>

#include "console/program_end.h"

namespace {

struct EntryInfo {
    const char* name;
    ScreenId screen;
};

constexpr std::array<EntryInfo, kEntryCount> kEntries = {{
    {"showMainMenu", ScreenId::MainMenu},
    {"runMainMenu", ScreenId::MainMenu},
    {"newGame", ScreenId::NameEntry},
    {"showStandings", ScreenId::Standings},
    {"redrawStandings", ScreenId::Standings},
    {"runStandingsMenu", ScreenId::Standings},
    {"startBetting", ScreenId::Betting},
    {"runBettingTurn", ScreenId::Betting},
    {"runRace", ScreenId::Race},
    {"confirmQuit", ScreenId::QuitConfirm},
    {"exitGame", ScreenId::Exit},
}};

std::array<EntryFunction, kEntryCount> entryTable{};

int indexOf(Entry entry) { return static_cast<int>(entry); }

Entry runEntry(GameState& state, Entry entry) {
    EntryFunction function = entryTable[indexOf(entry)];
    if (function == nullptr) programError(std::string("No screen registered for ") + entryName(entry));
    return function(state);
}

}  // namespace

ScreenId screenOf(Entry entry) { return kEntries[indexOf(entry)].screen; }

const char* entryName(Entry entry) { return kEntries[indexOf(entry)].name; }

void registerEntry(Entry entry, EntryFunction function) { entryTable[indexOf(entry)] = function; }

void runFlow(GameState& state, Entry first) {
    Entry entry = first;
    for (;;) entry = runEntry(state, entry);
}

Entry runFlowSteps(GameState& state, Entry first, int steps) {
    Entry entry = first;
    for (int i = 0; i < steps; ++i) entry = runEntry(state, entry);
    return entry;
}
