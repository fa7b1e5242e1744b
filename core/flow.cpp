// The screen flow's trampoline and its table of entries, which the screens fill at start-up.
#include "core/flow.h"

#include <array>
#include <iterator>
#include <string>

#include "console/program_end.h"

namespace {

struct EntryInfo {
    Entry entry;
    const char* name;
    ScreenId screen;
};

// One line per entry, in the enum's order: a line left out or out of place fails the build.
constexpr EntryInfo kEntries[] = {
    {Entry::showMainMenu, "showMainMenu", ScreenId::MainMenu},
    {Entry::runMainMenu, "runMainMenu", ScreenId::MainMenu},
    {Entry::newGame, "newGame", ScreenId::NameEntry},
    {Entry::showStandings, "showStandings", ScreenId::Standings},
    {Entry::redrawStandings, "redrawStandings", ScreenId::Standings},
    {Entry::runStandingsMenu, "runStandingsMenu", ScreenId::Standings},
    {Entry::startBetting, "startBetting", ScreenId::Betting},
    {Entry::runBettingTurn, "runBettingTurn", ScreenId::Betting},
    {Entry::runRace, "runRace", ScreenId::Race},
    {Entry::confirmQuit, "confirmQuit", ScreenId::QuitConfirm},
    {Entry::exitGame, "exitGame", ScreenId::Exit},
};
static_assert(std::size(kEntries) == kEntryCount, "every entry needs its line in kEntries");

// The lookups below use the enum value as the index, so two swapped lines would give each entry
// the other's name and screen.
constexpr bool entriesInOrder() {
    for (int i = 0; i < kEntryCount; ++i) {
        if (static_cast<int>(kEntries[i].entry) != i) return false;
    }
    return true;
}
static_assert(entriesInOrder(), "kEntries must follow the order of Entry");

// Starts out all null, which is how an entry without a screen is recognised.
std::array<EntryFunction, kEntryCount> entryTable{};

// No range check: Entry::count would index one past the end of both tables.
int indexOf(Entry entry) { return static_cast<int>(entry); }

Entry runEntry(GameState& state, Entry entry) {
    EntryFunction function = entryTable[indexOf(entry)];
    // Tested before the call, since calling through a null pointer is undefined; the message names
    // the entry that was never registered.
    if (function == nullptr)
        programError(std::string("No screen registered for ") + entryName(entry));
    return function(state);
}

}  // namespace

ScreenId screenOf(Entry entry) { return kEntries[indexOf(entry)].screen; }

const char* entryName(Entry entry) { return kEntries[indexOf(entry)].name; }

// Registering an entry again replaces its function.
void registerEntry(Entry entry, EntryFunction function) { entryTable[indexOf(entry)] = function; }

bool entryRegistered(Entry entry) { return entryTable[indexOf(entry)] != nullptr; }

void runFlow(GameState& state, Entry first) {
    Entry entry = first;
    // Each function has returned before the next one starts. With no break, only an exception or
    // the end of the process leaves the loop.
    for (;;) entry = runEntry(state, entry);
}

// The entry returned has not been run yet, so passing it to another call carries on from there;
// with 0 steps it is `first` itself.
Entry runFlowSteps(GameState& state, Entry first, int steps) {
    Entry entry = first;
    for (int i = 0; i < steps; ++i) entry = runEntry(state, entry);
    return entry;
}
