// The frame writer: changed cells in screen order, each reached by the cheapest move.
#include "platform/terminal/terminal_frame.h"

#include <algorithm>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/terminal_glyphs.h"

namespace terminal {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kBlackBackground = 0;

std::uint8_t glyphOf(std::uint16_t cell) { return static_cast<std::uint8_t>(cell & 0xFF); }
std::uint8_t attributeOf(std::uint16_t cell) { return static_cast<std::uint8_t>(cell >> 8); }
int backgroundOf(std::uint8_t attribute) { return platform::background(attribute); }
bool blank(std::uint8_t glyph) { return platform::kCp437Glyphs[glyph] == U' '; }

// The terminal's colour number for a PC colour: the PC counts blue as 1 and red as 4, ANSI
// the other way round.
int terminalColour(const Capabilities& caps, int pc) {
    if (caps.dosColourOrder) return pc;
    return (pc & 8) | ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

Pen penFor(const Capabilities& caps, std::uint8_t attribute) {
    int foreground = platform::foreground(attribute);
    Pen pen;
    pen.known = true;
    if (caps.colours < 16) {  // bright foregrounds by bold
        pen.bold = (foreground & 8) != 0;
        foreground &= 7;
    }
    if (caps.colours > 0) {
        pen.foreground = terminalColour(caps, foreground);
        pen.background = terminalColour(caps, backgroundOf(attribute));
    }
    return pen;
}

// An SGR sequence with plain numeric parameters ("\x1b[31m"): such sequences can be joined.
bool plainSgr(const std::string& part) {
    if (part.size() < 4 || part.compare(0, 2, "\x1b[") != 0 || part.back() != 'm') return false;
    for (std::size_t i = 2; i + 1 < part.size(); ++i) {
        if ((part[i] < '0' || part[i] > '9') && part[i] != ';') return false;
    }
    return true;
}

// Appends the parts, joining neighbouring SGR sequences into one: "\x1b[93;44m", not two.
void appendJoined(std::string& out, const std::vector<const std::string*>& parts) {
    std::string joined;
    auto flush = [&] {
        if (joined.empty()) return;
        out += "\x1b[" + joined + "m";
        joined.clear();
    };
    for (const std::string* part : parts) {
        if (part->empty()) continue;
        if (plainSgr(*part)) {
            if (!joined.empty()) joined += ';';
            joined.append(*part, 2, part->size() - 3);
            continue;
        }
        flush();
        out += *part;
    }
    flush();
}

void changePen(std::string& out, const Capabilities& caps, Pen& pen, const Pen& want) {
    if (pen == want) return;
    std::vector<const std::string*> parts;
    if (!pen.known || (pen.bold && !want.bold)) {
        parts.push_back(&caps.resetAttributes);
        pen = Pen{};
        pen.known = true;
    }
    if (want.bold && !pen.bold) parts.push_back(&caps.bold);
    pen.bold = want.bold;
    if (caps.colours > 0) {
        if (pen.foreground != want.foreground) parts.push_back(&caps.foreground[want.foreground]);
        if (pen.background != want.background) parts.push_back(&caps.background[want.background]);
        pen.foreground = want.foreground;
        pen.background = want.background;
    }
    appendJoined(out, parts);
}

// The shorter of a one-step string written n times and a pattern taking n; empty when neither
// is there (the caller then has no such move).
bool repeated(std::string& out, const std::string& single, const std::string& pattern, int n) {
    std::string best;
    bool found = false;
    if (!single.empty() && static_cast<std::size_t>(n) * single.size() <= 16) {
        for (int i = 0; i < n; ++i) best += single;
        found = true;
    }
    if (!pattern.empty()) {
        std::string viaPattern = parameterised(pattern, n);
        if (!viaPattern.empty() && (!found || viaPattern.size() < best.size())) {
            best = viaPattern;
            found = true;
        }
    }
    if (found) out += best;
    return found;
}

// The cursor-move planner: it follows the terminal's cursor as glyphs are written (advance) and
// reaches each next cell by the fewest bytes (moveTo). Every way there is priced and the shortest
// is sent, the earlier one on a tie:
// - the absolute move (cursorTo), which always works: the only one while the cursor's place is
//   not known (before the first frame, or after a glyph in the bottom-right cell of a terminal
//   that wraps at once);
// - nothing at all, for a glyph at the start of the next row while a wrap is pending after the
//   last column: the glyph takes the cursor there by itself;
// - from the cursor's cell (not while a wrap is pending: terminals differ in what a move does
//   then), a vertical step, then a horizontal one; and the same after a carriage return.
//   Each step is the cheapest of three: its one-cell move written n times (while that stays
//   within 16 bytes), its move with a count (cuu, cud, cub, cuf) and the move to the absolute
//   row or column (vpa, hpa). Rightwards, while a frame is drawn (not when only the cursor is
//   placed), writing the cells in between again counts too: when each is the game's, already
//   shows the glyph and colours wanted there in the pen the terminal has, the bottom-right cell
//   of a terminal that wraps at once is not among them, and the glyphs take at most 24 bytes
//   (more than any move).
struct Mover {
    const Layout& layout;
    TerminalView& view;
    const std::uint16_t* wanted;  // null: nothing may be rewritten on the way

    const Capabilities& caps() const { return *layout.caps; }

    // The screen cell index of a terminal cell, or -1 off the screen.
    int cellAt(int row, int column) const {
        int r = row - layout.originRow;
        int c = column - layout.originColumn;
        if (r < 0 || r >= platform::kRows || c < 0 || c >= platform::kColumns) return -1;
        return r * platform::kColumns + c;
    }

    bool cornerHazard(int row, int column) const {
        return caps().autoMargins && !caps().lateWrap && row == layout.rows - 1 && column == layout.columns - 1;
    }

    // Writing the cells from column `from` up to `to` again, as they are shown, in the pen the
    // terminal has: possible where every one of them is the game's and in that pen.
    bool rewrite(std::string& out, int row, int from, int to) const {
        if (wanted == nullptr) return false;
        for (int column = from; column < to; ++column) {
            int at = cellAt(row, column);
            if (at < 0 || cornerHazard(row, column)) return false;
            std::uint16_t cell = wanted[at];
            if (view.cells[at] != cell && !looksSame(view.cells[at], cell)) return false;
            if (!(penFor(caps(), attributeOf(cell)) == view.pen)) return false;
            appendGlyph(out, glyphOf(cell), layout.utf8);
            if (out.size() > 24) return false;  // longer than any move
        }
        return true;
    }

    bool horizontal(std::string& out, int row, int from, int to) const {
        if (from == to) return true;
        std::string best;
        bool found = false;
        auto offer = [&](std::string&& candidate) {
            if (!found || candidate.size() < best.size()) best = std::move(candidate);
            found = true;
        };
        std::string candidate;
        if (to > from) {
            if (repeated(candidate, caps().right, caps().rightPattern, to - from))
                offer(std::move(candidate));
            candidate.clear();
            if (rewrite(candidate, row, from, to)) offer(std::move(candidate));
        } else {
            if (repeated(candidate, caps().left, caps().leftPattern, from - to))
                offer(std::move(candidate));
        }
        candidate = parameterised(caps().columnPattern, to);
        if (!candidate.empty()) offer(std::move(candidate));
        if (found) out += best;
        return found;
    }

    bool vertical(std::string& out, int from, int to) const {
        if (from == to) return true;
        std::string best;
        bool found = false;
        std::string candidate;
        if (to > from ? repeated(candidate, caps().down, caps().downPattern, to - from)
                      : repeated(candidate, caps().up, caps().upPattern, from - to)) {
            best = std::move(candidate);
            found = true;
        }
        candidate = parameterised(caps().rowPattern, to);
        if (!candidate.empty() && (!found || candidate.size() < best.size())) {
            best = std::move(candidate);
            found = true;
        }
        if (found) out += best;
        return found;
    }

    // Moves the cursor to a terminal cell; glyphFollows says a glyph is written there next, with
    // nothing but SGR sequences before it: only then is a wrap pending after the last column
    // trusted to carry it to the next row's first cell (some terminals forget the wrap on
    // anything else, a character-set choice among them).
    void moveTo(std::string& out, int row, int column, bool glyphFollows) {
        if (view.row == row && view.column == column) return;
        std::string best = cursorTo(row, column);
        auto offer = [&](const std::string& candidate) {
            if (candidate.size() < best.size()) best = candidate;
        };
        const bool pending = view.row >= 0 && view.column == layout.columns;
        if (pending && glyphFollows && caps().autoMargins && caps().lateWrap &&
            row == view.row + 1 && column == 0 && row < layout.rows) {
            best.clear();
        }
        if (view.row >= 0 && view.column >= 0 && !pending) {
            std::string candidate;
            if (vertical(candidate, view.row, row) && horizontal(candidate, row, view.column, column)) {
                offer(candidate);
            }
        }
        if (view.row >= 0 && view.column >= 0 && !caps().carriageReturn.empty() && !best.empty()) {
            std::string candidate = caps().carriageReturn;
            if (vertical(candidate, view.row, row) && horizontal(candidate, row, 0, column))
                offer(candidate);
        }
        out += best;
        view.row = row;
        view.column = column;
    }

    // Notes a glyph written at the cursor.
    void advance() {
        if (view.column + 1 < layout.columns) {
            ++view.column;
        } else if (caps().autoMargins && caps().lateWrap) {
            view.column = layout.columns;
        } else if (caps().autoMargins && view.row + 1 < layout.rows) {
            ++view.row;
            view.column = 0;
        } else if (caps().autoMargins) {
            view.row = view.column = -1;
        }
    }
};

// How many cells from `at` on, along its row, are wanted as blanks of the same background.
int blankRun(const std::uint16_t* wanted, int at) {
    int background = backgroundOf(attributeOf(wanted[at]));
    int end = at;
    int rowEnd = (at / platform::kColumns + 1) * platform::kColumns;
    while (end < rowEnd && blank(glyphOf(wanted[end])) && backgroundOf(attributeOf(wanted[end])) == background) {
        ++end;
    }
    return end - at;
}

}  // namespace

bool looksSame(std::uint16_t shown, std::uint16_t wanted) {
    if (shown == wanted) return true;
    if (shown == kUnknownCell || (attributeOf(shown) & kErasedBit) == 0) return false;
    return blank(glyphOf(wanted)) && backgroundOf(attributeOf(shown)) == backgroundOf(attributeOf(wanted));
}

void forgetView(TerminalView& view) {
    view.cells.fill(kUnknownCell);
    view.pen = Pen{};
    view.row = view.column = -1;
}

void clearTerminal(std::string& out, const Layout& layout, TerminalView& view) {
    const Capabilities& caps = *layout.caps;
    forgetView(view);
    std::vector<const std::string*> parts = {&caps.resetAttributes, &caps.originalColours};
    bool underBlack = caps.backColourErase && caps.colours > 0;
    if (underBlack) parts.push_back(&caps.background[terminalColour(caps, kBlackBackground)]);
    appendJoined(out, parts);
    out += caps.clearScreen;
    if (!underBlack) return;
    view.pen.known = true;
    view.pen.background = terminalColour(caps, kBlackBackground);
    view.cells.fill(shownCell(kBlank, kErasedBit | kBlackBackground << 4));
}

namespace {

// Whether clearing the terminal under a black background first makes a frame cheaper: when the
// black blanks it would give for free outweigh the cells shown now that it would take away.
bool clearingPays(const TerminalView& view, const std::uint16_t* wanted) {
    const std::uint16_t black = shownCell(kBlank, kErasedBit | kBlackBackground << 4);
    int gained = 0;
    int lost = 0;
    for (int i = 0; i < kScreenCells; ++i) {
        bool wantsBlack = looksSame(black, wanted[i]);
        if (looksSame(view.cells[i], wanted[i])) {
            lost += wantsBlack ? 0 : 2;  // drawn again: a glyph and its share of the moves
        } else {
            gained += wantsBlack ? 1 : 0;
        }
    }
    return gained > lost + 16;
}

}  // namespace

namespace {

// Whether the text is nothing but SGR sequences: the only thing a terminal is sure to keep a
// wrap pending across (some forget it on a character-set choice, which sgr0 often holds).
bool onlySgr(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, 2, "\x1b[") != 0) return false;
        std::size_t end = at + 2;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';'))
            ++end;
        if (end >= text.size() || text[end] != 'm') return false;
        at = end + 1;
    }
    return true;
}

