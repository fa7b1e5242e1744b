// Line input: the prompt and the echo on the screen, every editing key, the 255-character
// limit, the reading rules with "Redo from start", scrolling on the viewport's bottom row, and
// Ctrl+C ending the program.
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input.h"
#include "console/keyboard.h"
#include "console/pointer.h"
#include "console/program_end.h"
#include "console/screen.h"
#include "platform/headless/headless.h"
#include "tests/scenario.h"
#include "tests/script_steps.h"

namespace {

using Keys = std::vector<std::string>;

// Each byte of the text as its own key.
Keys typed(const std::string& text) {
    // Each key is a string of one byte, so "\x81\xE1\xFF" becomes three keys. Keys whose text has
    // two bytes, such as the arrows, cannot be made this way and are appended from their
    // constants.
    Keys keys;
    for (char c : text) keys.emplace_back(1, c);
    return keys;
}

// The left list is taken by value and extended, so neither operand changes and a chain of
// additions reads in the order of typing.
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The whole string becomes a single key, whatever its length. Several characters must therefore go
// through typed() first; a plain "AB" added here would be one key with a two-byte text.
Keys operator+(Keys a, const std::string& key) {
    a.push_back(key);
    return a;
}

std::vector<headless::Step> script(const Keys& keys) {
    std::vector<headless::Step> steps;
    for (const std::string& key : keys) steps.push_back(keyStep(key));
    return steps;
}

class LineInputTest : public ::testing::Test {
protected:
    // The tests that walk a table also call this at the start of each row, because they compare
    // exact beep counts and fixed screen rows, which must not include what the row before left
    // behind.
    void SetUp() override {
        freshConsoleAndInput();
        resetTextMode();
    }

    // Types the keys after a prompt of two characters on row 5, then looks at the line before
    // Enter is pressed: what it shows from column 3 and where the cursor is.
    struct Seen {
        std::string shown;
        // Screen rows and columns count from 1, so the zeros cannot pass for a real place if the
        // look was never taken.
        int row = 0;
        int column = 0;
        bool visible = false;
        bool insert = false;
    };
    // The look is a script step placed between the last key and Enter, so it runs inside inputText
    // while the line is still open. It writes to the local seen by reference, which holds because
    // inputText reads as far as Enter before it returns. The line's text goes out through result.
    static Seen typeAndLook(const Keys& keys, std::string& result) {
        Seen seen;
        std::vector<headless::Step> steps = script(keys);
        steps.push_back(checkStep([&] {
            // The prompt "> " fills columns 1 and 2, which leaves 78 columns up to the row's end.
            seen.shown = rowText(5, 3, 78);
            seen.row = theConsole.cursorRow;
            seen.column = theConsole.cursorColumn;
            seen.visible = theConsole.cursorVisible;
            seen.insert = theConsole.insertMode;
        }));
        // Enter is added here, so the key lists of the callers must not end with it.
        steps.push_back(keyStep(keys::kEnter));
        headless::setScript(std::move(steps));
        moveCursor(5, 1);
        result = inputText("> ");
        return seen;
    }

