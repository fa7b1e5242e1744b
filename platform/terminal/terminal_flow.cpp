// The output window: frames may go while the bytes in flight stay under what the terminal reads
// in a fraction of a second at the rate its answers show.
#include "platform/terminal/terminal_flow.h"

#include <algorithm>

namespace terminal {

bool mayDraw(const OutputFlow& flow) {
    if (flow.silent) return true;
    return inFlight(flow) == 0 || inFlight(flow) < flow.window;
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
    if (flow.firstUncovered < 0) flow.firstUncovered = now;
    flow.sent += bytes;
}

void noteRequest(OutputFlow& flow, std::int64_t now) {
    StatusRequest request;
    request.mark = flow.sent;
    flow.lastMark = flow.sent;
    request.sentAt = now;
    request.coverFrom = flow.firstUncovered < 0 ? now : flow.firstUncovered;
    long long ahead = flow.sent - flow.confirmed;
    // Time for the output ahead of it at the rate seen, and at least at the slowest link played
    // on; before any answer, no longer than a terminal that never answers should be kept waiting
    // (a late answer still puts the window back in force).
    double rate = std::max(flow.rate, kSlowestRate);
    auto transfer = static_cast<std::int64_t>(2e6 * static_cast<double>(ahead) / rate);
    std::int64_t wait = kAnswerWaitMicroseconds + transfer;
    if (flow.lastAnswerAt < 0) wait = std::min(wait, kFirstAnswerWaitMicroseconds);
    request.deadline = now + wait;
    flow.firstUncovered = -1;
    flow.requests.push_back(request);
    while (flow.requests.size() > kRequestsRemembered) flow.requests.pop_front();
}

void noteAnswer(OutputFlow& flow, std::int64_t now) {
    if (flow.requests.empty()) {  // an answer to a request already forgotten
        flow.silent = false;
        return;
    }
    StatusRequest request = flow.requests.front();
    flow.requests.pop_front();
    long long read = request.mark - flow.confirmed;
    // The terminal read these bytes in the time since it could have begun on them.
    std::int64_t began = std::max(request.coverFrom, flow.lastAnswerAt);
    double seconds = static_cast<double>(now - began) / 1e6;
    if (read > 0 && seconds > 0) {
        double sample = static_cast<double>(read) / std::max(seconds, 1e-4);
        flow.rate = flow.rate <= 0 || sample > flow.rate ? sample : 0.75 * flow.rate + 0.25 * sample;
        flow.window = std::clamp(static_cast<long long>(flow.rate * kQueueSeconds), 0LL, kLargestWindow);
    }
    // An answer back at once: nothing waits on the way, whatever the rate seen so far (which is
    // no more than what the game has had to send).
    flow.quickAnswers = now - request.sentAt <= kQuickAnswerMicroseconds;
    if (flow.quickAnswers) flow.window = kLargestWindow;
    flow.confirmed = std::max(flow.confirmed, request.mark);
    flow.lastAnswerAt = now;
    flow.silent = false;
}

std::int64_t checkAnswers(OutputFlow& flow, std::int64_t now) {
    if (flow.requests.empty() || flow.silent) return -1;
    const StatusRequest& oldest = flow.requests.front();
    if (now >= oldest.deadline) {
        flow.silent = true;
        return -1;
    }
    return oldest.deadline;
}

}  // namespace terminal
