// Turning the game's cells into the fewest bytes the terminal needs: what the terminal shows is
// kept cell by cell, and each frame sends only what differs, reaching each changed cell by the
// cheapest move the terminal's description offers (an absolute move, relative moves, or writing
// the unchanged cells in between again) and erasing runs of blanks where the terminal fills
// erased cells with the current background. Pure code over the capabilities: no terminal needed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/terminal_terminfo.h"

namespace terminal {

constexpr int kScreenCells = platform::kCellCount;

// A cell as the terminal shows it: glyph | attribute << 8, the blink already resolved (a
// blinking cell in its dark phase is a blank).
constexpr std::uint16_t kUnknownCell = 0xFFFF;
// Attribute bit 7 of a shown cell: a blank left by an erase, in the background of the other
// bits and the terminal's own foreground (which no blank shows).
constexpr std::uint8_t kErasedBit = 0x80;

// The colours the terminal writes with, in its own colour numbers (-1: its default).
struct Pen {
    bool known = false;
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool operator==(const Pen&) const = default;
};

// What the terminal shows of the game's screen and where its cursor is, as far as is known.
struct TerminalView {
    std::array<std::uint16_t, kScreenCells> cells{};
    Pen pen;
    int row = -1;     // the cursor's terminal cell, 0-based; -1 when not known
    int column = -1;  // the terminal's width: a wrap is pending after the last column
};

// The terminal and where the 80 x 25 screen stands on it.
struct Layout {
    const Capabilities* caps = nullptr;
    bool utf8 = true;  // glyphs go out as UTF-8, otherwise as ASCII stand-ins
    int rows = platform::kRows;
    int columns = platform::kColumns;
    int originRow = 0;  // terminal cell of the screen's top-left cell, 0-based
    int originColumn = 0;
};

inline std::uint16_t shownCell(std::uint8_t glyph, std::uint8_t attribute) {
    return static_cast<std::uint16_t>(glyph | attribute << 8);
}

// Whether a shown cell looks like the wanted one.
bool looksSame(std::uint16_t shown, std::uint16_t wanted);

// Nothing about the terminal is known any more (it was cleared by someone else, or resized).
void forgetView(TerminalView& view);
// Clears the whole terminal; where erased cells take the background, under a black one, so that
// the game's black blanks need no drawing.
void clearTerminal(std::string& out, const Layout& layout, TerminalView& view);
// Appends what makes the terminal show the wanted cells (kScreenCells of them, row by row).
// News first: the screen's changed words (letters, digits, signs, with the blanks between the
// words of a line) go before everything else, for a frame that takes long on the link, and of
// them first those of the rows that hold figures (amounts, results, settings); the artwork, the
// blanks and the colours around them follow.
void drawCells(std::string& out, const Layout& layout, TerminalView& view,
               const std::uint16_t* wanted, bool newsFirst = false);
// Puts the cursor on a terminal cell the cheapest way (the cursor mark's cell).
void placeCursor(std::string& out, const Layout& layout, TerminalView& view, int row, int column);
// Sets the colours a PC attribute (foreground 0-15, background 0-7) is shown in.
void setPen(std::string& out, const Capabilities& caps, Pen& pen, std::uint8_t attribute);

}  // namespace terminal