// Draws the changed cells in screen order; with a mask, only the cells it marks.
void drawChanges(std::string& out, const Layout& layout, TerminalView& view,
                 const std::uint16_t* wanted, const std::array<bool, kScreenCells>* only = nullptr) {
    const Capabilities& caps = *layout.caps;
    Mover mover{layout, view, wanted};
    const bool erases = caps.backColourErase && caps.colours > 0;
    const bool rowsEndAtEdge = layout.originColumn + platform::kColumns == layout.columns;
    for (int i = 0; i < kScreenCells; ++i) {
        if (only != nullptr && !(*only)[i]) continue;
        if (looksSame(view.cells[i], wanted[i])) continue;
        int row = layout.originRow + i / platform::kColumns;
        int column = layout.originColumn + i % platform::kColumns;
        std::uint8_t glyph = glyphOf(wanted[i]);
        std::uint8_t attribute = attributeOf(wanted[i]);
        // Where writing the last cell would scroll the terminal, that cell stays as it is.
        if (mover.cornerHazard(row, column)) {
            view.cells[i] = wanted[i];
            continue;
        }
        if (erases && blank(glyph)) {
            int run = blankRun(wanted, i);
            int changed = 0;
            for (int j = i; j < i + run; ++j)
                changed += looksSame(view.cells[j], wanted[j]) ? 0 : 1;
            bool toEdge = rowsEndAtEdge && (i % platform::kColumns) + run == platform::kColumns;
            std::string erase = toEdge && !caps.eraseLine.empty() ? caps.eraseLine
                                                                  : parameterised(caps.erasePattern, run);
            // Erasing leaves the cursor where it is: the move past the run is paid for too.
            std::size_t moveOn = toEdge ? 2 : parameterised(caps.rightPattern, run).size();
            if (!erase.empty() && erase.size() + moveOn < static_cast<std::size_t>(changed)) {
                mover.moveTo(out, row, column, false);
                Pen want = view.pen.known ? view.pen : penFor(caps, attribute);
                want.background = penFor(caps, attribute).background;
                changePen(out, caps, view.pen, want);
                out += erase;
                std::uint16_t erased = shownCell(
                    kBlank, static_cast<std::uint8_t>(kErasedBit | (attribute & platform::kBackgroundMask)));
                for (int j = i; j < i + run; ++j) view.cells[j] = erased;
                continue;
            }
        }
        // The colours first, so that the move knows what stands between it and the glyph.
        Pen pen = view.pen;
        std::string penText;
        changePen(penText, caps, pen, penFor(caps, attribute));
        mover.moveTo(out, row, column, onlySgr(penText));
        out += penText;
        view.pen = pen;
        appendGlyph(out, glyph, layout.utf8);
        view.cells[i] = wanted[i];
        mover.advance();
    }
}

