// The output window, on simulated links: a slow link is sent about one frame at a time and
// never has much more than a fraction of a second of output queued; a link with a long round
// trip and bandwidth to spare is sent the race's frames as if it had none; a terminal that never
// answers is sent every frame after the time-out and its first frames at once, and is trusted
// again when an answer comes after all; small frames never wait for an answer.
#include "platform/terminal/terminal_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace {

using terminal::OutputFlow;

constexpr long long kRequestBytes = static_cast<long long>(terminal::kStatusRequest.size());

// A link that carries `rate` bytes a second, to a terminal that answers each status request once
// it has read it, the answer reaching the game a round trip later; a game that offers a frame
// every `period` passes (of 4 ms), sent the way the back end sends it: by the window, or as a
// small frame once the link should have read the rest, with the requests the flow asks for.
struct Link {
    Link(double bytesPerSecond, std::int64_t roundTrip)
        : rate(bytesPerSecond), roundTrip(roundTrip) {}
    double rate;
    std::int64_t roundTrip;
    bool answering = true;
    bool answersPlayer = true;                      // the frames offered answer a key or a blink
    std::deque<std::pair<long long, bool>> queued;  // bytes, ends in a request
    double credit = 0;
    std::deque<std::int64_t> answers;  // times answers reach the game
    long long deepest = 0;             // the most bytes queued at any time after the start
    std::int64_t deepestAfter = 3'000'000;
    int frames = 0;
    std::int64_t now = 0;
    std::vector<std::int64_t> heldFor;  // how long each frame that went had waited

    void request(OutputFlow& flow) {
        terminal::noteSent(flow, kRequestBytes, now);
        terminal::noteRequest(flow, now);
        queued.emplace_back(kRequestBytes, answering);
    }

    // The game offers a frame; true when it went.
    bool offer(OutputFlow& flow, long long bytes) {
        bool byWindow = terminal::mayDraw(flow);
        bool small = !byWindow && bytes <= terminal::kSmallFrameBytes &&
                     terminal::maySendSmall(flow, now, answersPlayer);
        if (!byWindow && !small) {
            terminal::noteHeld(flow);
            return false;
        }
        if (small) terminal::noteSmallFrame(flow, bytes);
        if (terminal::wantsLeadingRequest(flow, now)) request(flow);
        ++frames;
        terminal::noteSent(flow, bytes, now);
        queued.emplace_back(bytes, false);
        if (terminal::wantsRequest(flow, now)) request(flow);
        return true;
    }

    // One pass of 4 ms: answers arrive, the link carries its share.
    void pass(OutputFlow& flow) {
        const std::int64_t step = 4000;
        while (!answers.empty() && answers.front() <= now) {
            terminal::noteAnswer(flow, answers.front());
            answers.pop_front();
            if (!terminal::mayDraw(flow) && terminal::wantsRequest(flow, now)) request(flow);
        }
        terminal::checkAnswers(flow, now);
        terminal::followLine(flow, now);
        long long waiting = 0;
        for (auto& q : queued) waiting += q.first;
        if (now > deepestAfter) deepest = std::max(deepest, waiting);
        credit += rate * static_cast<double>(step) / 1e6;
        while (!queued.empty() && credit >= static_cast<double>(queued.front().first)) {
            credit -= static_cast<double>(queued.front().first);
            if (queued.front().second) answers.push_back(now + roundTrip);
            queued.pop_front();
        }
        if (queued.empty()) credit = 0;
        now += step;
    }

    void idle(OutputFlow& flow, std::int64_t until) {
        while (now < until) pass(flow);
    }

    // A frame of `bytes` wanted every `period` passes until `until`; a frame that waited goes
    // (as the newest) when it may. Returns the frames that went.
    int run(OutputFlow& flow, long long bytes, int period, std::int64_t until) {
        int sent = 0;
        int sincePass = period;
        std::int64_t wantedSince = -1;
        while (now < until) {
            if (++sincePass >= period) {
                sincePass = 0;
                if (wantedSince < 0) wantedSince = now;
            }
            if (wantedSince >= 0 && offer(flow, bytes)) {
                heldFor.push_back(now - wantedSince);
                wantedSince = -1;
                ++sent;
            }
            pass(flow);
        }
        return sent;
    }
};

