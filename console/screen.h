// The text screen: 25 rows of 80 cells, the cursor, the colours and the scrolling viewport.
// The cell buffer is the truth; the platform only shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen_layout.h"

constexpr int kScreenRows = platform::kRows;
constexpr int kScreenColumns = platform::kColumns;
constexpr int kScreenBytes = kScreenRows * kScreenColumns * 2;
static_assert(kScreenBytes == platform::kCellBytes, "the console's cells are the screen the platform shows");

struct Console {
    std::array<std::uint8_t, kScreenBytes> cells{};  // character byte, attribute byte, row by row
    std::int16_t cursorRow = 1;                      // 1 to 25
    std::int16_t cursorColumn = 1;                   // 1 to 81; 81 means a wrap is pending
    std::int16_t foreground = 7;                     // 0 to 31; 16 to 31 blink
    std::int16_t background = 0;                     // 0 to 15; only AND 7 reaches the cells
    std::uint8_t attribute = 7;                      // what writes, clears and scrolls use
    std::int16_t viewportTop = 1;                    // rows that scroll, both included
    std::int16_t viewportBottom = 24;
    bool cursorVisible = false;  // the mark shows only during line input
    bool insertMode = false;     // block mark in insert mode, else underline
    // The pointer driver's show and hide counter: the pointer's mark is shown with the screen
    // only while it is 0 (and only where a device is).
    int pointerVisibility = -1;
};

// The one console of the run. Tests may assign Console{} to start afresh.
extern Console theConsole;

void clearScreen();
void setTextMode();
void resetTextMode();
void setViewportFull();
void moveCursor(int row, int column);
void setColor(int foreground, int background);
void writeText(std::string_view text);
void writeLine(std::string_view text);
void writeNumber(int value);     // a 16-bit integer's screen form
void writeNumber(double value);  // a double's screen form
void writeNumberLine(int value);
void writeNumberLine(double value);

// Shows the screen on the display: the cells, the cursor mark in its shape (a pending wrap on
// column 80) and the pointer's mark when its counter is 0. The input side calls it whenever the
// game is about to look at input.
void presentScreen();

// Writes text at the cursor without the fit test (line-input prompts and echo).
void writeTextUnfitted(std::string_view text);
// Ends the line: column 1 of the next row, scrolling the viewport on its bottom row.
void advanceLine();

// Ends the program as the player's quit does: the screen reset with the farewell on it, the
// farewell as the final line, status 0.
[[noreturn]] void quitWithFarewell();

// Cell access for drawing helpers and tests; row 1 to 25, column 1 to 80.
std::uint8_t cellCharacter(int row, int column);
std::uint8_t cellAttribute(int row, int column);
// The characters of a row from a column on, as bytes (tests and checks).
std::string rowText(int row, int column = 1, int length = kScreenColumns);
