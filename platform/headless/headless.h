// The headless back end for tests: input comes from a script of events and checks, the time of
// day is whatever the test sets, and present() keeps nothing (the console's cells are the screen).
//
// Delivery rules:
// - Input events are handed out one per nextEvent call, in script order, whatever the wait.
// - A check runs only when the game waits for input without a bound (it is idle): then every
//   check at the front of the script runs, in order, before the next event is handed out.
//   A poll or a bounded wait that finds a check at the front gets no event.
// - A hold of n makes the next n polls or bounded waits find nothing (a blocking wait drops it).
// - A blocking wait with nothing left in the script throws ScriptEnd: the scenario is over.
// - A bounded wait that hands out nothing moves the steady clock on by its bound, so paced
//   loops run at full speed in tests.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace headless {

struct Step {
    enum class Kind { Event, Check, Hold, SetTime };
    Kind kind = Kind::Event;
    platform::InputEvent event;
    std::function<void()> check;
    int holdPolls = 0;
    double time = 0;
    // An event that arrives when the steady clock reaches this (microseconds); -1 at once. A
    // wait whose bound reaches it ends then, with the event.
    std::int64_t arrivesAt = -1;
};

// Thrown out of nextEvent when the game waits for input and the script is exhausted.
struct ScriptEnd {};

void setScript(std::vector<Step> steps);
// Adds steps at the end of the script. A check may call it while the game runs, so a long
// scenario can build its script as it goes instead of all in advance.
void appendScript(std::vector<Step> steps);
void setTimeOfDay(double secondsSinceMidnight);
void setPointerPresent(bool present);

// What the back end saw, for tests.
struct Counters {
    long polls = 0;          // nextEvent calls with a wait of 0
    long boundedWaits = 0;   // nextEvent calls with a positive bound
    long blockingWaits = 0;  // nextEvent calls without a bound
    long presents = 0;
    long beeps = 0;
    bool started = false;
    long stops = 0;
    platform::LineKind lineKind = platform::LineKind::None;  // what the last readingLine said
};
const Counters& counters();
void resetCounters();
// The cursor mark and pointer flag of the last present().
platform::CursorMark lastCursor();
bool lastPointerShown();
// Whose turn the screens last said it was (platform::setTurn).
int currentTurn();
// What the screens announced (platform::announce), oldest first: the last kHeardAnnouncements.
struct Heard {
    platform::AnnouncementKind kind;
    std::string text;
};
constexpr std::size_t kHeardAnnouncements = 1000;
const std::deque<Heard>& announcements();
void clearAnnouncements();
// All the screens last said of it: the players, their names, the horse staked on.
const platform::Turn& lastTurn();

}  // namespace headless
