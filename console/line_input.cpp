// Prompted line input: the line editor with its editing keys, its echo on the screen and the
// reading rules that ask again by themselves on a bad line.
#include "console/line_input.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/clock.h"
#include "console/input.h"
#include "console/keyboard.h"
#include "console/pointer.h"
#include "console/program_end.h"
#include "console/reading.h"
#include "console/screen.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t kMaxLineLength = 255;
constexpr std::size_t kTabWidth = 8;

bool isWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A place on the screen, as the console's cursor holds it (column 81: a wrap is pending).
struct ScreenPlace {
    int row = 1;
    int column = 1;
};

ScreenPlace cursorPlace() { return {theConsole.cursorRow, theConsole.cursorColumn}; }

void placeCursor(ScreenPlace place) {
    theConsole.cursorRow = static_cast<std::int16_t>(place.row);
    theConsole.cursorColumn = static_cast<std::int16_t>(place.column);
}

// The line being typed and where its echo stands on the screen.
struct LineEditor {
    std::string text;
    std::size_t position = 0;
    bool insert = false;
    ScreenPlace start;      // where the prompt ended: the echo's first character goes here
    ScreenPlace end;        // the cursor after the whole echo
    std::size_t shown = 0;  // characters the screen holds from the last echo

    // Writes the line again from its start, blanks what a shorter line left behind, and puts
    // the cursor at the edit position. A write that scrolls the viewport moves everything
    // already written, the start and the edit position included, up one row.
    void echo() {
        placeCursor(start);
        ScreenPlace edit = start;
        const std::size_t cells = text.size() > shown ? text.size() : shown;
        for (std::size_t i = 0; i < cells; ++i) {
            const int rowBefore = theConsole.cursorRow;
            const bool wrapPending = theConsole.cursorColumn > kScreenColumns;
            const char c = i < text.size() ? text[i] : ' ';
            writeTextUnfitted(std::string_view{&c, 1});
            if (wrapPending && theConsole.cursorRow <= rowBefore) {
                scrolled(start);
                if (i > position) scrolled(edit);
                if (i >= text.size()) scrolled(end);
            }
            // The mark stands on the character at the edit position, or after the last one.
            if (i == position) edit = {theConsole.cursorRow, theConsole.cursorColumn - 1};
            if (i + 1 == text.size()) end = cursorPlace();
        }
        if (text.empty()) end = start;
        if (position >= text.size()) edit = end;
        shown = text.size();
        placeCursor(edit);
    }

    static void scrolled(ScreenPlace& place) {
        if (place.row > theConsole.viewportTop) --place.row;
    }

    bool full() const { return text.size() >= kMaxLineLength; }

    // Types one character at the position; false when the line has no room for it.
    bool type(char c) {
        if (insert || position == text.size()) {
            if (full()) return false;
            text.insert(position, 1, c);
        } else {
            text[position] = c;
        }
        ++position;
        return true;
    }
};

// The next key for the line input, waiting for one without spinning; pointer changes that
// arrive meanwhile go straight into the pointer's state.
std::string nextLineKey() {
    std::string key;
    while (!takeQueuedKey(key)) waitForKey(absorbQueuedPointerEvents);
    return key;
}

// The editing steps, one per key's meaning. `typed` is the key's character (Character only).
void typeCharacter(LineEditor& line, char typed) {
    if (!line.type(typed)) beep();
}

// Blanks up to the next tab stop, or as far as the line has room.
void typeTab(LineEditor& line, char) {
    do {
        if (!line.type(' ')) {
            beep();
            return;
        }
    } while (line.position % kTabWidth != 0);
}

// At the start of the line Backspace still takes the first character.
void backspace(LineEditor& line, char) {
    if (line.position > 0) {
        line.text.erase(--line.position, 1);
    } else if (!line.text.empty()) {
        line.text.erase(0, 1);
    }
}

void deleteAtPosition(LineEditor& line, char) {
    if (line.position < line.text.size()) line.text.erase(line.position, 1);
}

void toggleInsert(LineEditor& line, char) { line.insert = !line.insert; }

void moveLeft(LineEditor& line, char) {
    if (line.position > 0) --line.position;
}

// Past the end of the line Right types a blank.
void moveRight(LineEditor& line, char) {
    if (line.position < line.text.size()) {
        ++line.position;
    } else if (!line.type(' ')) {
        beep();
    }
}

void moveWordLeft(LineEditor& line, char) {
    const std::string& text = line.text;
    std::size_t& position = line.position;
    while (position > 0 && !isWordCharacter(text[position - 1])) --position;
    while (position > 0 && isWordCharacter(text[position - 1])) --position;
}

void moveWordRight(LineEditor& line, char) {
    const std::string& text = line.text;
    std::size_t& position = line.position;
    while (position < text.size() && isWordCharacter(text[position])) ++position;
    while (position < text.size() && !isWordCharacter(text[position])) ++position;
}

void moveHome(LineEditor& line, char) { line.position = 0; }

