// What the terminal's description says it can do, read once at start-up through ncursesw's
// terminfo layer. Kept apart because <term.h> defines a macro for every capability name.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace terminal {

struct Capabilities {
    std::string enterScreen;       // smcup: the alternate screen
    std::string leaveScreen;       // rmcup
    std::string keypadOn;          // smkx: keys send what the key strings below say
    std::string keypadOff;         // rmkx
    std::string hideCursor;        // civis
    std::string showCursor;        // cnorm
    std::string blockCursor;       // cvvis, where the terminal cannot set the cursor shape
    std::string cursorShapeReset;  // Se
    std::string underlineShape;    // Ss with 3 (DECSCUSR blinking underline)
    std::string blockShape;        // Ss with 1 (DECSCUSR blinking block)
    std::string resetAttributes;   // sgr0
    std::string originalColours;   // op
    std::string bold;
    std::string clearScreen;
    std::string beepSound;  // bel
    // Cursor movement, for the cheapest way from one changed cell to the next.
    std::string right;           // cuf1: one column right
    std::string left;            // cub1: one column left
    std::string down;            // cud1: one row down, same column
    std::string up;              // cuu1: one row up
    std::string carriageReturn;  // cr: to the first column
    std::string eraseLine;       // el: blanks from the cursor to the end of the row
    // Patterns with parameters, for terminal::parameterised (empty when the terminal has none).
    std::string cursorPattern;   // cup: row, column
    std::string rightPattern;    // cuf: n columns right
    std::string leftPattern;     // cub
    std::string downPattern;     // cud
    std::string upPattern;       // cuu
    std::string columnPattern;   // hpa: to a column of the row
    std::string rowPattern;      // vpa: to a row, same column
    std::string erasePattern;    // ech: n blanks from the cursor, which stays
    std::string foreground[16];  // setaf (or setf), by the terminal's own colour number
    std::string background[8];
    int colours = 0;               // 0 when the terminal shows no colour at all
    bool autoMargins = false;      // am: writing the last column may wrap...
    bool lateWrap = false;         // xenl: ...but only when another character follows
    bool dosColourOrder = false;   // setf/setb number colours the PC way (blue 1, red 4)
    bool mouse = false;            // the description names a mouse (kmous)
    bool backColourErase = false;  // bce: erased cells take the current background
    std::vector<std::pair<std::string, std::string>> keys;  // key string, key text
};

// Reads the description of $TERM for the terminal open on fd; false with a reason if none.
bool loadCapabilities(int fd, Capabilities& caps, std::string& error);
// The sequence that puts the cursor at a 0-based terminal cell.
std::string cursorTo(int row, int column);
// A pattern of the description filled in with one or two numbers, without padding; empty when
// the pattern is.
std::string parameterised(const std::string& pattern, int a, int b = 0);

}  // namespace terminal
