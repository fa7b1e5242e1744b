// The text screen: where text lands, wrapping, line ends, viewport scrolling, colours, domains.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/program_end.h"

namespace {

// Drives the console's text output through its public calls and checks the cells, attributes and
// cursor left in the shared global theConsole. Each test starts from a fresh console, places the
// cursor, sets colours or the viewport where needed, writes, and reads the result back by row and
// column, both counted from 1. Two states matter throughout: a cursor column of 81, meaning that
// column 80 is filled and the wrap is still pending, and a viewport of rows 1 to 24 that leaves
// row 25 outside scrolling until setViewportFull is called.
class ScreenTest : public ::testing::Test {
protected:
    // Tests that loop over cases call this again themselves, so it has to undo whatever an earlier
    // case wrote.
    void SetUp() override {
        // The whole object is replaced first; the other way round, this would wipe what
        // resetTextMode sets up.
        theConsole = Console{};
        resetTextMode();
    }

    // Writes "A" on row 1, "B" on row 2, ... "Y" on row 25 in column 1, to follow rows around.
    static void labelEveryRow() {
        setViewportFull();
        for (int row = 1; row <= kScreenRows; ++row) {
            moveCursor(row, 1);
            writeText(std::string(1, static_cast<char>('A' + row - 1)));
        }
        // Only the field is set, so no console call runs that could touch the labels. The cursor
        // stays just after the "Y", at row 25, column 2, so callers move it before they write.
        theConsole.viewportBottom = kScreenRows - 1;  // back to the start viewport, labels kept
    }

    // The column may be 81, which moveCursor itself refuses; only writing into column 80 leaves
    // the cursor there.
    static void expectCursor(int row, int column) {
        EXPECT_EQ(theConsole.cursorRow, row);
        EXPECT_EQ(theConsole.cursorColumn, column);
    }