void moveEnd(LineEditor& line, char) { line.position = line.text.size(); }

void eraseToEnd(LineEditor& line, char) { line.text.erase(line.position); }

void eraseLine(LineEditor& line, char) {
    line.text.clear();
    line.position = 0;
}

struct EditRule {
    LineEdit edit;
    bool toOverwrite;  // the movement and erasing keys return the line to overwrite mode
    void (*step)(LineEditor& line, char typed);
};

constexpr EditRule kEditRules[] = {
    {LineEdit::Character, false, typeCharacter},
    {LineEdit::Tab, false, typeTab},
    {LineEdit::Backspace, false, backspace},
    {LineEdit::Delete, false, deleteAtPosition},
    {LineEdit::ToggleInsert, false, toggleInsert},
    {LineEdit::Left, true, moveLeft},
    {LineEdit::Right, true, moveRight},
    {LineEdit::WordLeft, true, moveWordLeft},
    {LineEdit::WordRight, true, moveWordRight},
    {LineEdit::Home, true, moveHome},
    {LineEdit::End, true, moveEnd},
    {LineEdit::EraseToEnd, true, eraseToEnd},
    {LineEdit::EraseLine, true, eraseLine},
};

// Ctrl+C: the line as typed, then *Break* after it, and the program ends.
[[noreturn]] void breakOff(LineEditor& line) {
    line.echo();
    placeCursor(line.end);
    theConsole.cursorVisible = false;
    writeText("*Break*");
    endProgram(130, "*Break*");
}

// Applies one editing key. Returns false when the key ends the line.
bool applyKey(LineEditor& line, const std::string& key) {
    const LineEdit edit = lineEditOf(key);
    switch (edit) {
    case LineEdit::None: return true;
    case LineEdit::Refuse: beep(); return true;
    case LineEdit::Enter: return false;
    case LineEdit::Break: breakOff(line);
    default: break;
    }
    for (const EditRule& rule : kEditRules) {
        if (rule.edit != edit) continue;
        if (rule.toOverwrite) line.insert = false;
        rule.step(line, key[0]);
    }
    return true;
}

// Where the last line's reply stands on the screen and how many cells it takes.
struct Reply {
    ScreenPlace start;
    std::size_t cells = 0;
};
Reply lastReply;

// Steps 1 to 3 of a line input: the prompt, the typing with its echo, Enter ending the line.
std::string readTypedLine(std::string_view prompt, platform::LineKind kind) {
    writeTextUnfitted(prompt);
    platform::readingLine(kind);
    LineEditor line;
    line.start = cursorPlace();
    line.end = line.start;
    theConsole.cursorVisible = true;
    theConsole.insertMode = false;
    for (;;) {
        const std::string key = nextLineKey();
        if (!applyKey(line, key)) break;
        line.echo();
        theConsole.insertMode = line.insert;
    }
    platform::readingLine(platform::LineKind::None);
    theConsole.cursorVisible = false;
    theConsole.insertMode = false;
    placeCursor(line.end);
    // The line end scrolls the viewport when the line ends on its bottom row (or on row 25
    // below it), taking the reply up with it.
    const bool scrolls = theConsole.cursorRow == theConsole.viewportBottom ||
                         (theConsole.cursorRow == kScreenRows && theConsole.viewportBottom < kScreenRows);
    advanceLine();
    lastReply = {line.start, line.text.size()};
    if (scrolls) LineEditor::scrolled(lastReply.start);
    return line.text;
}

// A line that does not read: one more line end below the typed line, the words before
// "Redo from start" on a line of their own, and the message itself. So a prompt on row 11
// gets the message on row 13 and the prompt again on row 14.
void redoFromStart(ReadFailure failure) {
    advanceLine();
    if (failure == ReadFailure::TypeMismatch) writeLine("Type mismatch");
    if (failure == ReadFailure::Overflow) writeLine("Overflow");
    writeLine("Redo from start");
}

}  // namespace

void blankLastReply() {
    const ScreenPlace cursor = cursorPlace();
    ScreenPlace at = lastReply.start;
    for (std::size_t i = 0; i < lastReply.cells; ++i) {
        if (at.column > kScreenColumns) at = {at.row + 1, 1};
        if (at.row > kScreenRows) break;
        placeCursor(at);
        writeTextUnfitted(" ");
        ++at.column;
    }
    lastReply.cells = 0;
    placeCursor(cursor);
}

std::string inputText(std::string_view prompt) {
    for (;;) {
        const std::string typed = readTypedLine(prompt, platform::LineKind::Text);
        if (std::optional<std::string> item = readTextLine(typed)) return *item;
        redoFromStart(ReadFailure::RedoFromStart);
    }
}

double inputNumber(std::string_view prompt) {
    for (;;) {
        const std::string typed = readTypedLine(prompt, platform::LineKind::Number);
        const NumberReading reading = readNumberLine(typed);
        if (reading.failure == ReadFailure::None) return reading.value;
        redoFromStart(reading.failure);
    }
}
