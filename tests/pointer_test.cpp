// The pointer services: units, limits, the visibility counter, and no press ever lost.
#include <gtest/gtest.h>

#include "console/input.h"
#include "console/pointer.h"
#include "platform/headless.h"

namespace {

// Plays scripted pointer events through the headless platform and checks what the polling calls
// report. A test builds events from text cells, script wraps them in steps, and pollPointer then
// turns them into a position and button states. The pointer services are free functions over
// shared state, so the fixture clears that state before each test and resets the pointer only once
// a device is present.
platform::InputEvent pointerAt(int row, int column, bool left, bool right = false) {
    platform::InputEvent event;
    event.kind = platform::EventKind::Pointer;
    event.row = row;
    event.column = column;
    event.left = left;
    event.right = right;
    return event;
}

headless::Step eventStep(const platform::InputEvent& event) {
    headless::Step step;
    step.event = event;
    return step;
}

class PointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearInputQueues();
        clearPointerState();
        headless::setPointerPresent(true);
        headless::setScript({});
        // This comes after setPointerPresent because the reset looks for the device: it returns -1
        // with one and 0 without.
        resetPointer();
    }
    void script(std::vector<platform::InputEvent> events) {
        std::vector<headless::Step> steps;
        for (auto& e : events) steps.push_back(eventStep(e));
        headless::setScript(std::move(steps));
    }
};

TEST_F(PointerTest, CellsBecomePointerUnits) {
    script({pointerAt(4, 3, true)});
    PointerStatus status = pollPointer();
    EXPECT_TRUE(status.left);
    // A cell is 8 units each way, counted from 0: column 3 gives (3 - 1) * 8 = 16 and row 4 gives
    // 24.
    EXPECT_EQ(status.x, 16);
    EXPECT_EQ(status.y, 24);
}

TEST_F(PointerTest, TheMenuLimitsStillReachTheLastColumnAndRow) {
    setPointerLimits(0, 0, 636, 197);
    script({pointerAt(25, 80, false)});
    PointerStatus status = pollPointer();
    // The last cell starts at 79 * 8 = 632 and 24 * 8 = 192, both inside the limits 636 and 197,
    // so neither is cut back.
    EXPECT_EQ(status.x, 632);
    EXPECT_EQ(status.y, 192);
}

TEST_F(PointerTest, APressReleasedBeforeThePollIsStillSeenOnce) {
    script({pointerAt(2, 5, true), pointerAt(2, 5, false)});
    // Both events are waiting before the first poll. That poll must stop at the press and leave
    // the release for the next one.
    EXPECT_TRUE(pollPointer().left);
    EXPECT_FALSE(pollPointer().left);
}

TEST_F(PointerTest, ASecondPressAfterAQuickReleaseIsNotLost) {
    script({pointerAt(2, 5, true), pointerAt(2, 5, false), pointerAt(2, 5, true), pointerAt(2, 5, false)});
    EXPECT_TRUE(pollPointer().left);
    EXPECT_FALSE(pollPointer().left);
    EXPECT_TRUE(pollPointer().left);
    EXPECT_FALSE(pollPointer().left);
}

TEST_F(PointerTest, APressIsSeenWhereItHappenedNotWhereThePointerWentNext) {
    script({pointerAt(4, 3, true), pointerAt(10, 40, true)});
    PointerStatus first = pollPointer();
    EXPECT_EQ(first.y, 24);
    // The move with the button still down waits for the second poll, which reports row 10 as (10 -
    // 1) * 8 = 72.
    PointerStatus second = pollPointer();
    EXPECT_TRUE(second.left);
    EXPECT_EQ(second.y, 72);
}

TEST_F(PointerTest, BothButtonsPressedTogetherAreSeenTogether) {
    // The second event adds a button in the same cell and releases nothing, so one poll may take
    // both.
    script({pointerAt(4, 3, true, false), pointerAt(4, 3, true, true)});
    PointerStatus status = pollPointer();
    EXPECT_TRUE(status.left);
    EXPECT_TRUE(status.right);
}

TEST_F(PointerTest, WithoutADeviceEveryPollReadsButtonsUpAtTheOrigin) {
    headless::setPointerPresent(false);
    // The fixture's reset found a device, so the reset is repeated after its removal.
    EXPECT_EQ(resetPointer(), 0);
    script({pointerAt(4, 3, true)});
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
    // From 0 the two hides lead to -2; one show gives -1, still hidden, and the next gives 0,
    // shown again.
    hidePointer();
    hidePointer();
    showPointer();
    EXPECT_FALSE(pointerShown());
    showPointer();
    EXPECT_TRUE(pointerShown());
}

}  // namespace
