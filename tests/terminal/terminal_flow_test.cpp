// The output window, on simulated links: a slow link is sent about one frame at a time and
// never has much more than a fraction of a second of output queued; a fast link with a long
// round trip keeps several frames in flight; a terminal that never answers is sent every frame
// after the time-out, and is trusted again when an answer comes after all.
#include "platform/terminal/terminal_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace {

using terminal::OutputFlow;

// A link that carries `rate` bytes a second after `latency` microseconds, to a terminal that
// answers each status request once it has read it; a game that offers a frame every pass.
struct Link {
    Link(double bytesPerSecond, std::int64_t oneWay) : rate(bytesPerSecond), latency(oneWay) {}
    double rate;
    std::int64_t latency;
    std::deque<std::pair<long long, bool>> queued;  // bytes, ends in a request
    double credit = 0;
    std::deque<std::int64_t> answers;  // times answers reach the game
    long long deepest = 0;             // the most bytes queued at any time after the start
    int frames = 0;

    void run(OutputFlow& flow, int frameBytes, std::int64_t until, bool answering = true) {
        const std::int64_t pass = 4000;
        for (std::int64_t now = 0; now < until; now += pass) {
            while (!answers.empty() && answers.front() <= now) {
                terminal::noteAnswer(flow, answers.front());
                answers.pop_front();
                if (!terminal::mayDraw(flow) && terminal::wantsRequest(flow, now)) {
                    terminal::noteSent(flow, static_cast<long long>(terminal::kStatusRequest.size()), now);
                    terminal::noteRequest(flow, now);
                    queued.emplace_back(4, answering);
                }
            }
            terminal::checkAnswers(flow, now);
            if (terminal::mayDraw(flow)) {
                ++frames;
                terminal::noteSent(flow, frameBytes, now);
                bool request = terminal::wantsRequest(flow, now);
                if (request) {
                    terminal::noteSent(flow, static_cast<long long>(terminal::kStatusRequest.size()), now);
                    terminal::noteRequest(flow, now);
                }
                queued.emplace_back(frameBytes + (request ? 4 : 0), request && answering);
            }
            long long waiting = 0;
            for (auto& q : queued) waiting += q.first;
            if (now > 3'000'000) deepest = std::max(deepest, waiting);
            credit += rate * static_cast<double>(pass) / 1e6;
            while (!queued.empty() && credit >= static_cast<double>(queued.front().first)) {
                credit -= static_cast<double>(queued.front().first);
                if (queued.front().second) answers.push_back(now + 2 * latency);
                queued.pop_front();
            }
            if (queued.empty()) credit = 0;
        }
    }
};

TEST(OutputFlow, ASlowLinkIsKeptToAFractionOfASecondQueued) {
    for (double rate : {960.0, 3840.0}) {
        OutputFlow flow;
        Link link(rate, 1000);
        link.run(flow, 300, 20'000'000);
        EXPECT_LE(static_cast<double>(link.deepest), rate * 0.5 + 300) << rate;
        // ...and is kept busy: the frames it is sent fill most of its rate.
        EXPECT_GE(link.frames * 304.0, rate * 20 * 0.7) << rate;
    }
}

TEST(OutputFlow, AFastLinkWithALongRoundTripIsNotSlowedToAFramePerRoundTrip) {
    OutputFlow flow;
    Link link(1e6, 50'000);  // 1 MB/s, 100 ms there and back
    link.run(flow, 60, 10'000'000);
    EXPECT_GE(link.frames, 2000) << flow.window << " " << flow.rate;  // 250 passes a second, 10 seconds: most drawn
    // ...and asks seldom: a request is 4 bytes, a frame 60.
    EXPECT_LT(flow.sent - link.frames * 60LL, link.frames * 60LL / 20);
}

TEST(OutputFlow, ATerminalThatNeverAnswersIsSentEveryFrameAfterTheTimeOut) {
    OutputFlow flow;
    Link link(1e6, 500);
    link.run(flow, 600, 5'000'000, false);
    EXPECT_TRUE(flow.silent);
    // Held for the time-out of the request after the first frame (allowing for the slowest link),
    // then drawn every pass.
    double held = static_cast<double>(terminal::kAnswerWaitMicroseconds) / 1e6 + 2 * 604 / terminal::kSlowestRate;
    EXPECT_GE(link.frames, static_cast<int>((5 - held) * 250) - 2);
    // A late answer: trusted again, and the window is back in force.
    terminal::noteAnswer(flow, 5'000'000);
    EXPECT_FALSE(flow.silent);
    EXPECT_FALSE(terminal::mayDraw(flow));
}

// However much the first frame is, a terminal that never answered is not kept waiting longer
// than the first answer's time-out.
TEST(OutputFlow, TheFirstAnswerIsAwaitedABoundedTime) {
    OutputFlow flow;
    Link link(1e6, 500);
    link.run(flow, 8000, 5'000'000, false);
    EXPECT_TRUE(flow.silent);
    const double held = static_cast<double>(terminal::kFirstAnswerWaitMicroseconds) / 1e6;
    EXPECT_GE(link.frames, static_cast<int>((5 - held) * 250) - 2);
}

}  // namespace