    // Only blanks at the end go, since rows are read back padded to their width; blanks in front
    // stay and can be checked. A blank row becomes an empty text.
    static std::string trimmed(std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
};

// Each row checks the open line first and then what Enter makes of it. In "insert mode", A and C
// are typed, Left goes to position 1, and B after Ins pushes C along: "ABC" at position 2. The
// "overwrite mode" row leaves Ins out, so B replaces C and the line is "AB", also at position 2.
TEST_F(LineInputTest, EditingKeys) {
    // A control key's byte is its character's code less 0x40: B is 0x42 and gives 0x02, the
    // backslash is 0x5C and gives 0x1C.
    const std::string ctrlB = "\x02", ctrlE = "\x05", ctrlF = "\x06", ctrlH = "\x08";
    const std::string ctrlK = "\x0b", ctrlN = "\x0e", ctrlR = "\x12", ctrlU = "\x15";
    const std::string ctrlBackslash = "\x1c", ctrlBracket = "\x1d";
    const struct {
        const char* name;
        Keys keys;
        std::string line;  // what the line holds, trailing blanks included
        int position;      // the edit position, 0 at the start
        bool insert;
        // Tells a refused key from an ignored one: both leave the line as it was, but only the
        // refused key beeps.
        long beeps;
    } cases[] = {
        {"plain typing", typed("ABC"), "ABC", 3, false, 0},
        {"overwrite in the middle", typed("ABC") + keys::kLeft + keys::kLeft + "X", "AXC", 2, false, 0},
        {"insert mode", typed("AC") + keys::kLeft + keys::kInsert + "B", "ABC", 2, true, 0},
        {"overwrite mode", typed("AC") + keys::kLeft + "B", "AB", 2, false, 0},
        {"Ins twice is overwrite", typed("AC") + keys::kLeft + keys::kInsert + keys::kInsert + "B",
         "AB", 2, false, 0},
        {"a movement ends insert mode", typed("AC") + keys::kInsert + keys::kLeft + "B", "AB", 2, false, 0},
        {"Backspace keeps insert mode",
         typed("ABC") + keys::kLeft + keys::kInsert + keys::kBackspace + "X", "AXC", 2, true, 0},
        {"Del keeps insert mode", typed("ABC") + keys::kHome + keys::kInsert + keys::kDelete + "X",
         "XBC", 1, true, 0},
        {"Backspace", typed("ABC") + keys::kBackspace, "AB", 2, false, 0},
        {"Backspace in the middle", typed("ABC") + keys::kLeft + keys::kBackspace, "AC", 1, false, 0},
        {"Backspace at the start deletes the first", typed("ABC") + keys::kHome + keys::kBackspace,
         "BC", 0, false, 0},
        {"Backspace on an empty line", Keys{keys::kBackspace}, "", 0, false, 0},
        {"Del", typed("ABC") + keys::kHome + keys::kDelete, "BC", 0, false, 0},
        {"Del at the end", typed("ABC") + keys::kDelete, "ABC", 3, false, 0},
        {"Left stops at the start", typed("AB") + keys::kLeft + keys::kLeft + keys::kLeft, "AB", 0, false, 0},
        {"Right moves", typed("AB") + keys::kHome + keys::kRight, "AB", 1, false, 0},
        {"Right at the end appends a blank", typed("AB") + keys::kRight + keys::kRight, "AB  ", 4, false, 0},
        {"Ctrl+Left", typed("ONE TWO") + keys::kCtrlLeft, "ONE TWO", 4, false, 0},
        {"Ctrl+Left from inside a word",
         typed("ONE TWO") + keys::kLeft + keys::kCtrlLeft + keys::kCtrlLeft, "ONE TWO", 0, false, 0},
        {"Ctrl+Left over punctuation", typed("A1; b2..") + keys::kCtrlLeft, "A1; b2..", 4, false, 0},
        {"Ctrl+Right", typed("ONE; TWO") + keys::kHome + keys::kCtrlRight, "ONE; TWO", 5, false, 0},
        {"Ctrl+Right past the last word",
         typed("ONE TWO") + keys::kHome + keys::kCtrlRight + keys::kCtrlRight, "ONE TWO", 7, false, 0},
        {"Home and End", typed("ABC") + keys::kHome + "X" + keys::kEnd + "Y", "XBCY", 4, false, 0},
        {"Ctrl+End erases to the end", typed("ABCD") + keys::kHome + keys::kRight + keys::kCtrlEnd,
         "A", 1, false, 0},
        {"Esc erases the line", typed("ABCD") + keys::kLeft + keys::kEscape + "Z", "Z", 1, false, 0},
        {"Tab to the next multiple of 8", typed("AB") + keys::kTab + "C", "AB      C", 9, false, 0},
        {"Tab from a multiple of 8", typed("ABCDEFGH") + keys::kTab, "ABCDEFGH        ", 16, false, 0},
        {"Tab overwrites", typed("ABCDEFGHIJ") + keys::kHome + keys::kTab, "        IJ", 8, false, 0},
        {"Ctrl+H is Backspace", typed("ABC") + ctrlH, "AB", 2, false, 0},
        {"Ctrl+] is Left", typed("AB") + ctrlBracket + "X", "AX", 2, false, 0},
        {"Ctrl+\\ is Right", typed("AB") + keys::kHome + ctrlBackslash + "X", "AX", 2, false, 0},
        {"Ctrl+B and Ctrl+F move by words", typed("ONE TWO") + ctrlB + ctrlB + ctrlF, "ONE TWO", 4, false, 0},
        {"Ctrl+K and Ctrl+N", typed("AB") + ctrlK + "X" + ctrlN + "Y", "XBY", 3, false, 0},
        {"Ctrl+E erases to the end", typed("ABCD") + ctrlK + ctrlE, "", 0, false, 0},
        {"Ctrl+U erases the line", typed("ABCD") + ctrlU, "", 0, false, 0},
        {"Ctrl+R is Ins", typed("AC") + keys::kLeft + ctrlR + "B", "ABC", 2, true, 0},
        {"function keys are ignored",
         typed("A") + keys::functionKey(1) + keys::functionKey(10) + "B", "AB", 2, false, 0},
        {"Up and Down are refused", typed("A") + keys::kUp + keys::kDown + "B", "AB", 2, false, 2},
        {"Page Up is refused", typed("A") + keys::kPageUp, "A", 1, false, 1},
        {"a control key without a use is refused", typed("A") + "\x01" + "\x07", "A", 1, false, 2},
        {"Ctrl+J is ignored", typed("A") + "\n", "A", 1, false, 0},
        {"bytes above 127 are characters", typed("\x81\xE1\xFF"), "\x81\xE1\xFF", 3, false, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        std::string result;
        const Seen seen = typeAndLook(c.keys, result);
        // Blanks at the line's end look the same as an empty row, so both sides are trimmed. It is
        // the cursor's column that proves them: "AB  " must leave it at 3 + 4 = 7.
        EXPECT_EQ(trimmed(seen.shown), trimmed(c.line)) << c.name;
        EXPECT_EQ(seen.row, 5) << c.name;
        EXPECT_EQ(seen.column, 3 + c.position) << c.name;
        EXPECT_TRUE(seen.visible) << c.name;
        EXPECT_EQ(seen.insert, c.insert) << c.name;
        EXPECT_EQ(headless::counters().beeps, c.beeps) << c.name;
        // The whole line counts, wherever the position was; the text item drops trailing blanks.
        EXPECT_EQ(result, trimmed(c.line.substr(c.line.find_first_not_of(' ') == std::string::npos
                                                    ? c.line.size()
                                                    : c.line.find_first_not_of(' '))))
            << c.name;
        // From here on the state after Enter is checked: the mark is hidden and the cursor stands
        // at the start of the row below the prompt's.
        EXPECT_FALSE(theConsole.cursorVisible) << c.name;
        EXPECT_EQ(theConsole.cursorRow, 6) << c.name;
        EXPECT_EQ(theConsole.cursorColumn, 1) << c.name;
    }
}

// The shapes are read from what the back end was last given, not from the console's own state, so
// this also covers the way from insert mode to the mark that is shown.
TEST_F(LineInputTest, CursorMarkShapeFollowsTheMode) {
    platform::CursorShape typing{}, inserting{};
    headless::setScript(
        {keyStep("A"), checkStep([&] { typing = headless::lastCursor().shape; }), keyStep(keys::kInsert),
         checkStep([&] { inserting = headless::lastCursor().shape; }), keyStep(keys::kEnter)});
    moveCursor(3, 1);
    inputText("");
    EXPECT_EQ(typing, platform::CursorShape::Underline);
    EXPECT_EQ(inserting, platform::CursorShape::Block);
    EXPECT_FALSE(theConsole.insertMode);
    pollKey();  // presents the screen once more
    EXPECT_EQ(headless::lastCursor().shape, platform::CursorShape::Hidden);
}

// The prompt is 21 characters long and starts in column 17, so typing begins in column 17 + 21 =
// 38. The first check stands before any key to catch the cursor there.
TEST_F(LineInputTest, NamePromptInTheMessageBox) {
    int typingColumn = 0;
    std::string shown;
    std::vector<headless::Step> steps;
    steps.push_back(checkStep([&] { typingColumn = theConsole.cursorColumn; }));
    for (const std::string& key : typed("DUSTY")) steps.push_back(keyStep(key));
    steps.push_back(checkStep([&] { shown = rowText(11, 17, 30); }));
    steps.push_back(keyStep(keys::kEnter));
    headless::setScript(std::move(steps));
    moveCursor(11, 17);
    EXPECT_EQ(inputText("Player one's name?   "), "DUSTY");
    EXPECT_EQ(typingColumn, 38);
    EXPECT_EQ(shown, "Player one's name?   DUSTY    ");
    EXPECT_EQ(theConsole.cursorRow, 12);
    EXPECT_EQ(theConsole.cursorColumn, 1);
}

// Six characters from column 75 fill the row exactly to column 80. The prompt must stay where it
// was asked for, and the typing goes on in column 1 of the next row.
TEST_F(LineInputTest, PromptNearTheRowEndWrapsWithoutBeingMoved) {
    headless::setScript(script(typed("AB") + keys::kEnter));
    moveCursor(7, 75);
    inputText("Name? ");
    EXPECT_EQ(rowText(7, 75, 6), "Name? ");
    EXPECT_EQ(rowText(8, 1, 2), "AB");
    EXPECT_EQ(theConsole.cursorRow, 9);
}

TEST_F(LineInputTest, TextItemsAndRedoFromStart) {
    // Blanks around the name go; a comma asks again: a blank row below the typed line, the
    // message, then the prompt.
    headless::setScript(script(typed("  Dusty Rose  ") + keys::kEnter));
    moveCursor(3, 1);
    EXPECT_EQ(inputText("Name? "), "Dusty Rose");

    // Two answers are scripted because the first is refused for its comma. In quotes the comma
    // belongs to the text, and the quotes themselves are not part of the result.
    headless::setScript(script(typed("Rose, Dusty") + keys::kEnter + typed("\"Rose, Dusty\"") + keys::kEnter));
    moveCursor(10, 1);
    EXPECT_EQ(inputText("Name? "), "Rose, Dusty");
    // The refused answer stays on the screen. With the typing on row 10, the blank row is 11, the
    // message 12, the new prompt 13, and the cursor ends on 14.
    EXPECT_EQ(trimmed(rowText(10)), "Name? Rose, Dusty");
    EXPECT_EQ(trimmed(rowText(11)), "");
    EXPECT_EQ(trimmed(rowText(12)), "Redo from start");
    EXPECT_EQ(trimmed(rowText(13)), "Name? \"Rose, Dusty\"");
    EXPECT_EQ(theConsole.cursorRow, 14);
    EXPECT_EQ(theConsole.cursorColumn, 1);
}

// The first table gives answers that are refused, the second answers that are read at once. Both
// compare doubles exactly, which is sound because the expected values are whole numbers.
TEST_F(LineInputTest, NumbersAndTheirFailures) {
    const struct {
        const char* typed;
        std::vector<std::string> messages;  // rows written before the prompt comes again
    } failures[] = {
        {"fifty", {"Redo from start"}},
        {"50x", {"Redo from start"}},
        {"$50", {"Redo from start"}},
        {"50,60", {"Redo from start"}},
        {"1.5%", {"Type mismatch", "Redo from start"}},
        {"1e999", {"Overflow", "Redo from start"}},
        {"-1D400", {"Overflow", "Redo from start"}},
    };
    for (const auto& f : failures) {
        SetUp();
        // The 75 is needed to end the call: a refused number is asked for again until one can be
        // read.
        headless::setScript(script(typed(f.typed) + keys::kEnter + typed("75") + keys::kEnter));
        moveCursor(4, 1);
        EXPECT_EQ(inputNumber("How much? $"), 75) << f.typed;
        EXPECT_EQ(trimmed(rowText(4)), std::string("How much? $") + f.typed);
        EXPECT_EQ(trimmed(rowText(5)), "") << f.typed;
        // Counts down the screen from the first message, since their number differs. For "1.5%"
        // the messages are on rows 6 and 7, the new prompt on 8 and the cursor on 9; with one
        // message the prompt is on 7.
        int row = 6;
        for (const std::string& message : f.messages)
            EXPECT_EQ(trimmed(rowText(row++)), message) << f.typed;
        EXPECT_EQ(trimmed(rowText(row)), "How much? $75") << f.typed;
        EXPECT_EQ(theConsole.cursorRow, row + 1) << f.typed;
    }

    const struct {
        std::string typed;
        double value;
    } readings[] = {{"50", 50}, {" 50 ", 50}, {"5e1", 50}, {"", 0}, {"1 000", 1000}, {"&H10", 16}};
    for (const auto& r : readings) {
        SetUp();
        headless::setScript(script(typed(r.typed) + keys::kEnter));
        moveCursor(4, 1);
        EXPECT_EQ(inputNumber("? "), r.value) << r.typed;
        // Row 5 directly below the prompt shows that no message was written and nothing was asked
        // twice.
        EXPECT_EQ(theConsole.cursorRow, 5) << r.typed;
    }
}

// The viewport ends at row 24. The texts on rows 1 and 25 are markers: a scroll by one row must
// take the first away and leave the second alone, while the typed line moves up to row 23.
TEST_F(LineInputTest, EnterOnTheViewportsBottomRowScrolls) {
    moveCursor(1, 1);
    writeText("TOP");
    moveCursor(25, 1);
    writeText("STATUS");
    headless::setScript(script(typed("AB") + keys::kEnter));
    moveCursor(24, 1);
    inputText("Name? ");
    EXPECT_EQ(trimmed(rowText(23)), "Name? AB");
    EXPECT_EQ(trimmed(rowText(24)), "");
    EXPECT_EQ(trimmed(rowText(25)), "STATUS");  // outside the viewport
    EXPECT_EQ(trimmed(rowText(1)), "");         // the top row scrolled away
    EXPECT_EQ(theConsole.cursorRow, 24);
    EXPECT_EQ(theConsole.cursorColumn, 1);
}

// "Name? " fills columns 70 to 75, so A to E end the row and F needs a new one, which pushes the
// prompt up to row 23. Home and Z must then find the line's start at its new place; a start still
// remembered as row 24 would overwrite the wrong text.
TEST_F(LineInputTest, EchoThatScrollsKeepsEditingTheSameLine) {
    // The prompt ends at column 75 of the bottom row: the sixth character wraps and scrolls.
    std::string row22, row23, row24;
    int cursorRow = 0, cursorColumn = 0;
    std::vector<headless::Step> steps = script(typed("ABCDEFGHIJ") + keys::kHome + "Z" + keys::kEnd + "K");
    steps.push_back(checkStep([&] {
        // The rows are copied while the long line is still open, because the Esc that follows
        // blanks them.
        row22 = trimmed(rowText(22));
        row23 = trimmed(rowText(23));
        row24 = trimmed(rowText(24));
        cursorRow = theConsole.cursorRow;
        cursorColumn = theConsole.cursorColumn;
    }));
    for (const std::string& key : Keys{keys::kEscape, "Q", keys::kEnter})
        steps.push_back(keyStep(key));
    headless::setScript(std::move(steps));
    moveCursor(24, 70);
    EXPECT_EQ(inputText("Name? "), "Q");

    // A second scroll would have moved the prompt's row up to here.
    EXPECT_EQ(row22, "");  // scrolled once, not once per key
    EXPECT_EQ(row23, std::string(69, ' ') + "Name? ZBCDE");
    EXPECT_EQ(row24, "FGHIJK");
    EXPECT_EQ(cursorRow, 24);
    // The line is now "ZBCDEFGHIJK": five characters fit behind the prompt and the other six stand
    // on row 24, so the cursor waits in column 7.
    EXPECT_EQ(cursorColumn, 7);
    // Esc blanked the second row, so the line ends on the row above the bottom: no scroll.
    EXPECT_EQ(trimmed(rowText(22)), "");
    EXPECT_EQ(trimmed(rowText(23)), std::string(69, ' ') + "Name? Q");
    EXPECT_EQ(trimmed(rowText(24)), "");
    EXPECT_EQ(theConsole.cursorRow, 24);
    EXPECT_EQ(theConsole.cursorColumn, 1);
}

// With no prompt, 85 characters take the whole of row 2 and five columns of row 3. Home has to
// cross back over the row's end, and Ctrl+End has to blank the part on row 3 as well.
TEST_F(LineInputTest, ShorterLineBlanksWhatTheLongerOneShowed) {
    headless::setScript(
        script(typed(std::string(85, 'x')) + keys::kHome + keys::kCtrlEnd + typed("ok") + keys::kEnter));
    moveCursor(2, 1);
    EXPECT_EQ(inputText(""), "ok");
    EXPECT_EQ(trimmed(rowText(2)), "ok");
    EXPECT_EQ(trimmed(rowText(3)), "");
    EXPECT_EQ(theConsole.cursorRow, 3);  // the line ended after the two characters it holds
}

// The prompt's 2 characters and the 78 typed fill the row exactly. Moving on past column 80 and
// then ending the line must together cost one row, not two.
TEST_F(LineInputTest, LineEndingInColumn80EndsOnTheNextRow) {
    headless::setScript(script(typed(std::string(78, 'y')) + keys::kEnter));
    moveCursor(2, 1);
    inputText("> ");
    EXPECT_EQ(theConsole.cursorRow, 3);
    EXPECT_EQ(theConsole.cursorColumn, 1);
}

// The limit holds for the line's length, not for the edit position, so replacing a character still
// works when the line is full. For Right and Tab the returned text proves little, as it would lose
// added blanks anyway; there the beep is what shows the refusal.
TEST_F(LineInputTest, The256thCharacterIsRefusedWithABeep) {
    const std::string full(255, 'w');
    const struct {
        const char* name;
        Keys after;  // keys after 255 characters
        std::string line;
        long beeps;
    } cases[] = {
        {"typing at the end", Keys{"y"}, full, 1},
        {"Right at the end", Keys{keys::kRight}, full, 1},
        {"Tab at the end", Keys{keys::kTab}, full, 1},
        {"inserting in the middle", Keys{keys::kHome, keys::kInsert, "y"}, full, 1},
        {"overwriting still works", Keys{keys::kHome, "y"}, "y" + full.substr(1), 0},
        {"room again after Backspace", Keys{"y", keys::kBackspace, "z"}, full.substr(1) + "z", 1},
    };
    for (const auto& c : cases) {
        SetUp();
        headless::setScript(script(typed(full) + c.after + keys::kEnter));
        moveCursor(1, 1);
        EXPECT_EQ(inputText(""), c.line) << c.name;
        EXPECT_EQ(headless::counters().beeps, c.beeps) << c.name;
    }
}

// The line input is left by an exception, so a normal return is reported as a failure. The letters
// of "never" stay unread in the script and must not show behind the *Break*, which is written
// where the typing stopped.
TEST_F(LineInputTest, CtrlCEndsTheProgramWithBreak) {
    headless::setScript(script(typed("AB") + keys::kCtrlC + typed("never")));
    moveCursor(6, 1);
    try {
        inputText("Name? ");
        ADD_FAILURE() << "the line input returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.finalText, "*Break*");
        EXPECT_EQ(end.status, 130);
        EXPECT_FALSE(end.isError);
    }
    EXPECT_EQ(trimmed(rowText(6)), "Name? AB*Break*");
    EXPECT_FALSE(theConsole.cursorVisible);
}

// Both lines are in one script. Had insert mode lasted into the second call, X would have pushed D
// along and given "CXD" instead of "CX".
TEST_F(LineInputTest, EveryCallStartsAfresh) {
    // Insert mode and a half-edited position do not carry over to the next line.
    headless::setScript(script(typed("AB") + keys::kLeft + keys::kInsert + keys::kEnter +
                               typed("CD") + keys::kLeft + "X" + keys::kEnter));
    moveCursor(1, 1);
    EXPECT_EQ(inputText(""), "AB");
    EXPECT_EQ(inputText(""), "CX");
}

TEST_F(LineInputTest, ClicksWhileTypingAreTakenByThePointer) {
    headless::Step press;
    press.event.kind = platform::EventKind::Pointer;
    press.event.left = true;
    press.event.row = 3;
    press.event.column = 5;
    // A copy of the press, so the release comes from the same cell and differs only in the button.
    headless::Step release = press;
    release.event.left = false;
    std::vector<headless::Step> steps = script(typed("A"));
    steps.push_back(press);
    steps.push_back(keyStep("B"));
    steps.push_back(release);
    steps.push_back(keyStep(keys::kEnter));
    headless::setScript(std::move(steps));
    moveCursor(1, 1);
    EXPECT_EQ(inputText(""), "AB");
    // The press and the release arrived between keys of the line without ending it or adding to
    // it. The position is in units of 8 per cell: column 5 gives (5 - 1) * 8 = 32 and row 3 gives
    // (3 - 1) * 8 = 16.
    const PointerStatus after = pollPointer();
    EXPECT_FALSE(after.left);  // the release was not lost behind the line
    EXPECT_EQ(after.x, 32);
    EXPECT_EQ(after.y, 16);
}

// The same line input inside the game: the first player's name prompt of a new game.
TEST(LineInputInTheGame, NamePromptEchoesAndEndsTheLine) {
    Scenario game;
    // The check steps write to these locals by reference while game.run() works through the
    // script, so they hold nothing useful before that call.
    int typingRow = 0, typingColumn = 0;
    bool markShown = false;
    std::string echo;
    game.key("N")
        .check([&] {
            typingRow = game.cursorRow();
            typingColumn = game.cursorColumn();
            markShown = headless::lastCursor().shape == platform::CursorShape::Underline;
        })
        .type("Dusty")
        .check([&] { echo = game.text(11, 17, 26); })
        .enter();
    const ScenarioResult result = game.run();
    EXPECT_FALSE(result.ended);
    EXPECT_EQ(typingRow, 11);
    EXPECT_EQ(typingColumn, 38);
    EXPECT_TRUE(markShown);
    EXPECT_EQ(echo, "Player one's name?   Dusty");
    // The echo shows the name as it was typed, while the game keeps it in capitals.
    EXPECT_EQ(game.state().players[0].name, "DUSTY");
}

// Inside the game the end does not reach the test as an exception; the scenario hands back the
// same text, status and error flag in its result.
TEST(LineInputInTheGame, CtrlCAtANamePromptEndsTheProgram) {
    Scenario game;
    game.key("N").type("Du").key(keys::kCtrlC).type("never read");
    const ScenarioResult result = game.run();
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.status, 130);
    EXPECT_EQ(result.finalText, "*Break*");
    EXPECT_FALSE(result.isError);
}

}  // namespace

// The back end is told while a line is read, and whether it is to be a number, so that the page
// can bring up the phone's keyboard with digits or letters; the end of the line is told too.
TEST(LineKindTest, TheBackEndKnowsWhileALineIsRead) {
    freshConsoleAndInput();
    resetTextMode();
    std::vector<platform::LineKind> seen;
    // Used as a check step before a key, this notes the kind while the line waits for typing. The
    // kinds noted after a call returns are added directly, and the one list gathers both calls in
    // order.
    const auto look = [&] { seen.push_back(headless::counters().lineKind); };
    headless::setScript({checkStep(look), keyStep("x"), keyStep(keys::kEnter)});
    EXPECT_EQ(inputText("> "), "x");
    seen.push_back(headless::counters().lineKind);
    // A line that does not read is asked again: the kind holds over the second line too.
    headless::setScript({checkStep(look), keyStep("a"), keyStep(keys::kEnter), checkStep(look),
                         keyStep("7"), keyStep(keys::kEnter)});
    // The "a" is refused, so the second look falls in the repeated prompt. It must still find
    // Number there, not the None that follows a finished line.
    EXPECT_EQ(inputNumber("? "), 7);
    seen.push_back(headless::counters().lineKind);
    using K = platform::LineKind;
    EXPECT_EQ(seen, (std::vector<K>{K::Text, K::None, K::Number, K::Number, K::None}));
}
