// The pointer services: units, limits, the visibility counter, and no press ever lost.
#include <gtest/gtest.h>

#include "console/input.h"
#include "console/pointer.h"
#include "platform/headless/headless.h"
#include "tests/script_steps.h"

namespace {

// Plays scripted device steps into the pointer services and checks what each poll hands back.
// Steps go in through script(), the services take them up when pollPointer() or pumpInput() runs,
// and the headless platform tells whether the last screen went out with the mark. Console, input
// and pointer state are shared by the whole process, so SetUp renews them before each test; the
// visibility counter then stands at -1, hidden.
class PointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshConsoleAndInput();
        resetPointer();
    }
    static void script(std::vector<headless::Step> steps) { headless::setScript(std::move(steps)); }
};

// The last two arguments are row and column, counted from 1, and a cell is 8 units each way:
// column 3 gives x = (3 - 1) * 8 = 16, row 4 gives y = (4 - 1) * 8 = 24.
TEST_F(PointerTest, CellsBecomePointerUnits) {
    script({pointerStep(true, false, 4, 3)});
    PointerStatus status = pollPointer();
    EXPECT_TRUE(status.left);
    EXPECT_EQ(status.x, 16);
    EXPECT_EQ(status.y, 24);
}

// Column 80 gives 79 * 8 = 632 and row 25 gives 24 * 8 = 192, both just inside the limits 636 and
// 197, so nothing is cut off.
TEST_F(PointerTest, TheMenuLimitsStillReachTheLastColumnAndRow) {
    setPointerLimits(0, 0, 636, 197);
    script({pointerStep(false, false, 25, 80)});
    PointerStatus status = pollPointer();
    EXPECT_EQ(status.x, 632);
    EXPECT_EQ(status.y, 192);
}

// Both steps are waiting before the first poll. A poll that reported just the latest state would
// see the button up and miss the press.
TEST_F(PointerTest, APressReleasedBeforeThePollIsStillSeenOnce) {
    script({pointerStep(true, false, 2, 5), pointerStep(false, false, 2, 5)});
    EXPECT_TRUE(pollPointer().left);
    EXPECT_FALSE(pollPointer().left);
}

TEST_F(PointerTest, ASecondPressAfterAQuickReleaseIsNotLost) {
    script({pointerStep(true, false, 2, 5), pointerStep(false, false, 2, 5),
            pointerStep(true, false, 2, 5), pointerStep(false, false, 2, 5)});
    EXPECT_TRUE(pollPointer().left);
    EXPECT_FALSE(pollPointer().left);
    EXPECT_TRUE(pollPointer().left);
    EXPECT_FALSE(pollPointer().left);
}

// The button stays down while the pointer moves to row 10, y = 9 * 8 = 72. The first poll must
// still give the row of the press.
TEST_F(PointerTest, APressIsSeenWhereItHappenedNotWhereThePointerWentNext) {
    script({pointerStep(true, false, 4, 3), pointerStep(true, false, 10, 40)});
    PointerStatus first = pollPointer();
    EXPECT_EQ(first.y, 24);
    PointerStatus second = pollPointer();
    EXPECT_TRUE(second.left);
    EXPECT_EQ(second.y, 72);
}

TEST_F(PointerTest, BothButtonsPressedTogetherAreSeenTogether) {
    script({pointerStep(true, false, 4, 3), pointerStep(true, true, 4, 3)});
    PointerStatus status = pollPointer();
    EXPECT_TRUE(status.left);
    EXPECT_TRUE(status.right);
}

TEST_F(PointerTest, WithoutADeviceEveryPollReadsButtonsUpAtTheOrigin) {
    headless::setPointerPresent(false);
    // SetUp reset the pointer with a device present, so the reset is repeated; its result is now 0
    // instead of -1.
    EXPECT_EQ(resetPointer(), 0);
    script({pointerStep(true, false, 4, 3)});
    PointerStatus status = pollPointer();
    EXPECT_FALSE(status.left);
    EXPECT_EQ(status.x, 0);
    EXPECT_EQ(status.y, 0);
    EXPECT_FALSE(pointerShown());
}

TEST_F(PointerTest, TheVisibilityCounterNeedsAShowForEveryHide) {
    EXPECT_EQ(resetPointer(), -1);
    EXPECT_FALSE(pointerShown());
    showPointer();
    EXPECT_TRUE(pointerShown());
    showPointer();  // already 0: stays 0
    EXPECT_EQ(pointerVisibility(), 0);
    // Two hides take the counter from 0 to -2, so the first show reaches only -1 and the second
    // brings the mark back.
    hidePointer();
    hidePointer();
    showPointer();
    EXPECT_FALSE(pointerShown());
    showPointer();
    EXPECT_TRUE(pointerShown());
}

// The screen goes out with the mark exactly when the counter is at 0 and a device is there.
TEST_F(PointerTest, TheScreenIsPresentedWithTheMarkTheCounterSays) {
    showPointer();
    pumpInput();
    EXPECT_TRUE(headless::lastPointerShown());
    hidePointer();
    pumpInput();
    EXPECT_FALSE(headless::lastPointerShown());
    showPointer();
    clearPointerState();  // back to before the reset: hidden
    pumpInput();
    EXPECT_FALSE(headless::lastPointerShown());
    // Reset and show bring the counter to 0 again, which leaves the missing device as the one
    // reason for no mark.
    resetPointer();
    showPointer();
    headless::setPointerPresent(false);
    pumpInput();
    EXPECT_FALSE(headless::lastPointerShown());
}

}  // namespace
