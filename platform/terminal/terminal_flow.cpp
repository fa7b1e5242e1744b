// The output window: frames may go while the bytes in flight stay under what the link holds on
// its way there and back and what the terminal reads in a fraction of a second, at the rate and
// the round trip its answers show.
#include "platform/terminal/terminal_flow.h"

#include <algorithm>

namespace terminal {
namespace {

// An answer covering fewer bytes than this says nothing of the rate (a request on its own).
constexpr long long kRateSampleBytes = 32;
// The shortest time a rate is measured over: answers read together are not an infinite rate.
constexpr double kShortestSampleSeconds = 0.001;

double knownRate(const OutputFlow& flow) {
    if (pacedByLine(flow)) return flow.lineRate;
    return flow.rate > 0 ? flow.rate : kSlowestRate;
}

// The window of a link whose only measure is the line's rate: what it reads in the queue's time.
long long lineWindow(const OutputFlow& flow) {
    return std::clamp(static_cast<long long>(flow.lineRate * kQueueSeconds), 0LL, kLargestWindow);
}

void takeRoundTrip(OutputFlow& flow, std::int64_t sample, std::int64_t sentAt) {
    flow.roundTrips[flow.roundTripCount % kRoundTripSamples] = sample;
    ++flow.roundTripCount;
    std::size_t count = std::min(flow.roundTripCount, kRoundTripSamples);
    flow.roundTrip =
        *std::min_element(flow.roundTrips.begin(), flow.roundTrips.begin() + static_cast<long>(count));
    flow.roundTripAt = sentAt;
}

// When a request counts as unanswered: time for the output ahead of it at the rate seen, and at
// least at the slowest link played on, and the round trip; before any answer, no longer than a
// terminal that never answers should be kept waiting (a late answer still puts the window back
// in force).
std::int64_t deadlineOf(const OutputFlow& flow, const StatusRequest& request, bool answered) {
    double rate = std::max(flow.rate, kSlowestRate);
    auto transfer = static_cast<std::int64_t>(2e6 * static_cast<double>(request.ahead) / rate);
    std::int64_t wait = kAnswerWaitMicroseconds + std::max<std::int64_t>(flow.roundTrip, 0) + transfer;
    if (!answered) wait = std::min(wait, kFirstAnswerWaitMicroseconds);
    return request.sentAt + wait;
}

void sizeWindow(OutputFlow& flow) {
    if (flow.quickAnswers) {
        flow.window = kLargestWindow;
        return;
    }
    // Once the terminal has answered, a link whose rate is not known yet is taken to be the
    // slowest: the first window was for a terminal that may never answer.
    double rate = flow.rate > 0 ? flow.rate : kSlowestRate;
    double roundTrip = flow.roundTrip > 0 ? static_cast<double>(flow.roundTrip) / 1e6 : 0.0;
    double seconds = roundTrip * kProbeGain + kQueueSeconds;
    flow.window = std::clamp(static_cast<long long>(rate * seconds), 0LL, kLargestWindow);
}

}  // namespace

bool mayDraw(const OutputFlow& flow) {
    if (pacedByLine(flow)) return inFlight(flow) == 0 || inFlight(flow) < lineWindow(flow);
    if (flow.silent) return true;
    return inFlight(flow) == 0 || inFlight(flow) < flow.window;
}

std::int64_t smallFrameTime(const OutputFlow& flow) {
    if ((flow.silent && !pacedByLine(flow)) || inFlight(flow) == 0 || flow.lastSentAt < 0) return 0;
    return flow.lastSentAt +
           static_cast<std::int64_t>(1e6 * static_cast<double>(inFlight(flow)) / knownRate(flow));
}

bool maySendSmall(const OutputFlow& flow, std::int64_t now, bool answersPlayer) {
    if (answersPlayer && flow.lastAnswerAt < 0 && flow.firstSmallFrames + kSmallFrameBytes <= kFirstSmallFrames)
        return true;
    return now >= smallFrameTime(flow);
}

void noteSmallFrame(OutputFlow& flow, long long bytes) {
    if (flow.lastAnswerAt < 0) flow.firstSmallFrames += bytes;
}

void noteHeld(OutputFlow& flow) { flow.heldSinceRequest = true; }

bool wantsLeadingRequest(const OutputFlow& flow, std::int64_t now) {
    if (flow.silent || inFlight(flow) != 0 || !flow.requests.empty()) return false;
    return flow.roundTripAt < 0 || now - flow.roundTripAt >= kRoundTripRefreshMicroseconds;
}

bool wantsRequest(const OutputFlow& flow, std::int64_t now) {
    long long uncovered = flow.sent - std::max(flow.lastMark, flow.confirmed);
    if (uncovered <= 0) return false;
    if (flow.silent) {
        // Asking again now and then, in case the terminal was only slow.
        return flow.requests.empty() || now - flow.requests.back().sentAt >= kAnswerWaitMicroseconds;
    }
    // Several requests may be on their way, so that answers keep coming however long the round
    // trip; output that waits for an answer must always have one coming.
    // Where answers come back at once a request every half window is plenty; over a long round
    // trip they go twice as often, so the window is not spent waiting for them.
    long long spacing = flow.quickAnswers ? flow.window / 2 : flow.window / 4;
    return uncovered >= spacing || (!mayDraw(flow) && flow.requests.empty());
}

void noteSent(OutputFlow& flow, long long bytes, std::int64_t now) {
    if (bytes <= 0) return;
    if (pacedByLine(flow) && inFlight(flow) == 0) flow.lineReadAt = now;  // the line was idle
    if (flow.firstUncovered < 0) flow.firstUncovered = now;
    flow.sent += bytes;
    flow.lastSentAt = now;
}

void noteRequest(OutputFlow& flow, std::int64_t now) {
    StatusRequest request;
    request.mark = flow.sent;
    flow.lastMark = flow.sent;
    request.sentAt = now;
    request.coverFrom = flow.firstUncovered < 0 ? now : flow.firstUncovered;
    request.held = flow.heldSinceRequest;
    flow.heldSinceRequest = false;
    request.ahead = flow.sent - flow.confirmed;
    request.deadline = deadlineOf(flow, request, flow.lastAnswerAt >= 0);
    flow.firstUncovered = -1;
    flow.requests.push_back(request);
    while (flow.requests.size() > kRequestsRemembered) flow.requests.pop_front();
}

void noteAnswer(OutputFlow& flow, std::int64_t now) {
    flow.answerSpread = flow.answerSpread * 15 / 16;
    if (flow.requests.empty()) {  // an answer to a request already forgotten
        flow.silent = false;
        return;
    }
    StatusRequest request = flow.requests.front();
    flow.requests.pop_front();
    long long read = request.mark - flow.confirmed;
    // The terminal read these bytes in the time since it could have begun on them, and no faster
    // than the game sent them.
    // Bytes sent after the answer before came back: their time holds the round trip too.
    std::int64_t began = std::max(request.coverFrom, flow.lastAnswerAt);
    std::int64_t took = now - began;
    if (request.coverFrom >= flow.lastAnswerAt && flow.roundTrip > 0) took -= flow.roundTrip;
    double seconds = static_cast<double>(std::max(took, request.sentAt - request.coverFrom)) / 1e6;
    if (read >= kRateSampleBytes && seconds > 0) {
        double sample = static_cast<double>(read) / std::max(seconds, kShortestSampleSeconds);
        if (flow.rate <= 0 || sample > flow.rate) {
            flow.rate = sample;
        } else if (request.held) {
            // Only output the window held back shows the link's own rate; where the game sent
            // all it had, the link may take more than this shows.
            flow.rate = 0.75 * flow.rate + 0.25 * sample;
        }
    }
    std::int64_t elapsed = now - request.sentAt;
    if (request.ahead <= kRoundTripAhead) {
        auto drain = static_cast<std::int64_t>(
            1e6 * static_cast<double>(request.ahead) / std::max(flow.rate, kSlowestRate));
        takeRoundTrip(flow, std::max<std::int64_t>(elapsed - drain, 0), request.sentAt);
    }
    // An answer back at once behind output of some size: nothing waits on the way, whatever the
    // rate seen so far (which is no more than what the game has had to send). A request with
    // next to nothing ahead of it shows only the round trip.
    if (request.ahead > kRoundTripAhead) flow.quickAnswers = elapsed <= kQuickAnswerMicroseconds;
    sizeWindow(flow);
    flow.confirmed = std::max(flow.confirmed, request.mark);
    if (flow.lastAnswerAt < 0) {
        // The requests sent before the terminal had ever answered were given the shorter wait
        // of one that may never answer: it does, so they wait as long as their output takes.
        for (StatusRequest& later : flow.requests)
            later.deadline = std::max(later.deadline, deadlineOf(flow, later, true));
    }
    flow.lastAnswerAt = now;
    flow.silent = false;
}

void noteAnswerSpread(OutputFlow& flow, std::int64_t microseconds) {
    flow.answerSpread = std::max(flow.answerSpread, microseconds);
}

std::int64_t checkAnswers(OutputFlow& flow, std::int64_t now) {
    if (flow.requests.empty() || flow.silent) return -1;
    const StatusRequest& oldest = flow.requests.front();
    if (now >= oldest.deadline) {
        flow.silent = true;
        // What was not confirmed is taken as still on its way, read from now on at the line's rate.
        flow.lineReadAt = now;
        return -1;
    }
    return oldest.deadline;
}

double lineRateOfBaud(long baud) {
    constexpr long kPseudoTerminalBaud = 38400;
    if (baud <= 0 || baud == kPseudoTerminalBaud) return 0;
    return static_cast<double>(baud) / 10;  // a start bit, eight data bits and a stop bit a byte
}

void followLine(OutputFlow& flow, std::int64_t now, long long stillQueued) {
    if (!pacedByLine(flow)) return;
    if (flow.lineReadAt < 0) flow.lineReadAt = now;
    if (now > flow.lineReadAt) {
        const auto read =
            static_cast<long long>(flow.lineRate * static_cast<double>(now - flow.lineReadAt) / 1e6);
        if (read > 0) {
            // Time the line read nothing in, with nothing to read, is not banked.
            flow.confirmed = std::min(flow.sent, flow.confirmed + read);
            flow.lineReadAt = inFlight(flow) == 0
                                  ? now
                                  : flow.lineReadAt + static_cast<std::int64_t>(
                                                          1e6 * static_cast<double>(read) / flow.lineRate);
        }
    }
    flow.confirmed = std::max(std::min(flow.confirmed, flow.sent - std::max(stillQueued, 0LL)), 0LL);
}

std::int64_t lineDrawTime(const OutputFlow& flow) {
    if (!pacedByLine(flow) || mayDraw(flow)) return -1;
    const long long over = inFlight(flow) - lineWindow(flow) + 1;
    return flow.lineReadAt + static_cast<std::int64_t>(1e6 * static_cast<double>(over) / flow.lineRate);
}

std::int64_t answerHold(const OutputFlow& flow) {
    return std::clamp(2 * flow.answerSpread, kAnswerHoldShortest, kAnswerHoldLongest);
}

bool frameIsSlow(const OutputFlow& flow, long long bytes, double seconds) {
    if (pacedByLine(flow)) return static_cast<double>(bytes) > flow.lineRate * seconds;
    if (flow.silent || flow.rate <= 0 || flow.quickAnswers) return false;
    return static_cast<double>(bytes) > flow.rate * seconds;
}

}  // namespace terminal
