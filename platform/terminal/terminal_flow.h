// Keeping up with the link: how much output the terminal has not read yet, learnt from its
// answers to status requests, and whether a frame may go now. A frame that may not go is only
// recorded; when the terminal has caught up, the difference goes out as one frame, so a slow
// link skips frames instead of falling behind. A terminal that never answers is sent every
// frame, unless the line itself says how fast it goes (a serial line's speed, the bytes its
// driver still holds): then its output is kept to that rate as an answering link's is to the
// rate its answers show. Pure code over the times given, so tests can run it on any schedule.
//
// What may be in flight follows the link's rate and its round trip together: the bytes the link
// holds on its way there and back (rate x round trip, with a quarter more as room to find a
// higher rate) plus a fraction of a second queued. So a long round trip does not shrink the frame
// rate, and a rate learnt while the game had little to send never holds the game below it: only
// answers to output that the window held back can lower it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

namespace terminal {

// The device status request ("are you well?"), answered "\x1b[0n" when the terminal reads it.
constexpr std::string_view kStatusRequest = "\x1b[5n";

// Output queued beyond what the link holds on its way is kept near what the terminal reads in
// this time...
constexpr double kQueueSeconds = 0.2;
// ...and the bytes on their way are the round trip's worth at the rate seen, times this (the
// room in which a higher rate shows itself).
constexpr double kProbeGain = 1.25;
// Never more than this in flight (a fast link still has several frames on their way).
constexpr long long kLargestWindow = 8192;
// Before the terminal has ever answered: the first screen goes at once, and what follows it up
// to this...
constexpr long long kFirstWindow = 2048;
// ...and small frames that answer the player (a key's echo, a blink) up to this many bytes beyond
// it, however the link turns out (a terminal that never answers is known as such only after
// kAnswerWaitMicroseconds). The race's own small frames do not take it: on a slow link they would
// queue behind the first screen.
constexpr long long kFirstSmallFrames = 512;
// An answer back within this time shows nothing waiting on the way: the window opens wide.
constexpr std::int64_t kQuickAnswerMicroseconds = 20'000;
// An answer that has not come this long after its request (plus the time the output ahead of
// it takes at the rate seen) is taken as never coming.
constexpr std::int64_t kAnswerWaitMicroseconds = 1'000'000;
// Before the terminal has ever answered, the longest a request waits for its answer.
constexpr std::int64_t kFirstAnswerWaitMicroseconds = 3'000'000;
// The slowest link the time-out allows for (a 9600-baud line), in bytes per second; also the
// rate a link is taken to read at before its answers show its own.
constexpr double kSlowestRate = 960;
// Unanswered requests remembered, so that late answers are matched to the right ones.
constexpr std::size_t kRequestsRemembered = 8;
// A frame this small (a key's echo, a blink) goes beyond the window once the link should have
// read everything before it at the rate it has been seen to read: it never waits for an answer.
constexpr long long kSmallFrameBytes = 128;
// A request with no more than this ahead of it measures the round trip (its time less the
// time those bytes take at the rate seen)...
constexpr long long kRoundTripAhead = 64;
// ...the least of the last few such measures is the round trip...
constexpr std::size_t kRoundTripSamples = 4;
// ...and when the newest is older than this, a frame sent onto an idle link is preceded by a
// request of its own to measure it again.
constexpr std::int64_t kRoundTripRefreshMicroseconds = 5'000'000;
// While an answer is awaited, an Esc that may be its first byte waits for what follows: twice
// the longest an answer has been seen to take from its first byte to its last, within these.
constexpr std::int64_t kAnswerHoldShortest = 100'000;
constexpr std::int64_t kAnswerHoldLongest = 500'000;

struct StatusRequest {
    long long mark = 0;          // bytes sent up to and including the request
    long long ahead = 0;         // bytes not yet confirmed when it was sent, itself included
    std::int64_t sentAt = 0;     // microseconds, steady clock
    std::int64_t coverFrom = 0;  // when the first byte it covers was sent
    std::int64_t deadline = 0;   // when it counts as unanswered
    bool held = false;           // a frame waited for the window while its bytes were sent
};

struct OutputFlow {
    long long sent = 0;                  // bytes handed to the terminal so far
    long long confirmed = 0;             // of those, bytes the terminal has said it read
    long long lastMark = 0;              // bytes sent up to the newest request
    std::deque<StatusRequest> requests;  // unanswered, oldest first
    std::int64_t firstUncovered = -1;    // when the first byte after the last request was sent
    std::int64_t lastAnswerAt = -1;
    std::int64_t lastSentAt = -1;
    bool silent = false;  // answers stopped coming: frames go as soon as the terminal takes them
    double rate = 0;      // bytes per second the terminal has been seen to read; 0 not yet known
    long long window = kFirstWindow;  // bytes allowed in flight
    bool quickAnswers = false;        // the last answer came back at once
    bool heldSinceRequest = false;    // a frame waited for the window since the newest request
    // The round trip: the least of the newest measures, -1 while none has been taken.
    std::int64_t roundTrip = -1;
    std::array<std::int64_t, kRoundTripSamples> roundTrips{};
    std::size_t roundTripCount = 0;
    std::int64_t roundTripAt = -1;  // when the newest measure's request was sent
    // The longest an answer has taken from its first byte to its last, fading with each answer.
    std::int64_t answerSpread = 0;
    long long firstSmallFrames = 0;  // bytes of small frames sent beyond the window before any answer
    // The line's own rate, from the speed the tty reports (a serial line), bytes per second; 0
    // when it tells nothing. It stands in for the answers while the terminal gives none.
    double lineRate = 0;
    std::int64_t lineReadAt = -1;  // how far the line is taken to have read: up to this time
};

// The bytes a second a tty's reported line speed (in baud, as cfgetospeed gives it after the
// B constants are turned into numbers) stands for, or 0 when it tells nothing: 0 baud, or the
// 38400 every pseudo-terminal reports whatever carries it.
double lineRateOfBaud(long baud);
// While the terminal does not answer and the line's rate is known, takes what the line has read
// by now at that rate as confirmed; never more than leaves `stillQueued` bytes unread (what
// the tty's driver says it holds, 0 when it cannot tell).
void followLine(OutputFlow& flow, std::int64_t now, long long stillQueued = 0);
// Whether the line's rate stands in for the answers now: none has come yet, or they stopped.
inline bool pacedByLine(const OutputFlow& flow) {
    return flow.lineRate > 0 && (flow.silent || flow.lastAnswerAt < 0);
}
// When a frame held by the line's rate may go (followLine called first); -1 when none is held so.
std::int64_t lineDrawTime(const OutputFlow& flow);

inline long long inFlight(const OutputFlow& flow) { return flow.sent - flow.confirmed; }

// Whether a frame may be sent now by the window.
bool mayDraw(const OutputFlow& flow);
// Whether a small frame (kSmallFrameBytes at most) may go now although the window is full: the
// link should have read all that was sent, at the rate seen (kSlowestRate before any is known),
// or the frame answers the player (a key was handed to the game since the last frame, or the
// blink turned), the terminal has not answered yet and such frames have taken less than
// kFirstSmallFrames.
bool maySendSmall(const OutputFlow& flow, std::int64_t now, bool answersPlayer);
// A small frame went although the window was full.
void noteSmallFrame(OutputFlow& flow, long long bytes);
// When maySendSmall will hold (now or later); -1 when it never will without an answer.
std::int64_t smallFrameTime(const OutputFlow& flow);
// A frame waited for the window.
void noteHeld(OutputFlow& flow);
// Whether a frame should be preceded by a request of its own, to measure the round trip.
bool wantsLeadingRequest(const OutputFlow& flow, std::int64_t now);
// Whether a status request should follow the output just sent (or go on its own, when output
// waits for an answer none of the requests on their way would bring).
bool wantsRequest(const OutputFlow& flow, std::int64_t now);
// Counts bytes sent (a status request included).
void noteSent(OutputFlow& flow, long long bytes, std::int64_t now);
// Records a status request whose bytes noteSent has just counted.
void noteRequest(OutputFlow& flow, std::int64_t now);
// The terminal answered the oldest request.
void noteAnswer(OutputFlow& flow, std::int64_t now);
// An answer took this long from its first byte to its last (it came in pieces).
void noteAnswerSpread(OutputFlow& flow, std::int64_t microseconds);
// Takes a request unanswered past its deadline as never answered. Returns the time of the next
// deadline to look again at, or -1 when none is running.
std::int64_t checkAnswers(OutputFlow& flow, std::int64_t now);
// Whether an answer is on its way (a request is unanswered and the terminal does answer).
inline bool answerAwaited(const OutputFlow& flow) { return !flow.requests.empty() && !flow.silent; }
// How long an Esc that may be the first byte of an awaited answer waits for what follows.
std::int64_t answerHold(const OutputFlow& flow);
// Whether a frame of this many bytes takes longer than the time given on the link, by the rate
// seen (false while no rate is known, or the answers come back at once).
bool frameIsSlow(const OutputFlow& flow, long long bytes, double seconds);

}  // namespace terminal
