// The frame writer against a model of the terminal, under each terminal description the game
// is played in: after every frame the model must show exactly the game's cells (glyphs, and
// colours as the description numbers them) and its cursor must be where the writer believes.
// The frames are random changes of a game-like screen: text, coloured bands, runs of blanks,
// the last column and the last row, whole new screens, and a screen centred on a larger
// terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/terminal_frame.h"
#include "platform/terminal/terminal_terminfo.h"
#include "tests/bench/pty_game.h"

namespace {

using terminal::Capabilities;
using terminal::kScreenCells;

Capabilities capabilitiesOf(const char* term) {
    setenv("TERM", term, 1);
    Capabilities caps;
    std::string error;
    int fd = ::open("/dev/null", O_RDWR);
    bool loaded = terminal::loadCapabilities(fd, caps, error);
    ::close(fd);
    EXPECT_TRUE(loaded) << term << ": " << error;
    return caps;
}

int ansi(int pc) { return (pc & 8) | ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// The colours the terminal should show a PC attribute in.
ptygame::CellPen expectedPen(const Capabilities& caps, std::uint8_t attribute) {
    ptygame::CellPen pen;
    int foreground = attribute & 15;
    if (caps.colours < 16) {
        pen.bold = (foreground & 8) != 0;
        foreground &= 7;
    }
    if (caps.colours > 0) {
        pen.foreground = ansi(foreground);
        pen.background = ansi((attribute >> 4) & 7);
    }
    return pen;
}

struct Frames {
    std::mt19937 random{20240601};
    std::array<std::uint16_t, kScreenCells> cells{};

    int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    std::uint8_t glyph() {
        static const std::uint8_t kGlyphs[] = {' ',  ' ',  ' ',  'A',  'z',  '7',  0xCD,
                                               0xBA, 0xDB, 0xDC, 0xDF, 0x01, 0xFF, 0x00};
        return kGlyphs[below(sizeof kGlyphs)];
    }
    std::uint8_t attribute() { return static_cast<std::uint8_t>(below(8) << 4 | below(16)); }

    void wholeScreen() {
        std::uint8_t band = attribute();
        for (int i = 0; i < kScreenCells; ++i) {
            if (i % 80 == 0 && below(3) == 0) band = attribute();
            cells[i] = terminal::shownCell(below(3) == 0 ? glyph() : ' ', below(5) == 0 ? attribute() : band);
        }
    }

    void change() {
        switch (below(4)) {
        case 0: {  // a run of blanks in one colour, often to the end of its row
            int row = below(25);
            int from = below(80);
            int to = below(2) == 0 ? 80 : from + below(80 - from) + 1;
            std::uint8_t colour = static_cast<std::uint8_t>(below(8) << 4 | below(16));
            for (int c = from; c < to; ++c) cells[row * 80 + c] = terminal::shownCell(' ', colour);
            break;
        }
        case 1: {  // a sprite moved one column: a short run of glyphs in one colour
            int row = below(25);
            int from = below(74);
            std::uint8_t colour = attribute();
            for (int c = from; c < from + 6; ++c)
                cells[row * 80 + c] = terminal::shownCell(glyph(), colour);
            break;
        }
        case 2:  // the last column and the last row
            cells[below(25) * 80 + 79] = terminal::shownCell(glyph(), attribute());
            cells[24 * 80 + below(80)] = terminal::shownCell(glyph(), attribute());
            break;
        default:  // scattered cells
            for (int n = below(12) + 1; n > 0; --n)
                cells[below(kScreenCells)] = terminal::shownCell(glyph(), attribute());
            break;
        }
    }
};

void expectShown(const ptygame::ScreenModel& model, const Capabilities& caps, const terminal::Layout& layout,
                 const std::array<std::uint16_t, kScreenCells>& cells, const std::string& where) {
    int wrong = 0;
    for (int i = 0; i < kScreenCells && wrong < 5; ++i) {
        int row = layout.originRow + i / 80 + 1;
        int column = layout.originColumn + i % 80 + 1;
        bool corner = caps.autoMargins && !caps.lateWrap && row == layout.rows && column == layout.columns;
        if (corner) continue;
        std::uint8_t glyph = static_cast<std::uint8_t>(cells[i] & 0xFF);
        std::uint8_t attribute = static_cast<std::uint8_t>(cells[i] >> 8);
        ptygame::CellPen want = expectedPen(caps, attribute);
        ptygame::CellPen shown = model.pen(row, column);
        bool blank = platform::kCp437Glyphs[glyph] == U' ';
        bool same = model.glyph(row, column) == platform::kCp437Glyphs[glyph] &&
                    shown.background == want.background &&
                    (blank || (shown.foreground == want.foreground && shown.bold == want.bold));
        if (!same) {
            ++wrong;
            ADD_FAILURE() << where << ": cell " << row << "," << column << " shows U+" << std::hex
                          << static_cast<unsigned>(model.glyph(row, column)) << " in " << std::dec
                          << shown.foreground << "/" << shown.background << "/" << shown.bold
                          << ", wanted byte " << int(glyph) << " in " << want.foreground << "/"
                          << want.background << "/" << want.bold;
        }
    }
}

class FrameWriter : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameWriter, EveryFrameShowsTheGameCellsWithTheCursorWhereItIsBelieved) {
    const Capabilities caps = capabilitiesOf(GetParam());
    struct Size {
        int rows, columns;
    };
    for (Size size : {Size{25, 80}, Size{30, 100}}) {
        terminal::Layout layout;
        layout.caps = &caps;
        layout.rows = size.rows;
        layout.columns = size.columns;
        layout.originRow = (size.rows - 25) / 2;
        layout.originColumn = (size.columns - 80) / 2;
        ptygame::ScreenModel model(size.rows, size.columns);
        // A terminal that forgets a pending wrap on a character-set choice (mosh) shows the same.
        ptygame::ScreenModel strict(size.rows, size.columns);
        strict.forgetWrapOnCharset(true);
        terminal::TerminalView view;
        Frames frames;
        std::string out;
        terminal::clearTerminal(out, layout, view);
        for (int frame = 0; frame < 400; ++frame) {
            if (frame % 100 == 0) frames.wholeScreen();
            else
                for (int n = frames.below(4) + 1; n > 0; --n) frames.change();
            terminal::drawCells(out, layout, view, frames.cells.data());
            int row = frames.below(size.rows);
            int column = frames.below(size.columns);
            terminal::placeCursor(out, layout, view, row, column);
            model.feed(out);
            strict.feed(out);
            out.clear();
            std::string where = std::string(GetParam()) + " " + std::to_string(size.columns) + "x" +
                                std::to_string(size.rows) + " frame " + std::to_string(frame);
            expectShown(model, caps, layout, frames.cells, where);
            expectShown(strict, caps, layout, frames.cells, where + " (forgetting a pending wrap)");
            ASSERT_EQ(model.cursorRow(), row) << where;
            ASSERT_EQ(model.cursorColumn(), column) << where;
            if (HasFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, FrameWriter,
                         ::testing::Values("tmux-256color", "screen", "xterm", "xterm-256color", "linux", "vt100"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The bytes a frame takes where the cheaper moves matter: the next cell of a row, a cell a few
// columns on, the start of the next row, a horse's move of one column.
TEST(FrameWriter, ReachesChangedCellsTheCheapestWay) {
    const Capabilities caps = capabilitiesOf("xterm-256color");
    terminal::Layout layout;
    layout.caps = &caps;
    terminal::TerminalView view;
    std::array<std::uint16_t, kScreenCells> cells;
    cells.fill(terminal::shownCell(' ', 0x07));
    std::string out;
    terminal::clearTerminal(out, layout, view);
    terminal::drawCells(out, layout, view, cells.data());
    out.clear();
    auto frame = [&](std::initializer_list<std::pair<int, char>> changes) {
        for (auto [at, glyph] : changes)
            cells[at] = terminal::shownCell(static_cast<std::uint8_t>(glyph), 0x07);
        out.clear();
        terminal::drawCells(out, layout, view, cells.data());
        return out;
    };
    EXPECT_EQ(frame({{5 * 80 + 10, 'a'}}), "\x1b[6;11H\x1b[37ma");  // from nowhere known: cup
    EXPECT_EQ(frame({{5 * 80 + 11, 'b'}}), "b");                    // the next cell: nothing
    EXPECT_EQ(frame({{5 * 80 + 14, 'c'}}), "  c");        // two blanks in the pen: rewritten
    EXPECT_EQ(frame({{5 * 80 + 40, 'd'}}), "\x1b[25Cd");  // further on: cuf
    EXPECT_EQ(frame({{6 * 80 + 0, 'e'}}), "\r\ne");       // the next row's start
    EXPECT_EQ(frame({{6 * 80 + 0, ' '}, {6 * 80 + 1, 'e'}}), "\b e");  // one back
}

// A frame that takes long on the link sends the screen's words first: the money row's "$1000"
// before any of the artwork above it, and the whole screen shown in the end.
TEST(FrameWriter, NewsFirstSendsTheWordsBeforeTheArtwork) {
    const Capabilities caps = capabilitiesOf("xterm-256color");
    terminal::Layout layout;
    layout.caps = &caps;
    std::array<std::uint16_t, kScreenCells> cells;
    for (int i = 0; i < kScreenCells; ++i)
        cells[i] = terminal::shownCell(i % 80 < 40 ? 0xCD : 0xDB, 0x1E);
    const std::string money = "BENCH      $1000";
    for (std::size_t c = 0; c < money.size(); ++c) {
        cells[12 * 80 + 38 + static_cast<int>(c)] =
            terminal::shownCell(static_cast<std::uint8_t>(money[c]), 0x0F);
    }
    for (bool newsFirst : {false, true}) {
        ptygame::ScreenModel model;
        terminal::TerminalView view;
        std::string out;
        terminal::clearTerminal(out, layout, view);
        terminal::drawCells(out, layout, view, cells.data(), newsFirst);
        model.feed(out);
        expectShown(model, caps, layout, cells, newsFirst ? "news first" : "in order");
        const std::size_t words = out.find("$1000");
        const std::size_t art = out.find("\u2550");
        ASSERT_NE(words, std::string::npos);
        EXPECT_EQ(words < art, newsFirst) << words << " " << art;
        // The words took their place with the blanks between them, and little else.
        if (newsFirst) {
            EXPECT_LT(words, 64u);
        }
    }
}

}  // namespace