// The cells that carry a screen's news: its words (letters and digits, with the signs that stand
// beside them: "$1050", "+", "Wins!") that change, and the blanks between the words of a line.
// Dots, frames and blocks are the artwork.
std::array<bool, kScreenCells> newsCells(const TerminalView& view, const std::uint16_t* wanted) {
    constexpr int kGap = 2;  // blanks between words of one line
    auto letter = [](std::uint8_t g) {
        return (g >= '0' && g <= '9') || (g >= 'A' && g <= 'Z') || (g >= 'a' && g <= 'z');
    };
    auto sign = [](std::uint8_t g) { return g > ' ' && g < 0x7F; };
    std::array<bool, kScreenCells> news{};
    for (int row = 0; row < platform::kRows; ++row) {
        const int first = row * platform::kColumns;
        auto changed = [&](int column) {
            return !looksSame(view.cells[first + column], wanted[first + column]);
        };
        auto glyph = [&](int column) { return glyphOf(wanted[first + column]); };
        for (int column = 0; column < platform::kColumns; ++column) {
            news[first + column] = changed(column) && letter(glyph(column));
        }
        // Signs near a word ("$ 1000"), on either side, and signs near those.
        for (int round = 0; round < 2; ++round) {
            for (int column = 0; column < platform::kColumns; ++column) {
                if (news[first + column] || !changed(column) || !sign(glyph(column))) continue;
                for (int other = std::max(column - kGap - 1, 0);
                     other <= std::min(column + kGap + 1, platform::kColumns - 1); ++other) {
                    if (news[first + other]) news[first + column] = true;
                }
            }
        }
        // The blanks between the words of the line.
        int last = -1;
        for (int column = 0; column < platform::kColumns; ++column) {
            if (!news[first + column]) continue;
            if (last >= 0 && column - last - 1 <= kGap) {
                for (int between = last + 1; between < column; ++between)
                    news[first + between] = true;
            }
            last = column;
        }
    }
    return news;
}

