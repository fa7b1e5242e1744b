// The keyboard queue: polls that never wait, keys in the order pressed, type-ahead shared with
// line input, and the upper-case rule the menus compare keys by.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input.h"
#include "console/line_input.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "platform/headless/headless.h"
#include "tests/script_steps.h"

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { freshConsoleAndInput(); }
};

TEST_F(KeyboardTest, PollWithNothingWaitingReturnsEmptyWithoutWaiting) {
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(headless::counters().blockingWaits, 0);
    EXPECT_EQ(headless::counters().boundedWaits, 0);
    EXPECT_GE(headless::counters().presents, 2);  // the screen is shown before every look
}

TEST_F(KeyboardTest, KeysComeBackOnePerPollOldestFirst) {
    // Three keys pressed while the game was busy (a race pass, say), then nothing for a while.
    headless::setScript({keyStep("a"), keyStep(keys::kUp), keyStep("\r"), holdStep(5), keyStep("z")});
    EXPECT_EQ(pollKey(), "a");
    const std::string up = pollKey();
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0], '\0');
    EXPECT_EQ(up[1], 72);
    EXPECT_EQ(pollKey(), "\r");
    // Every poll looks at the device once; the hold keeps the last key away for five looks.
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(pollKey(), "z");
    EXPECT_EQ(pollKey(), "");
}

TEST_F(KeyboardTest, PointerChangesDoNotReachTheKeyboard) {
    headless::setScript({pointerStep(true, false, 4, 3), pointerStep(false, false, 4, 3), keyStep("n")});
    EXPECT_EQ(pollKey(), "n");
    EXPECT_EQ(pollKey(), "");
    // The click is still there for the pointer's poll.
    EXPECT_TRUE(pollPointer().left);
}

TEST_F(KeyboardTest, KeysTypedAheadBecomeTheLineInputsFirstCharacters) {
    headless::setScript({keyStep("N"), keyStep("D"), keyStep("U"), keyStep("S"), keyStep("T"),
                         keyStep("Y"), keyStep("\r")});
    EXPECT_EQ(pollKey(), "N");
    moveCursor(5, 1);
    EXPECT_EQ(inputText("Name? "), "DUSTY");
    EXPECT_EQ(pollKey(), "");
}

// A paste far longer than any line: the queue keeps its first 1,024 keys and drops the rest
// with one beep, so Esc typed after the flood comes after those keys, not after all of them.
TEST_F(KeyboardTest, AFloodOfKeysIsCutAtTheQueuesLengthWithOneBeep) {
    for (int flood = 1; flood <= 2; ++flood) {
        SCOPED_TRACE("flood " + std::to_string(flood));
        std::vector<headless::Step> steps(3000, keyStep("x"));
        steps.push_back(holdStep(1));
        steps.push_back(keyStep(keys::kEscape));
        headless::setScript(std::move(steps));
        int polls = 0;
        std::string key;
        do {
            key = pollKey();
            ++polls;
        } while (key != keys::kEscape && polls < 5000);
        EXPECT_EQ(key, keys::kEscape);
        EXPECT_EQ(polls, 1025);  // the queued keys and Esc, queued once the first was taken
        // Each flood beeps once: the queue emptied between the two.
        EXPECT_EQ(headless::counters().beeps, flood);
        EXPECT_EQ(pollKey(), "");
    }
}

TEST_F(KeyboardTest, UpperCaseChangesOnlyTheLettersAToZ) {
    const struct {
        std::string text;
        std::string upper;
    } cases[] = {
        {"h", "H"},
        {"dusty rose", "DUSTY ROSE"},
        {"MiXeD 123", "MIXED 123"},
        {"`az{", "`AZ{"},  // the bytes either side of a and z stay
        {"@[", "@["},
        {"\x81\x84\xA4\x87", "\x81\x84\xA4\x87"},  // code-page-437 letters above 127 stay
        {"\xE1\xFF\x80", "\xE1\xFF\x80"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(upperCase(c.text), c.upper) << c.text;
    // A two-byte key text never turns into a letter key.
    EXPECT_EQ(upperCase(keys::kUp), keys::kUp);
    EXPECT_NE(upperCase(keys::kUp), "H");
    // Nor does a scan code that happens to be a small letter turn into an arrow or Del:
    // Alt+F1 (h), Alt+F4 (k), Alt+F6 (m), Alt+F9 (p), Ctrl+Left (s).
    for (const char* scan : {"h", "k", "m", "p", "s"}) {
        const std::string keyText{'\0', scan[0]};
        EXPECT_EQ(upperCase(keyText), keyText) << scan;
    }
}

}  // namespace
