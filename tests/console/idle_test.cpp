// Idle loops wait for the next input event instead of spinning: a line input or a wait for a
// key or click left alone makes a handful of device polls, however long nothing happens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input.h"
#include "console/keyboard.h"
#include "console/line_input.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "console/waits.h"
#include "platform/headless/headless.h"
#include "tests/scenario.h"
#include "tests/script_steps.h"

namespace {

// A long stretch of nothing: a loop that polls without waiting burns through it one poll at a
// time, while a loop that blocks in the wait skips it at once.
constexpr int kQuietPolls = 100000;
// More polls than this for a few events means some loop spun.
constexpr long kFewPolls = 100;

headless::Step quiet() { return holdStep(kQuietPolls); }

class IdleTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshConsoleAndInput();
        resetTextMode();
        resetPointer();
    }

    // Each event of the list comes after a quiet stretch.
    static void quietBefore(std::vector<headless::Step> events, std::vector<headless::Step> first = {}) {
        std::vector<headless::Step> steps = std::move(first);
        for (headless::Step& event : events) {
            steps.push_back(quiet());
            steps.push_back(std::move(event));
        }
        headless::setScript(std::move(steps));
    }

    static void expectBlocked(long events) {
        EXPECT_LT(headless::counters().polls, kFewPolls);
        EXPECT_GE(headless::counters().blockingWaits, events);
    }
};

TEST_F(IdleTest, LineInputWaitsForEachKey) {
    quietBefore({keyStep("A"), pointerStep(false, false, 5, 5), pointerStep(true, false, 5, 5),
                 pointerStep(false, false, 5, 5), keyStep("B"), keyStep("\r")});
    moveCursor(10, 1);
    EXPECT_EQ(inputText("Name? "), "AB");
    expectBlocked(6);
}

TEST_F(IdleTest, LineInputLeftWaitingRunsTheScriptsCheckWithoutPolling) {
    long pollsAtCheck = -1;
    headless::Step check;
    check.kind = headless::Step::Kind::Check;
    check.check = [&] { pollsAtCheck = headless::counters().polls; };
    quietBefore({}, {check});
    moveCursor(10, 1);
    EXPECT_THROW(inputText("Name? "), headless::ScriptEnd);  // still waiting when the script ran out
    EXPECT_GE(pollsAtCheck, 0);
    EXPECT_LT(pollsAtCheck, 5);
}

TEST_F(IdleTest, WaitForKeyOrClickBlocksThroughMovesAndTheRightButton) {
    quietBefore({pointerStep(false, false, 3, 3), pointerStep(false, true, 3, 3),
                 pointerStep(false, false, 4, 4), pointerStep(false, false, 20, 70), keyStep("x")});
    waitForKeyOrClick();
    expectBlocked(5);
}

TEST_F(IdleTest, WaitForTheReleaseBlocksWhileAKeyIsQueued) {
    // The button is down when the wait begins; a key typed meanwhile must not make the wait for
    // the release return over and over.
    quietBefore({keyStep("k"), pointerStep(true, false, 8, 8), pointerStep(false, false, 8, 8)},
                {pointerStep(true, false, 7, 7)});
    waitForKeyOrClick();
    expectBlocked(3);
    EXPECT_EQ(pollKey(), "");  // the key ended the wait
}

TEST(IdleInTheGame, NamePromptWaitsForTheTyping) {
    // A player who takes a long while over each letter of the name.
    Scenario game;
    game.key("N").hold(kQuietPolls).type("D").hold(kQuietPolls).type("U").hold(kQuietPolls).enter();
    const ScenarioResult result = game.run();
    EXPECT_FALSE(result.ended);
    EXPECT_EQ(game.state().players[0].name, "DU");
    EXPECT_LT(headless::counters().polls, kFewPolls);
}

}  // namespace