// Of the news, the rows that hold figures (amounts, results, settings: "$1000", "+ $50"): every
// news cell of a row whose news holds a digit.
std::array<bool, kScreenCells> figureRows(const std::array<bool, kScreenCells>& news, const std::uint16_t* wanted) {
    std::array<bool, kScreenCells> figures{};
    for (int row = 0; row < platform::kRows; ++row) {
        const int first = row * platform::kColumns;
        bool digit = false;
        for (int at = first; at < first + platform::kColumns; ++at) {
            std::uint8_t glyph = glyphOf(wanted[at]);
            digit = digit || (news[at] && glyph >= '0' && glyph <= '9');
        }
        for (int at = first; at < first + platform::kColumns; ++at) figures[at] = digit && news[at];
    }
    return figures;
}

void drawInOrder(std::string& out, const Layout& layout, TerminalView& view,
                 const std::uint16_t* wanted, bool newsFirst) {
    if (newsFirst) {
        std::array<bool, kScreenCells> news = newsCells(view, wanted);
        std::array<bool, kScreenCells> figures = figureRows(news, wanted);
        drawChanges(out, layout, view, wanted, &figures);
        drawChanges(out, layout, view, wanted, &news);
    }
    drawChanges(out, layout, view, wanted);
}

}  // namespace

