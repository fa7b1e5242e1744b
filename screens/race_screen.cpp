// The race screen: the track, and the nine horses run pass by pass until one reaches the
// finish or the players break the race off with Esc.
#include <algorithm>
#include <array>
#include <cstdint>

#include "console/announce.h"
#include "console/clock.h"
#include "console/input.h"
#include "console/keyboard.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "console/screen_image.h"
#include "console/waits.h"
#include "core/flow.h"
#include "core/game_state.h"
#include "core/race.h"
#include "core/race_call.h"
#include "screens/announcements.h"
#include "screens/menu_pointer.h"
#include "screens/screens.h"

namespace {

inline constexpr const char* kTrackImage = "GLID2.SCN";
constexpr int kBlack = 0;

// Horse i runs in lane i: its top row 5 + 2i, its bottom row 6 + 2i.
constexpr int kFirstTopRow = 5;
constexpr int kRowsPerLane = 2;

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
constexpr std::int64_t kPassPeriod = kMicrosecondsPerSecond / kRacePassesPerSecond;
// A race that falls this far behind its schedule (the program was stopped, the terminal
// stalled) takes up the schedule from now instead of rushing through the passes it missed.
constexpr std::int64_t kLargestLag = kMicrosecondsPerSecond / 4;
// The most passes that show nothing the race sleeps through at once (a second of them).
constexpr int kMostQuietPasses = kRacePassesPerSecond;

// Passes keep to a steady schedule: each has its own slot, one period after the one before, so
// the time a pass takes and the wake-up's lateness never add up over a race.
struct PassSchedule {
    std::int64_t nextSlot = steadyMicroseconds();

    // The next pass's slot comes one period on.
    void advance() {
        nextSlot += kPassPeriod;
        std::int64_t now = steadyMicroseconds();
        if (now - nextSlot > kLargestLag) nextSlot = now;
    }

    // Waits for the next pass's slot. Keys that arrive meanwhile stay queued for the key step.
    void waitForSlot() const {
        for (std::int64_t now = steadyMicroseconds(); now < nextSlot; now = steadyMicroseconds()) {
            waitForInputAtMost(static_cast<int>((nextSlot - now + 999) / 1000));
        }
    }

    // Sleeps through the slots of the next `quiet` passes (the next being the one due now),
    // until the slot of the pass after them or until input arrives. Returns how many of those
    // passes' slots have come meanwhile: passes whose key step would have found nothing.
    int sleepThrough(int quiet) const {
        const std::int64_t wakeAt = nextSlot + quiet * kPassPeriod;
        std::int64_t now = steadyMicroseconds();
        while (now < wakeAt) {
            bool arrived = waitForInputAtMost(static_cast<int>((wakeAt - now + 999) / 1000));
            now = steadyMicroseconds();
            if (arrived) break;
        }
        if (now >= wakeAt) return quiet;
        if (now <= nextSlot) return 0;
        // The passes whose slots came before the input: their key steps found nothing.
        return static_cast<int>(std::min<std::int64_t>(quiet, (now - nextSlot + kPassPeriod - 1) / kPassPeriod));
    }

    // A pass slept through was run: its slot is behind, and the next one is a period on.
    void passed() { nextSlot += kPassPeriod; }
};

using Columns = std::array<std::int16_t, kHorseCount>;

Columns columnsOf(const GameState& state) {
    Columns columns{};
    for (int i = 0; i < kHorseCount; ++i)
        columns[static_cast<std::size_t>(i)] = state.horses[i].column;
    return columns;
}

int topRowOf(int horse) { return kFirstTopRow + kRowsPerLane * horse; }

// The race caller follows each pass and calls the lead as it changes, the first three now and then.
void callThePass(RaceCaller& caller, const GameState& state) {
    const RaceCall call = followPass(caller, state.horses);
    if (call != RaceCall::None) {
        announce(platform::AnnouncementKind::RaceCall, raceCallWords(state, caller.places, call));
    }
}

void drawHorse(const GameState& state, int horse) {
    const Horse& runner = state.horses[horse];
    setColor(runner.color, kBlack);
    moveCursor(topRowOf(horse) + 1, runner.column);
    writeLine(state.horseGlyphBottom);
    moveCursor(topRowOf(horse), runner.column);
    writeLine(state.horseGlyphTop);
}

Entry runRace(GameState& state) {
    clearScreen();
    loadScreenImage(kTrackImage);
    startRace(state);
    announce(platform::AnnouncementKind::RaceStart, "And they're off!");
    RaceCaller caller;
    PassSchedule schedule;
    for (;;) {
        const Columns movedFrom = columnsOf(state);
        // Each horse is drawn just before its finish test, so the winner is on the screen and
        // the horses after it stay where the last pass drew them.
        if (const int winner = racePass(state, drawHorse); winner >= 0) {
            announce(platform::AnnouncementKind::RaceFinish, state.horses[winner].name + " wins!");
            announce(platform::AnnouncementKind::Prompt, "Press a key for the standings.");
            // Only a press made once the finish is on the screen ends the wait.
            pumpInput();
            absorbQueuedPointerEvents();
            waitForKeyOrClick();
            // A press that ended the wait is still held: the standings menu lets it go first.
            pollMenuPointer(state);
            return Entry::showStandings;
        }
        // One key per pass: Esc breaks the race off, every other key is dropped. The race reads
        // no pointer, so clicks made meanwhile are taken as done with, not kept for the wait at
        // the finish or for the standings menu.
        const bool escape = pollKey() == keys::kEscape;
        absorbQueuedPointerEvents();
        if (escape) {
            announce(platform::AnnouncementKind::RaceFinish, "The race is broken off.");
            breakOffRace(state);
            return Entry::showStandings;
        }
        callThePass(caller, state);
        schedule.advance();
        // Passes that would draw every horse where it stands change nothing on the screen: the
        // race sleeps through their slots and runs them when it wakes, at the slot of the next
        // pass that shows a move or as soon as input arrives (a key is then read by the pass
        // whose slot it arrived before, as always).
        if (columnsOf(state) == movedFrom && !inputPending()) {
            const int due = schedule.sleepThrough(quietPassesAhead(state, kMostQuietPasses));
            for (int pass = 0; pass < due; ++pass) {
                racePass(state, drawHorse);
                callThePass(caller, state);
                absorbQueuedPointerEvents();
                schedule.passed();
            }
        }
        schedule.waitForSlot();
    }
}

}  // namespace

void registerRaceScreen() { registerEntry(Entry::runRace, runRace); }
