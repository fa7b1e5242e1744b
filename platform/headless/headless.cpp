// The headless back end: scripted input, a clock the test sets, and no display at all.
#include "platform/headless/headless.h"

#include <deque>

namespace headless {
namespace {

// The front is the next step to take. Steps leave by being popped, and a check may add more at the
// back while the game runs.
std::deque<Step> script;
double clockTime = 43200;
// Microseconds, moved on by nextEvent alone. It starts at 0, so an event whose arrivesAt is -1 has
// already arrived.
std::int64_t steadyClock = 0;
bool pointerDevice = true;
Counters counts;
platform::Turn turn;
platform::CursorMark cursorMark;
bool pointerMark = false;
std::deque<Heard> heard;

// Runs the checks and clock changes at the front of the script (the game is idle).
void runIdleSteps() {
    while (!script.empty()) {
        Step& step = script.front();
        if (step.kind == Step::Kind::Check) {
            // The check is moved out and its step popped before it runs, because it may call
            // setScript or appendScript. Popping afterwards could remove a step of the new script.
            auto check = std::move(step.check);
            script.pop_front();
            if (check) check();
        } else if (step.kind == Step::Kind::SetTime) {
            clockTime = step.time;
            script.pop_front();
        } else if (step.kind == Step::Kind::Hold) {
            script.pop_front();
        } else {
            return;
        }
    }
}

// Hands out the event at the front, if the front is one; clock changes are taken on the way.
platform::InputEvent takeEvent() {
    while (!script.empty() && script.front().kind == Step::Kind::SetTime) {
        clockTime = script.front().time;
        script.pop_front();
    }
    if (script.empty()) return {};
    Step& step = script.front();
    if (step.kind == Step::Kind::Hold) {
        // With holdPolls 2, the first call leaves 1 and the second reaches 0 and pops the step.
        // Both return nothing, and the next call sees what follows.
        if (--step.holdPolls <= 0) script.pop_front();
        return {};
    }
    // A check at the front stays there until a blocking wait runs it; an event still to arrive
    // stays too.
    if (step.kind != Step::Kind::Event || step.arrivesAt > steadyClock) return {};
    platform::InputEvent event = step.event;
    script.pop_front();
    // The event is already popped, so without a pointer device it is lost, not kept for later.
    if (event.kind == platform::EventKind::Pointer && !pointerDevice) return {};
    return event;
}

}  // namespace

void setScript(std::vector<Step> steps) { script.assign(steps.begin(), steps.end()); }
void appendScript(std::vector<Step> steps) {
    for (Step& step : steps) script.push_back(std::move(step));
}
void setTimeOfDay(double secondsSinceMidnight) { clockTime = secondsSinceMidnight; }
void setPointerPresent(bool present) { pointerDevice = present; }
const Counters& counters() { return counts; }
// This clears started and lineKind along with the counts.
void resetCounters() { counts = Counters{}; }
platform::CursorMark lastCursor() { return cursorMark; }
bool lastPointerShown() { return pointerMark; }
int currentTurn() { return turn.player; }
const platform::Turn& lastTurn() { return turn; }
// A reference to the live list: a later announce can drop the entry at its front.
const std::deque<Heard>& announcements() { return heard; }
void clearAnnouncements() { heard.clear(); }

}  // namespace headless

namespace platform {

void start() { headless::counts.started = true; }
void stop() { ++headless::counts.stops; }

void present(const std::uint8_t*, CursorMark cursor, bool pointerShown) {
    ++headless::counts.presents;
    headless::cursorMark = cursor;
    headless::pointerMark = pointerShown;
}

InputEvent nextEvent(int waitMilliseconds) {
    using namespace headless;
    if (waitMilliseconds == 0) {
        ++counts.polls;
        return takeEvent();
    }
    if (waitMilliseconds > 0) {
        ++counts.boundedWaits;
        InputEvent event = takeEvent();
        if (event.kind != EventKind::None) return event;
        // Widened before multiplying, since a wait of 3,000,000 ms is 3,000,000,000 microseconds,
        // too many for a 32-bit int.
        const std::int64_t end = steadyClock + std::int64_t{waitMilliseconds} * 1000;
        // From clock 0, a wait of 50 ends at 50000: an event due at 30000 is handed out with the
        // clock at 30000. One due exactly at the end still counts.
        if (!script.empty() && script.front().kind == Step::Kind::Event &&
            script.front().arrivesAt > steadyClock && script.front().arrivesAt <= end) {
            steadyClock = script.front().arrivesAt;  // the wait ends when the event arrives
            return takeEvent();
        }
        steadyClock = end;
        return event;
    }
    ++counts.blockingWaits;
    for (;;) {
        runIdleSteps();
        // Tested after the idle steps, so a last check that appends steps keeps the scenario
        // going.
        if (script.empty()) throw ScriptEnd{};
        if (script.front().kind == Step::Kind::Event && script.front().arrivesAt > steadyClock) {
            // The front is an event here, and moving the clock to its arrival lets takeEvent pop
            // it, so each pass uses up a step.
            steadyClock = script.front().arrivesAt;
        }
        InputEvent event = takeEvent();
        // None here means a pointer event was dropped; the loop goes on to the steps behind it.
        if (event.kind != EventKind::None) return event;
    }
}

double timeOfDay() { return headless::clockTime; }
std::int64_t steadyMicroseconds() { return headless::steadyClock; }
bool pointerPresent() { return headless::pointerDevice; }
void readingLine(LineKind kind) { headless::counts.lineKind = kind; }
void beep() { ++headless::counts.beeps; }
void setTurn(const Turn& turn) { headless::turn = turn; }
void announce(const Announcement& announcement) {
    if (headless::heard.size() == headless::kHeardAnnouncements) headless::heard.pop_front();
    // The text is copied, as the announcement holds only a view of it.
    headless::heard.push_back({announcement.kind, std::string(announcement.text)});
}

// The scripted back end has no options of its own.
const char* optionUsage() { return ""; }
bool takeOption(std::string_view, std::string_view) { return false; }

}  // namespace platform
