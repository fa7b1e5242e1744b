// The wait for a key or a left click, and the message box's frame, colours and cursor.
#include "console/waits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input.h"
#include "console/keyboard.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "core/game_state.h"
#include "platform/headless/headless.h"
#include "screens/menu_pointer.h"
#include "tests/script_steps.h"

namespace {

class WaitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshConsoleAndInput();
        resetTextMode();
        resetPointer();
    }

    // Runs the wait: the steps before happened before it began (ready at its first look), the
    // steps after come while it waits. True when it returned, false when it was still waiting
    // when the script ran out.
    static bool waitEnds(std::vector<headless::Step> before, std::vector<headless::Step> after = {}) {
        std::vector<headless::Step> steps = std::move(before);
        steps.push_back(checkStep([] {}));  // the wait has begun and found nothing
        steps.insert(steps.end(), after.begin(), after.end());
        headless::setScript(std::move(steps));
        try {
            waitForKeyOrClick();
            return true;
        } catch (const headless::ScriptEnd&) {
            return false;
        }
    }
};

TEST_F(WaitsTest, WhatEndsTheWait) {
    const struct {
        const char* name;
        std::vector<headless::Step> steps;
        bool ends;
    } cases[] = {
        {"a key", {keyStep("x")}, true},
        {"an arrow key", {keyStep(keys::kUp)}, true},
        {"a left click", {pointerStep(true, false), pointerStep(false, false)}, true},
        {"a left press alone", {pointerStep(true, false)}, true},
        {"the right button", {pointerStep(false, true), pointerStep(false, false)}, false},
        {"the right button, held", {pointerStep(false, true)}, false},
        {"a move", {pointerStep(false, false, 3, 3), pointerStep(false, false, 20, 70)}, false},
        {"the right button, then a key", {pointerStep(false, true), pointerStep(false, false), keyStep("\r")}, true},
        {"both buttons pressed together", {pointerStep(true, true), pointerStep(false, false)}, true},
        {"nothing at all", {}, false},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(waitEnds({}, c.steps), c.ends) << c.name;
    }
    // A key typed while the screen was drawn ends the wait without waiting at all.
    SetUp();
    EXPECT_TRUE(waitEnds({keyStep("x")}));
    EXPECT_EQ(headless::counters().blockingWaits, 0);
}

TEST_F(WaitsTest, HeldLeftPressMustBeReleasedAndPressedAgain) {
    // Pressed before the wait began: its first poll sees the button down.
    const struct {
        const char* name;
        std::vector<headless::Step> steps;  // while the wait runs
        bool ends;
    } cases[] = {
        {"held throughout", {pointerStep(true, false, 12, 40)}, false},
        {"released only", {pointerStep(false, false)}, false},
        {"released and pressed again", {pointerStep(false, false), pointerStep(true, false)}, true},
        {"released and clicked", {pointerStep(false, false), pointerStep(true, false), pointerStep(false, false)}, true},
        {"a key while held, then the release", {keyStep("k"), pointerStep(false, false)}, true},
        {"a key while held", {keyStep("k")}, false},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(waitEnds({pointerStep(true, false)}, c.steps), c.ends) << c.name;
    }
    // A click made and released before the wait began counts as held from before, too.
    SetUp();
    EXPECT_FALSE(waitEnds({pointerStep(true, false), pointerStep(false, false)}));

    // The key typed while the button was held is the one the wait uses up; later keys stay.
    SetUp();
    EXPECT_TRUE(waitEnds({pointerStep(true, false)}, {keyStep("k"), keyStep("m"), pointerStep(false, false)}));
    EXPECT_EQ(pollKey(), "m");
    EXPECT_EQ(pollKey(), "");
}

TEST_F(WaitsTest, QueuedKeyEndsTheWaitAtOnceAndIsUsedUp) {
    queueKey("a");
    queueKey("b");
    EXPECT_TRUE(waitEnds({}));
    EXPECT_EQ(headless::counters().blockingWaits, 0);
    EXPECT_EQ(pollKey(), "b");
    EXPECT_EQ(pollKey(), "");
}

TEST_F(WaitsTest, WithoutAPointerOnlyAKeyEndsTheWait) {
    headless::setPointerPresent(false);
    EXPECT_FALSE(waitEnds({}, {pointerStep(true, false), pointerStep(false, false)}));
    SetUp();
    headless::setPointerPresent(false);
    EXPECT_TRUE(waitEnds({}, {pointerStep(true, false), pointerStep(false, false), keyStep(" ")}));
}

TEST_F(WaitsTest, GameStatePointerIsLeftAsTheLastMenuPollSawIt) {
    GameState state;
    headless::setScript({pointerStep(false, true, 5, 9)});
    pollMenuPointer(state);
    ASSERT_TRUE(state.pointer.right);
    EXPECT_TRUE(waitEnds({}, {pointerStep(false, false, 2, 2), pointerStep(true, false, 20, 60),
                              pointerStep(false, false, 20, 60)}));
    EXPECT_FALSE(state.pointer.left);
    EXPECT_TRUE(state.pointer.right);
    EXPECT_EQ(state.pointer.x, 64);
    EXPECT_EQ(state.pointer.y, 32);
    // The driver itself moved on with the click.
    const PointerStatus now = pollPointer();
    EXPECT_FALSE(now.left);
    EXPECT_EQ(now.x, 8 * 59);
    EXPECT_EQ(now.y, 8 * 19);
}

TEST_F(WaitsTest, WaitNeitherShowsNorHidesThePointer) {
    const int before = pointerVisibility();
    EXPECT_TRUE(waitEnds({pointerStep(true, false)}, {pointerStep(false, false), keyStep("x")}));
    EXPECT_EQ(pointerVisibility(), before);
}

TEST_F(WaitsTest, MessageBoxIsDrawnOverTheScreen) {
    setColor(4, 1);
    for (int row = 1; row <= 24; ++row) {
        moveCursor(row, 1);
        writeText(std::string(80, '.'));
    }
    setColor(2, 3);
    drawMessageBox();

    const std::string top = "\xC9" + std::string(53, '\xCD') + "\xBB";
    const std::string middle = "\xBA" + std::string(53, ' ') + "\xBA";
    const std::string bottom = "\xC8" + std::string(53, '\xCD') + "\xBC";
    EXPECT_EQ(rowText(8, 14, 55), top);
    for (int row = 9; row <= 13; ++row) EXPECT_EQ(rowText(row, 14, 55), middle) << row;
    EXPECT_EQ(rowText(14, 14, 55), bottom);
    for (int row = 8; row <= 14; ++row) {
        for (int column = 14; column <= 68; ++column) {
            EXPECT_EQ(cellAttribute(row, column), 0x0F) << row << "," << column;
        }
        // Nothing beside the box changes: the screen is not cleared first.
        EXPECT_EQ(rowText(row, 1, 13), std::string(13, '.')) << row;
        EXPECT_EQ(rowText(row, 69, 12), std::string(12, '.')) << row;
        EXPECT_EQ(cellAttribute(row, 13), 0x14) << row;
        EXPECT_EQ(cellAttribute(row, 69), 0x14) << row;
    }
    EXPECT_EQ(rowText(7), std::string(80, '.'));
    EXPECT_EQ(rowText(15), std::string(80, '.'));
    EXPECT_EQ(theConsole.cursorRow, 15);
    EXPECT_EQ(theConsole.cursorColumn, 1);
    EXPECT_EQ(theConsole.foreground, 15);
    EXPECT_EQ(theConsole.background, 0);
    EXPECT_EQ(theConsole.attribute, 0x0F);
}

}  // namespace