void drawCells(std::string& out, const Layout& layout, TerminalView& view,
               const std::uint16_t* wanted, bool newsFirst) {
    const Capabilities& caps = *layout.caps;
    if (!(caps.backColourErase && caps.colours > 0) || !clearingPays(view, wanted)) {
        drawInOrder(out, layout, view, wanted, newsFirst);
        return;
    }
    // Clearing first may cost more than it saves where much of what is shown stays (a border
    // drawn in many-byte glyphs): both ways are written and the shorter goes.
    TerminalView cleared = view;
    std::string viaClear;
    clearTerminal(viaClear, layout, cleared);
    drawInOrder(viaClear, layout, cleared, wanted, newsFirst);
    std::string kept;
    TerminalView keptView = view;
    drawInOrder(kept, layout, keptView, wanted, newsFirst);
    if (kept.size() <= viaClear.size()) {
        out += kept;
        view = keptView;
    } else {
        out += viaClear;
        view = cleared;
    }
}

void placeCursor(std::string& out, const Layout& layout, TerminalView& view, int row, int column) {
    Mover mover{layout, view, nullptr};
    mover.moveTo(out, row, column, false);
}

void setPen(std::string& out, const Capabilities& caps, Pen& pen, std::uint8_t attribute) {
    changePen(out, caps, pen, penFor(caps, attribute));
}

}  // namespace terminal
