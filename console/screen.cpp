// The text screen: where written text lands, the pending wrap, line ends and viewport scrolling.
#include "console/screen.h"

#include <algorithm>

#include "console/number_text.h"
#include "console/program_end.h"
#include "platform/platform.h"

// Keeps an 80 by 25 text screen as character and attribute bytes in one shared object, and turns
// text and numbers into cells at its cursor. Fitted writes pass through writeItem, which may start
// a new row first, and then go character by character; line ends and due wraps meet in
// advanceLine, which steps down or scrolls. The colours are folded into one attribute byte that
// later writes, clears and scrolls use, so cells already written keep theirs. All this changes
// memory only; presentScreen hands the cells to the platform.
Console theConsole;

namespace {

constexpr const char* kFarewell = "Thank you for playing Mud Glider.";
constexpr std::uint8_t kBlank = 32;
constexpr std::uint8_t kResetAttribute = 7;
constexpr int kPendingWrapColumn = kScreenColumns + 1;
constexpr int kBlinkBit = platform::kBlinkBit;
using platform::cellOffset;

bool insideScreen(int row, int column) {
    return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
}

void blankRow(int row, std::uint8_t attribute) {
    for (int column = 1; column <= kScreenColumns; ++column) {
        const int offset = cellOffset(row, column);
        theConsole.cells[offset] = kBlank;
        theConsole.cells[offset + 1] = attribute;
    }
}

// Every viewport row below the top moves up one; rows outside the viewport stay.
void scrollViewport() {
    Console& c = theConsole;
    // The rows move toward the start of the buffer, so the front-to-back copy never overwrites a
    // cell it has yet to read. A one-row viewport copies nothing and is only blanked.
    auto* start = c.cells.data();
    std::copy(start + cellOffset(c.viewportTop + 1, 1), start + cellOffset(c.viewportBottom + 1, 1),
              start + cellOffset(c.viewportTop, 1));
    blankRow(c.viewportBottom, c.attribute);
}

void writeCharacter(std::uint8_t character) {
    Console& c = theConsole;
    // The wrap is put off until a further character comes, so filling column 80 of the bottom row
    // does not scroll by itself.
    if (c.cursorColumn == kPendingWrapColumn) advanceLine();
    const int offset = cellOffset(c.cursorRow, c.cursorColumn);
    c.cells[offset] = character;
    c.cells[offset + 1] = c.attribute;
    ++c.cursorColumn;
}

void writeCharacters(std::string_view text) {
    for (char character : text) writeCharacter(static_cast<std::uint8_t>(character));
}

// An item that does not fit the rest of the row starts on the next one, unless it already
// starts at column 1: then it simply wraps.
void writeItem(std::string_view text, bool endLine) {
    // From column 75 six cells are free: six characters fill the row and leave column 81 pending,
    // while seven start on the next row. With a wrap pending nothing is free, so a non-empty text
    // advances here and writeCharacter does not advance again.
    const int free = kPendingWrapColumn - theConsole.cursorColumn;
    if (static_cast<int>(text.size()) > free && theConsole.cursorColumn != 1) advanceLine();
    writeCharacters(text);
    // A text that just filled the row has left its wrap pending, so this ends that same row and no
    // blank row follows.
    if (endLine) advanceLine();
}

}  // namespace

void clearScreen() {
    for (int row = 1; row <= kScreenRows; ++row) blankRow(row, theConsole.attribute);
    // The viewport keeps its bounds, though the rows outside it were blanked too.
    theConsole.cursorRow = theConsole.viewportTop;
    theConsole.cursorColumn = 1;
}

// The console is always in the 80 x 25 colour text mode already, so there is nothing to do.
void setTextMode() {}

void resetTextMode() {
    Console& c = theConsole;
    c.foreground = 7;
    c.background = 0;
    c.attribute = kResetAttribute;
    for (int row = 1; row <= kScreenRows; ++row) blankRow(row, kResetAttribute);
    c.viewportTop = 1;
    // Row 25 stays out of the viewport, so scrolling does not move it.
    c.viewportBottom = kScreenRows - 1;
    c.cursorRow = 1;
    c.cursorColumn = 1;
    c.cursorVisible = false;
}