    // The call must end the program with "Illegal function call" and leave the console as it was.
    static void expectIllegal(const std::function<void()>& call) {
        // A full copy, taken before the call, so that a call which changes something and only then
        // fails is caught by the comparisons below.
        const Console before = theConsole;
        try {
            call();
            // This records a failure without leaving the function, so the state is still compared
            // when the call wrongly returns.
            ADD_FAILURE() << "no program error";
        } catch (const ProgramEnd& end) {
            EXPECT_TRUE(end.isError);
            EXPECT_NE(end.finalText.find("Illegal function call"), std::string::npos) << end.finalText;
        }
        EXPECT_EQ(theConsole.cells, before.cells);
        EXPECT_EQ(theConsole.cursorRow, before.cursorRow);
        EXPECT_EQ(theConsole.cursorColumn, before.cursorColumn);
        EXPECT_EQ(theConsole.foreground, before.foreground);
        EXPECT_EQ(theConsole.background, before.background);
        EXPECT_EQ(theConsole.attribute, before.attribute);
        EXPECT_EQ(theConsole.viewportTop, before.viewportTop);
        EXPECT_EQ(theConsole.viewportBottom, before.viewportBottom);
    }
};

// The cells left on a row are 80 - column + 1, so column 70 leaves 11. A longer item starts on the
// next row, unless it already begins in column 1.
TEST_F(ScreenTest, FitTestMovesOnlyItemsThatDoNotFitTheRow) {
    const struct {
        int column;
        int length;
        int firstRow, firstColumn;  // where the first character lands
        int cursorRow, cursorColumn;
    } cases[] = {
        {70, 20, 6, 1, 6, 21},   // 20 cells do not fit 11: the text starts on the next row
        {70, 10, 5, 70, 5, 80},  // fills columns 70 to 79
        {70, 11, 5, 70, 5, 81},  // fills column 80 exactly: the wrap is left pending
        {70, 12, 6, 1, 6, 13},
        {1, 100, 5, 1, 6, 21},  // from column 1 a long text is not moved, it wraps
        {80, 1, 5, 80, 5, 81},
        {80, 2, 6, 1, 6, 3},
    };
    for (const auto& c : cases) {
        // A blank screen for each case: leftovers on row 5 would break the check that a moved text
        // left nothing there.
        SetUp();
        moveCursor(5, c.column);
        const std::string text(c.length, 'x');
        writeText(text);
        SCOPED_TRACE(testing::Message() << "column " << c.column << " length " << c.length);
        EXPECT_EQ(cellCharacter(c.firstRow, c.firstColumn), 'x');
        // True only for the moved items; the 100-character text also ends on row 6 but starts on
        // row 5.
        if (c.firstRow == 6) {
            EXPECT_EQ(rowText(5, 1), std::string(80, ' '));  // nothing was left behind on row 5
        }
        expectCursor(c.cursorRow, c.cursorColumn);
    }
}

TEST_F(ScreenTest, LongTextWrapsAcrossRows) {
    moveCursor(5, 1);
    writeText(std::string(80, 'a') + std::string(5, 'b'));
    EXPECT_EQ(rowText(5, 1), std::string(80, 'a'));
    EXPECT_EQ(rowText(6, 1, 6), "bbbbb ");
    expectCursor(6, 6);
}

TEST_F(ScreenTest, PendingWrapHappensOnlyWhenAnotherCharacterFollows) {
    moveCursor(5, 76);
    writeText("12345");
    expectCursor(5, 81);
    writeText("");  // nothing to write: the wrap stays pending
    expectCursor(5, 81);
    // The unfitted write has no fit test to move it, so the Z reaches row 6 through the pending
    // wrap alone.
    writeTextUnfitted("Z");
    EXPECT_EQ(cellCharacter(6, 1), 'Z');
    EXPECT_EQ(rowText(5, 75, 6), " 12345");
    expectCursor(6, 2);

    moveCursor(8, 80);
    writeText("Q");
    writeText("R");  // no cell left on row 8: the fit test moves it
    EXPECT_EQ(cellCharacter(8, 80), 'Q');
    EXPECT_EQ(cellCharacter(9, 1), 'R');
}

// Columns 78 to 80 take three characters and the other three wrap; writeText would have moved all
// six to row 6.
TEST_F(ScreenTest, UnfittedTextStaysOnItsRowUntilItWraps) {
    moveCursor(5, 78);
    writeTextUnfitted("PROMPT");
    EXPECT_EQ(rowText(5, 78, 3), "PRO");
    EXPECT_EQ(rowText(6, 1, 3), "MPT");
    expectCursor(6, 4);
}

// The 80th character leaves a wrap pending, and the line end uses it up instead of adding to it:
// the cursor goes to row 4, not row 5.
TEST_F(ScreenTest, LineEndingExactlyInColumn80MovesDownOneRow) {
    moveCursor(3, 1);
    writeLine(std::string(80, '='));
    EXPECT_EQ(rowText(3, 1), std::string(80, '='));
    EXPECT_EQ(rowText(4, 1), std::string(80, ' '));
    expectCursor(4, 1);

    writeLine("");  // an empty line only ends the line
    expectCursor(5, 1);
}

// Row 24 is the viewport's last row, so the line end moves rows 2 to 24 up by one and blanks row
// 24. Row 25 keeps its label and its old attribute.
TEST_F(ScreenTest, LineEndOnViewportBottomScrollsViewportRowsOnly) {
    labelEveryRow();
    setColor(14, 1);
    moveCursor(24, 5);
    writeLine("END");
    for (int row = 1; row <= 22; ++row) {
        EXPECT_EQ(cellCharacter(row, 1), 'A' + row) << row;  // each row holds the one below
    }
    // The X labelled row 24 and moved up together with the text written beside it.
    EXPECT_EQ(rowText(23, 1, 8), "X   END ");
    EXPECT_EQ(rowText(24, 1), std::string(80, ' '));
    for (int column = 1; column <= kScreenColumns; ++column) {
        EXPECT_EQ(cellAttribute(24, column), 0x1E) << column;  // blanked in the current colours
    }
    EXPECT_EQ(cellCharacter(25, 1), 'Y');
    EXPECT_EQ(cellAttribute(25, 1), 0x07);
    expectCursor(24, 1);
}

// The cursor is below the viewport, yet the line end scrolls the viewport and puts the cursor on
// its bottom row; the text on row 25 stays.
TEST_F(ScreenTest, LineEndOnRow25BelowTheViewportScrollsRows1To24) {
    labelEveryRow();
    moveCursor(25, 3);
    writeText("ST");
    advanceLine();
    EXPECT_EQ(cellCharacter(1, 1), 'B');
    EXPECT_EQ(cellCharacter(23, 1), 'X');
    EXPECT_EQ(rowText(24, 1), std::string(80, ' '));
    EXPECT_EQ(rowText(25, 1, 4), "Y ST");
    expectCursor(24, 1);
}

// The 1 fills the last cell of row 25. The 2 forces the wrap, which scrolls rows 1 to 24 first and
// then writes on the freshly blanked row 24.
TEST_F(ScreenTest, PendingWrapOnRow25ScrollsTheViewportAndWritesOnRow24) {
    labelEveryRow();
    moveCursor(25, 80);
    writeTextUnfitted("12");
    EXPECT_EQ(cellCharacter(25, 80), '1');
    EXPECT_EQ(cellCharacter(24, 1), '2');
    EXPECT_EQ(cellCharacter(23, 1), 'X');
    EXPECT_EQ(cellCharacter(25, 1), 'Y');
}

TEST_F(ScreenTest, FullViewportReachesRow25AndScrollsAll25Rows) {
    labelEveryRow();
    moveCursor(10, 10);
    // Widening the viewport also sends the cursor home, so a caller must position it afterwards.
    setViewportFull();
    expectCursor(1, 1);
    moveCursor(24, 1);
    writeLine("");
    expectCursor(25, 1);
    EXPECT_EQ(cellCharacter(1, 1), 'A');  // nothing scrolled

    writeLine("");
    expectCursor(25, 1);
    // After one scroll row 1 holds B and row 24 holds Y, the label that was on row 25.
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(cellCharacter(row, 1), 'A' + row) << row;
    EXPECT_EQ(rowText(25, 1), std::string(80, ' '));
}

TEST_F(ScreenTest, BeforeFullViewportALineEndOnRow24Scrolls) {
    labelEveryRow();
    moveCursor(24, 1);
    writeLine("");
    EXPECT_EQ(cellCharacter(1, 1), 'B');
    expectCursor(24, 1);
}

// The attribute is (background AND 7) * 16 + (foreground AND 15), plus 0x80 when the foreground is
// 16 or more. For 26 on 0 that is 0x0A + 0x80 = 0x8A.
TEST_F(ScreenTest, ColoursMakeTheAttribute) {
    const struct {
        int foreground, background;
        std::uint8_t attribute;
    } cases[] = {
        {26, 0, 0x8A},  // blinking bright green on black
        {7, 4, 0x47},   // white on red
        {7, 0, 0x07},  {15, 1, 0x1F},  {16, 0, 0x80},
        {31, 7, 0xFF}, {14, 12, 0x4E},  // only background AND 7 reaches the cells
        {0, 15, 0x70},
    };
    for (const auto& c : cases) {
        setColor(c.foreground, c.background);
        EXPECT_EQ(theConsole.attribute, c.attribute) << c.foreground << " on " << c.background;
        // The colours are kept as given, not as masked: after 14 on 12 the background reads 12
        // although the cells use 4.
        EXPECT_EQ(theConsole.foreground, c.foreground);
        EXPECT_EQ(theConsole.background, c.background);
    }
}

TEST_F(ScreenTest, WritesUseTheColoursSetBeforeThem) {
    setColor(26, 0);
    moveCursor(2, 1);
    writeText(">");
    setColor(7, 4);
    writeText("50");
    EXPECT_EQ(cellAttribute(2, 1), 0x8A);  // earlier cells keep their colours
    EXPECT_EQ(cellAttribute(2, 2), 0x47);
    EXPECT_EQ(cellAttribute(2, 3), 0x47);
    EXPECT_EQ(cellAttribute(2, 4), 0x07);
}

// Rows run from 1 to 25, columns from 1 to 80, foregrounds from 0 to 31 and backgrounds from 0 to
// 15. Both ends of a range are legal, and one step outside ends the program.
TEST_F(ScreenTest, CallsOutsideTheirDomainAreIllegal) {
    // Position and colours differ from the start state, so a refused call that reset them would be
    // noticed.
    moveCursor(7, 9);
    setColor(12, 3);
    expectIllegal([] { moveCursor(0, 1); });
    expectIllegal([] { moveCursor(26, 1); });
    expectIllegal([] { moveCursor(5, 0); });
    expectIllegal([] { moveCursor(5, 81); });
    expectIllegal([] { moveCursor(25, 81); });
    expectIllegal([] { setColor(32, 0); });
    expectIllegal([] { setColor(-1, 0); });
    expectIllegal([] { setColor(7, 16); });
    expectIllegal([] { setColor(7, -1); });

    moveCursor(25, 80);  // row 25 is allowed below a 24-row viewport
    expectCursor(25, 80);
    setViewportFull();
    moveCursor(25, 1);
    expectCursor(25, 1);
    setColor(31, 15);
    EXPECT_EQ(theConsole.attribute, 0xFF);
}

// Clearing ignores the viewport: the status text on row 25 goes too, while the viewport still ends
// at row 24.
TEST_F(ScreenTest, ClearScreenFillsEveryRowWithTheCurrentColours) {
    moveCursor(25, 1);
    writeText("status");
    setColor(3, 1);
    moveCursor(12, 40);
    clearScreen();
    for (int row = 1; row <= kScreenRows; ++row) {
        EXPECT_EQ(rowText(row, 1), std::string(80, ' ')) << row;
        EXPECT_EQ(cellAttribute(row, 1), 0x13) << row;
        EXPECT_EQ(cellAttribute(row, 80), 0x13) << row;
    }
    expectCursor(1, 1);
}

TEST_F(ScreenTest, SetTextModeChangesNothing) {
    setColor(26, 4);
    moveCursor(9, 80);
    writeText("x");  // leaves a pending wrap
    setViewportFull();
    // setViewportFull sent the cursor home and so dropped the pending wrap; it is made again here
    // for setTextMode to preserve.
    moveCursor(9, 80);
    writeText("y");
    const Console before = theConsole;
    setTextMode();
    EXPECT_EQ(theConsole.cells, before.cells);
    expectCursor(9, 81);
    EXPECT_EQ(theConsole.attribute, 0xCA);
    EXPECT_EQ(theConsole.foreground, 26);
    EXPECT_EQ(theConsole.background, 4);
    EXPECT_EQ(theConsole.viewportBottom, 25);
}

TEST_F(ScreenTest, ResetTextModeRestoresTheStartState) {
    setViewportFull();
    setColor(30, 5);
    moveCursor(25, 80);
    writeText("z");
    // Set directly so that the reset has a visible cursor to hide.
    theConsole.cursorVisible = true;
    resetTextMode();
    for (int row = 1; row <= kScreenRows; ++row) {
        EXPECT_EQ(rowText(row, 1), std::string(80, ' ')) << row;
        EXPECT_EQ(cellAttribute(row, 80), 0x07) << row;
    }
    EXPECT_EQ(theConsole.foreground, 7);
    EXPECT_EQ(theConsole.background, 0);
    EXPECT_EQ(theConsole.attribute, 0x07);
    EXPECT_EQ(theConsole.viewportTop, 1);
    EXPECT_EQ(theConsole.viewportBottom, 24);
    EXPECT_FALSE(theConsole.cursorVisible);
    expectCursor(1, 1);
    // Output starts again at the top left, with nothing left of the wrap that was pending on row
    // 25.
    writeLine("Bye");
    EXPECT_EQ(rowText(1, 1, 4), "Bye ");
    expectCursor(2, 1);
}

// A number is written with a blank or a minus sign in front and one blank behind, and a fraction
// below 1 loses its leading zero. So 7 takes three cells, and from column 13 the cursor ends at
// 16.
TEST_F(ScreenTest, NumbersAreWrittenInTheirScreenForm) {
    moveCursor(4, 13);
    writeNumber(7);
    EXPECT_EQ(rowText(4, 13, 4), " 7  ");
    expectCursor(4, 16);

    moveCursor(5, 13);
    writeNumber(100);
    EXPECT_EQ(rowText(5, 13, 5), " 100 ");
    expectCursor(5, 18);

    moveCursor(6, 1);
    writeNumber(-12);
    writeNumber(1000.0);
    writeNumber(-50.25);
    // The pieces are "-12 ", " 1000 " and "-50.25 ", which make 4 + 6 + 7 = 17 cells.
    EXPECT_EQ(rowText(6, 1, 17), "-12  1000 -50.25 ");

    moveCursor(7, 1);
    writeNumberLine(0.5);
    EXPECT_EQ(rowText(7, 1, 4), " .5 ");
    expectCursor(8, 1);
    writeNumberLine(-3);
    EXPECT_EQ(rowText(8, 1, 3), "-3 ");
    expectCursor(9, 1);
}

// The sign position and trailing blank count towards the fit, so 100 needs five cells and moves to
// row 12 although its digits alone would fit.
TEST_F(ScreenTest, FitTestCountsTheNumbersTrailingBlank) {
    moveCursor(10, 77);
    writeNumber(10);  // " 10 " is exactly the four cells left
    EXPECT_EQ(rowText(10, 77, 4), " 10 ");
    expectCursor(10, 81);

    moveCursor(11, 77);
    writeNumber(100.0);  // " 100 " needs five
    EXPECT_EQ(rowText(11, 77, 4), "    ");
    EXPECT_EQ(rowText(12, 1, 5), " 100 ");
}

// Reads outside the screen return 0 instead of ending the program as moveCursor does, and rowText
// stops at column 80: ten cells asked for from column 78 give three.
TEST_F(ScreenTest, CellReadsOffTheScreenAreEmpty) {
    EXPECT_EQ(cellCharacter(0, 1), 0);
    EXPECT_EQ(cellAttribute(26, 1), 0);
    EXPECT_EQ(cellCharacter(1, 81), 0);
    EXPECT_EQ(rowText(1, 78, 10), "   ");
    EXPECT_EQ(rowText(26, 1), "");
}

}  // namespace