TEST(OutputFlow, ASlowLinkIsKeptToAFractionOfASecondQueued) {
    for (double rate : {960.0, 3840.0}) {
        for (long long frame : {46LL, 300LL}) {
            OutputFlow flow;
            Link link(rate, 2000);
            link.run(flow, 2100, 1000, 4000);  // the track, at once
            int sent = link.run(flow, frame, 1, 20'000'000);
            EXPECT_LE(static_cast<double>(link.deepest), rate * 0.5 + frame) << rate << " " << frame;
            // ...and is kept busy: the frames it is sent fill most of its rate.
            EXPECT_GE(sent * (frame + 2.0), rate * 17 * 0.7) << rate << " " << frame;
        }
    }
}

// The race's frames (about 45 a second of 46 bytes) over a link with bandwidth to spare: as many
// go with a round trip of 0.3 s or 0.6 s as with none, also after a quiet menu (a blink every
// half second) taught the window little, and in both directions of change.
TEST(OutputFlow, ALongRoundTripDoesNotShrinkTheFrameRate) {
    auto raceFrames = [](std::int64_t roundTrip) {
        OutputFlow flow;
        Link link(100'000, roundTrip);
        link.run(flow, 4400, 1000, 4000);       // the menu drawn whole
        link.run(flow, 30, 125, 5'000'000);     // its blinking arrow
        link.run(flow, 2100, 1000, 5'004'000);  // the track
        return link.run(flow, 46, 5, 25'000'000);
    };
    const int none = raceFrames(1000);
    EXPECT_GE(none, 20 * 45);
    for (std::int64_t roundTrip : {300'000, 600'000}) {
        EXPECT_GE(raceFrames(roundTrip), 0.9 * none) << roundTrip;
    }
}

TEST(OutputFlow, AFastLinkWithALongRoundTripAsksSeldom) {
    OutputFlow flow;
    Link link(1e6, 100'000);  // 1 MB/s, 100 ms there and back
    link.run(flow, 60, 1, 10'000'000);
    EXPECT_GE(link.frames, 2400) << flow.window << " " << flow.rate;  // 250 passes a second, 10 seconds
    // ...a request is 4 bytes, a frame 60.
    EXPECT_LT(flow.sent - link.frames * 60LL, link.frames * 60LL / 20);
    EXPECT_NEAR(static_cast<double>(flow.roundTrip), 100'000, 10'000);
}

// The learned rate grows when the link takes all it is sent: a rate learnt on a slow stretch
// does not hold the game below a link that has become fast.
TEST(OutputFlow, TheRateGrowsWhenTheLinkTakesAllItIsSent) {
    OutputFlow flow;
    Link link(960, 300'000);
    link.run(flow, 46, 1, 10'000'000);
    const double slow = flow.rate;
    EXPECT_LT(slow, 1500);
    link.rate = 1e6;
    link.run(flow, 46, 5, 13'000'000);
    int frames = link.run(flow, 46, 5, 23'000'000);
    EXPECT_GE(frames, 0.9 * 10 * 50) << flow.rate << " " << flow.window;
}

TEST(OutputFlow, ATerminalThatNeverAnswersIsSentEveryFrameAfterTheTimeOut) {
    OutputFlow flow;
    Link link(1e6, 1000);
    link.answering = false;
    link.run(flow, 600, 1, 5'000'000);
    EXPECT_TRUE(flow.silent);
    // Its first request (ahead of the first frame) waits the time-out, then every pass is drawn.
    double held = static_cast<double>(terminal::kAnswerWaitMicroseconds) / 1e6;
    EXPECT_GE(link.frames, static_cast<int>((5 - held) * 250) - 2);
    // A late answer: trusted again, and the window is back in force.
    terminal::noteAnswer(flow, 5'000'000);
    EXPECT_FALSE(flow.silent);
}

// A terminal that never answers on a line that tells its speed (a 9600-baud serial line): the
// line's rate stands in for the answers, so no more than a fraction of a second is ever queued
// and a large frame sends its news first; the same terminal on a pseudo-terminal, whose speed
// tells nothing, is sent every frame. A terminal that answers goes by its answers.
TEST(OutputFlow, WithoutAnswersTheLinesOwnSpeedKeepsTheQueueShort) {
    EXPECT_EQ(terminal::lineRateOfBaud(9600), 960);
    EXPECT_EQ(terminal::lineRateOfBaud(115200), 11520);
    EXPECT_EQ(terminal::lineRateOfBaud(38400), 0);  // what every pseudo-terminal reports
    EXPECT_EQ(terminal::lineRateOfBaud(0), 0);
    for (double lineRate : {960.0, 0.0}) {
        SCOPED_TRACE(lineRate);
        OutputFlow flow;
        flow.lineRate = lineRate;
        Link link(960, 1000);
        link.answering = false;
        link.deepestAfter = 0;
        const int frames = link.run(flow, 300, 1, 8'000'000);
        EXPECT_TRUE(flow.silent);
        if (lineRate > 0) {
            EXPECT_LE(link.deepest, 300 + 960 / 2) << "bytes queued";
            EXPECT_GE(frames, 8 * 960 / 300 / 2);
            EXPECT_TRUE(terminal::frameIsSlow(flow, 4000, 0.1));
        } else {
            EXPECT_GT(link.deepest, 20 * 960) << "bytes queued";
        }
    }
    // Answers, on a line that says 9600 baud (where it says so only by habit): after the first
    // one, the answers' own measures decide.
    OutputFlow flow;
    flow.lineRate = 960;
    Link link(1e6, 1000);
    const int frames = link.run(flow, 300, 1, 3'000'000);
    EXPECT_FALSE(flow.silent);
    EXPECT_FALSE(terminal::pacedByLine(flow));
    EXPECT_GE(frames, 3 * 250 * 9 / 10);
}

// A terminal that never answers (st): the first screen, then a key's echo every 0.1 s, each at
// once; however big the first frames, none waits longer than the first answer's time-out.
TEST(OutputFlow, TheFirstFramesGoAtOnceAndSmallFramesNeverWaitForAnAnswer) {
    {
        OutputFlow flow;
        Link link(1e6, 1000);
        link.answering = false;
        link.run(flow, 4400, 1000, 4000);
        link.run(flow, 40, 25, 1'000'000);
        ASSERT_GE(link.heldFor.size(), 10u);
        EXPECT_EQ(*std::max_element(link.heldFor.begin(), link.heldFor.end()), 0);
        // ...and later ones wait no longer than it takes to find that it never answers.
        link.run(flow, 40, 25, 3'000'000);
        EXPECT_LE(*std::max_element(link.heldFor.begin(), link.heldFor.end()), 50'000);
    }
    {
        OutputFlow flow;
        Link link(1e6, 1000);
        link.answering = false;
        link.run(flow, 8000, 1, 5'000'000);
        const double held = static_cast<double>(terminal::kFirstAnswerWaitMicroseconds) / 1e6;
        EXPECT_GE(link.frames, static_cast<int>((5 - held) * 250) - 2);
    }
    {
        // A round trip of 0.6 s at 3,840 B/s: a whole screen, then a blink once the link has
        // read it but before the answer can be back: the blink goes.
        OutputFlow flow;
        Link link(3840, 600'000);
        ASSERT_TRUE(link.offer(flow, 4400));
        link.idle(flow, 3'000'000);
        ASSERT_TRUE(link.offer(flow, 4400));
        link.idle(flow, 4'300'000);  // the screen took 1.15 s to cross, its answer is due at 4.75 s
        EXPECT_FALSE(terminal::mayDraw(flow));
        EXPECT_TRUE(link.offer(flow, 30));
        EXPECT_FALSE(flow.requests.empty());
        // ...but no more than a small frame goes so.
        EXPECT_FALSE(link.offer(flow, 2000));
    }
    {
        // 960 B/s before any answer, the first screen still crossing: a key's echo goes at
        // once, but the race's own small frames wait until the link should have read the screen
        // (else they queue behind it, seconds late).
        OutputFlow flow;
        Link link(960, 1000);
        link.answering = false;
        ASSERT_TRUE(link.offer(flow, 4400));
        link.idle(flow, 100'000);
        link.answersPlayer = false;
        EXPECT_FALSE(link.offer(flow, 40));
        link.answersPlayer = true;
        EXPECT_TRUE(link.offer(flow, 40));
        link.answersPlayer = false;
        EXPECT_FALSE(link.offer(flow, 40));
    }
}

// While an answer is awaited an Esc waits for what follows as long as answers have been seen to
// take from their first byte to their last, within bounds.
TEST(OutputFlow, AnEscThatMayBeAnAnswerWaitsAsLongAsAnswersTake) {
    OutputFlow flow;
    EXPECT_EQ(terminal::answerHold(flow), terminal::kAnswerHoldShortest);
    terminal::noteAnswerSpread(flow, 160'000);
    EXPECT_EQ(terminal::answerHold(flow), 320'000);
    terminal::noteAnswerSpread(flow, 2'000'000);
    EXPECT_EQ(terminal::answerHold(flow), terminal::kAnswerHoldLongest);
    // It fades with the answers that come whole.
    for (int i = 0; i < 100; ++i) terminal::noteAnswer(flow, i);
    EXPECT_EQ(terminal::answerHold(flow), terminal::kAnswerHoldShortest);
}

}  // namespace
