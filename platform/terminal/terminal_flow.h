// Keeping up with the link: how much output the terminal has not read yet, learnt from its
// answers to status requests, and whether a frame may go now. A frame that may not go is only
// recorded; when the terminal has caught up, the difference goes out as one frame, so a slow
// link skips frames instead of falling behind. A terminal that never answers is sent every
// frame. Pure code over the times given, so tests can run it on any schedule.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

namespace terminal {

// The device status request ("are you well?"), answered "\x1b[0n" when the terminal reads it.
constexpr std::string_view kStatusRequest = "\x1b[5n";

// Output in flight is kept near what the terminal reads in this time...
constexpr double kQueueSeconds = 0.2;
// ...and never above this (a fast link still has several frames in flight).
constexpr long long kLargestWindow = 2048;
// An answer back within this time shows nothing waiting on the way: the window opens wide.
constexpr std::int64_t kQuickAnswerMicroseconds = 20'000;
// An answer that has not come this long after its request (plus the time the output ahead of
// it takes at the rate seen) is taken as never coming.
constexpr std::int64_t kAnswerWaitMicroseconds = 1'000'000;
// Before the terminal has ever answered, the longest a request waits for its answer.
constexpr std::int64_t kFirstAnswerWaitMicroseconds = 3'000'000;
// The slowest link the time-out allows for (a 9600-baud line), in bytes per second.
constexpr double kSlowestRate = 960;
// Unanswered requests remembered, so that late answers are matched to the right ones.
constexpr std::size_t kRequestsRemembered = 8;

struct StatusRequest {
    long long mark = 0;          // bytes sent up to and including the request
    std::int64_t sentAt = 0;     // microseconds, steady clock
    std::int64_t coverFrom = 0;  // when the first byte it covers was sent
    std::int64_t deadline = 0;   // when it counts as unanswered
};

struct OutputFlow {
    long long sent = 0;       // bytes handed to the terminal so far
    long long confirmed = 0;  // of those, bytes the terminal has said it read
    long long lastMark = 0;   // bytes sent up to the newest request
    std::deque<StatusRequest> requests;  // unanswered, oldest first
    std::int64_t firstUncovered = -1;    // when the first byte after the last request was sent
    std::int64_t lastAnswerAt = -1;
    bool silent = false;      // answers stopped coming: frames go as soon as the terminal takes them
    double rate = 0;          // bytes per second the terminal has been seen to read; 0 not yet known
    long long window = kLargestWindow;  // bytes allowed in flight
    bool quickAnswers = false;  // the last answer came back at once
};

inline long long inFlight(const OutputFlow& flow) { return flow.sent - flow.confirmed; }

// Whether a frame may be sent now.
bool mayDraw(const OutputFlow& flow);
// Whether a status request should follow the output just sent (or go on its own, when output
// waits for an answer none of the requests on their way would bring).
bool wantsRequest(const OutputFlow& flow, std::int64_t now);
// Counts bytes sent (a status request included).
void noteSent(OutputFlow& flow, long long bytes, std::int64_t now);
// Records a status request whose bytes noteSent has just counted.
void noteRequest(OutputFlow& flow, std::int64_t now);
// The terminal answered the oldest request.
void noteAnswer(OutputFlow& flow, std::int64_t now);
// Takes a request unanswered past its deadline as never answered. Returns the time of the next
// deadline to look again at, or -1 when none is running.
std::int64_t checkAnswers(OutputFlow& flow, std::int64_t now);

}  // namespace terminal
