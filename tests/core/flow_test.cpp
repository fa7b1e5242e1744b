// The screen flow: entries map to their screens, and the trampoline runs what each returns.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/program_end.h"
#include "core/flow.h"
#include "screens/screens.h"

namespace {

// The handler below is a plain function with no state of its own, so the count lives here, and a
// test must zero it before it starts a run.
int visits = 0;
// It names runMainMenu whichever entry called it, so a run through it ends only at the step limit.
Entry countAndGoOn(GameState&) {
    ++visits;
    return Entry::runMainMenu;
}

TEST(Flow, EveryEntryBelongsToItsScreen) {
    struct Case {
        Entry entry;
        ScreenId screen;
        const char* name;
    };
    const Case cases[] = {
        {Entry::showMainMenu, ScreenId::MainMenu, "showMainMenu"},
        {Entry::runMainMenu, ScreenId::MainMenu, "runMainMenu"},
        {Entry::newGame, ScreenId::NameEntry, "newGame"},
        {Entry::showStandings, ScreenId::Standings, "showStandings"},
        {Entry::redrawStandings, ScreenId::Standings, "redrawStandings"},
        {Entry::runStandingsMenu, ScreenId::Standings, "runStandingsMenu"},
        {Entry::startBetting, ScreenId::Betting, "startBetting"},
        {Entry::runBettingTurn, ScreenId::Betting, "runBettingTurn"},
        {Entry::runRace, ScreenId::Race, "runRace"},
        {Entry::confirmQuit, ScreenId::QuitConfirm, "confirmQuit"},
        {Entry::exitGame, ScreenId::Exit, "exitGame"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screenOf(c.entry), c.screen) << c.name;
        EXPECT_STREQ(entryName(c.entry), c.name);
    }
}

// A new entry that a screen forgets to register, or that the table leaves unnamed, fails here.
TEST(Flow, TheScreensRegisterEveryEntryAndEachHasItsOwnName) {
    registerScreens();
    std::set<std::string> names;
    // This counts on the entries having consecutive values from 0 to kEntryCount - 1.
    for (int i = 0; i < kEntryCount; ++i) {
        const Entry entry = static_cast<Entry>(i);
        // A std::string must not be built from a null pointer, so a missing name becomes an empty
        // one and is reported with its entry number.
        const std::string name = entryName(entry) ? entryName(entry) : "";
        EXPECT_FALSE(name.empty()) << "entry " << i;
        EXPECT_TRUE(names.insert(name).second) << name << " named twice";
        EXPECT_TRUE(entryRegistered(entry)) << name;
    }
}

TEST(Flow, TheLoopRunsTheEntryEachOneNamesWithoutNesting) {
    GameState state;
    visits = 0;
    // The first step runs showMainMenu and the other 99,999 run runMainMenu; the result is the
    // entry that would have come next.
    registerEntry(Entry::showMainMenu, countAndGoOn);
    registerEntry(Entry::runMainMenu, countAndGoOn);
    // A long game is a long loop, not a deep stack.
    EXPECT_EQ(runFlowSteps(state, Entry::showMainMenu, 100000), Entry::runMainMenu);
    EXPECT_EQ(visits, 100000);
}

TEST(Flow, AnEntryNoScreenRegisteredIsAProgramError) {
    GameState state;
    // The registrations are not part of the GameState, so one made by an earlier test has to be
    // taken out explicitly.
    registerEntry(Entry::exitGame, nullptr);
    try {
        runFlowSteps(state, Entry::exitGame, 1);
        FAIL() << "expected a program error";
    } catch (const ProgramEnd& end) {
        EXPECT_TRUE(end.isError);
        EXPECT_NE(end.finalText.find("exitGame"), std::string::npos);
    }
}

}  // namespace