void setViewportFull() {
    theConsole.viewportTop = 1;
    theConsole.viewportBottom = kScreenRows;
    theConsole.cursorRow = 1;
    theConsole.cursorColumn = 1;
}

void moveCursor(int row, int column) {
    const Console& c = theConsole;
    const bool rowInViewport = row >= c.viewportTop && row <= c.viewportBottom;
    // Row 25 can be reached from outside the viewport only while the viewport ends at row 24.
    const bool statusRow = row == kScreenRows && c.viewportBottom == kScreenRows - 1;
    if (!(rowInViewport || statusRow) || column < 1 || column > kScreenColumns) {
        programError("Illegal function call");
    }
    theConsole.cursorRow = static_cast<std::int16_t>(row);
    theConsole.cursorColumn = static_cast<std::int16_t>(column);
}

void setColor(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
        programError("Illegal function call");
    }
    Console& c = theConsole;
    c.foreground = static_cast<std::int16_t>(foreground);
    c.background = static_cast<std::int16_t>(background);
    // Foreground 20 on background 9 gives (9 & 7) * 16 + (20 & 15) = 32 - 12 = 20, plus the blink
    // bit.
    const int blink = foreground >= 16 ? kBlinkBit : 0;
    c.attribute = static_cast<std::uint8_t>((background & 7) * 16 + (foreground & 15) + blink);
}

void writeText(std::string_view text) { writeItem(text, false); }
void writeLine(std::string_view text) { writeItem(text, true); }
// Numbers take the fit test as well, so one that lacks room moves whole to the next row.
void writeNumber(int value) { writeItem(integerScreenForm(value), false); }
void writeNumber(double value) { writeItem(numberScreenForm(value), false); }
void writeNumberLine(int value) { writeItem(integerScreenForm(value), true); }
void writeNumberLine(double value) { writeItem(numberScreenForm(value), true); }

void presentScreen() {
    const Console& c = theConsole;
    platform::CursorMark mark;
    mark.row = c.cursorRow;
    mark.column = c.cursorColumn > kScreenColumns ? kScreenColumns : c.cursorColumn;
    mark.shape = !c.cursorVisible ? platform::CursorShape::Hidden
                 : c.insertMode   ? platform::CursorShape::Block
                                  : platform::CursorShape::Underline;
    platform::present(c.cells.data(), mark, platform::pointerPresent() && c.pointerVisibility == 0);
}

// From column 75, seven characters put six on this row and the seventh on the next.
void writeTextUnfitted(std::string_view text) { writeCharacters(text); }

void advanceLine() {
    Console& c = theConsole;
    c.cursorColumn = 1;
    // Row 25 below a 24-row viewport: the line end lands back on the viewport's bottom row.
    if (c.cursorRow == kScreenRows && c.viewportBottom < kScreenRows)
        c.cursorRow = c.viewportBottom;
    // Coming from row 25 below the viewport, the cursor was just set to the bottom row, so this
    // holds and the viewport scrolls while row 25 keeps its cells.
    if (c.cursorRow == c.viewportBottom) {
        scrollViewport();
    } else {
        ++c.cursorRow;
    }
}

// Cells off the screen read as 0, so a stray look never reaches outside the buffer.
std::uint8_t cellCharacter(int row, int column) {
    return insideScreen(row, column) ? theConsole.cells[cellOffset(row, column)] : 0;
}

std::uint8_t cellAttribute(int row, int column) {
    return insideScreen(row, column) ? theConsole.cells[cellOffset(row, column) + 1] : 0;
}

std::string rowText(int row, int column, int length) {
    std::string text;
    if (!insideScreen(row, column) || length <= 0) return text;
    // A length past the row's end is cut: column 75 with length 10 stops at 80 and gives six
    // characters.
    const int last = std::min(kScreenColumns, column + length - 1);
    for (int at = column; at <= last; ++at) text += static_cast<char>(cellCharacter(row, at));
    return text;
}

void quitWithFarewell() {
    // The reset comes first because it blanks every row; it also homes the cursor, so the farewell
    // lands on row 1.
    resetTextMode();
    writeLine(kFarewell);
    endProgram(0, kFarewell);
}
