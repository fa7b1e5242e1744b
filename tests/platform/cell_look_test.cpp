// The pixel back ends' cell looks: a cell's word changes whenever its pixels do (blink phase,
// pointer mark, cursor mark), and the changed-cell pass draws exactly those cells, leaving the
// frame equal to the rasteriser's whole picture.
#include "platform/cell_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using platform::CursorShape;
using platform::kCellHeight;
using platform::kCellWidth;
using platform::kFrameHeight;
using platform::kFrameWidth;

// Glyph n has row y set to n + y, so every glyph and row differs.
platform::Font fixtureFont() {
    platform::Font font;
    for (int n = 0; n < 256; ++n) {
        // The sum is cut to a byte, so the rows of glyph 255 run 255, 0, 1 and on. Neighbouring
        // glyphs hold the same bytes one row apart, so picking a glyph or a row that is off by one
        // changes the pixels.
        for (int y = 0; y < kCellHeight; ++y)
            font.rows[static_cast<std::size_t>(n * kCellHeight + y)] = static_cast<std::uint8_t>(n + y);
    }
    return font;
}

// A full screen of known cells, each stored as a glyph byte followed by an attribute byte. The
// tests change single cells with set and write the cursor and pointer fields directly.
struct Screen {
    platform::PresentedScreen presented;
    Screen() {
        for (int i = 0; i < platform::kCellCount; ++i) {
            // Glyphs repeat every 26 cells and attributes every 7, so a pair comes back only after
            // 182 cells. The attributes run from 0x10 to 0x16 with the top bit clear, so no cell
            // blinks until a test sets one that does.
            presented.cells[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>('A' + i % 26);
            presented.cells[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(0x10 + i % 7);
        }
        presented.have = true;
    }
    // Rows and columns count from 1, and the caller must keep them within the picture.
    void set(int row, int column, std::uint8_t glyph, std::uint8_t attribute) {
        presented.cells[static_cast<std::size_t>(platform::cellOffset(row, column))] = glyph;
        presented.cells[static_cast<std::size_t>(platform::cellOffset(row, column) + 1)] = attribute;
    }
};

// Draws one cell into a frame of its own and cuts out that cell's rectangle, line by line, so that
// two scenes can be compared by this cell alone.
std::vector<std::uint32_t> cellPixels(const platform::Font& font,
                                      const platform::RasterScene& scene, int row, int column) {
    std::vector<std::uint32_t> frame(std::size_t{kFrameWidth} * kFrameHeight);
    platform::rasteriseCell(font, scene, row, column, frame.data(), kFrameWidth);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kCellHeight; ++y) {
        // Cells count from 1 and pixels from 0, hence the subtractions: for row 2, column 2 and y
        // 0, the line starts one cell height of full frame lines plus one cell width into the
        // frame.
        const auto* line =
            &frame[static_cast<std::size_t>(((row - 1) * kCellHeight + y) * kFrameWidth + (column - 1) * kCellWidth)];
        pixels.insert(pixels.end(), line, line + kCellWidth);
    }
    return pixels;
}

TEST(CellLook, TheWordTellsBlinkPhasePointerMarkAndCursorOfItsOwnCell) {
    Screen screen;
    screen.set(4, 10, 'x', 0x8E);  // blinking yellow on black
    screen.set(4, 11, 'y', 0x0E);
    // The glyph is the low byte of the word and the attribute the next one, so 'x' (0x78) with
    // 0x8E gives 0x8E78. The marks are added in bits above these.
    const std::uint32_t blinking = 'x' | 0x8EU << 8;
    const std::uint32_t plain = 'y' | 0x0EU << 8;
    const struct {
        const char* what;
        bool blinkVisible;
        bool pointerWanted, pointerOver;
        int pointerRow, pointerColumn;
        platform::CursorMark cursor;
        // Both cells are checked in each case, so a mark that leaks onto the neighbour fails too.
        // The cursor takes two bits from bit 18 up: 1 for an underline, 2 for a block.
        std::uint32_t lookAt10, lookAt11;
    } cases[] = {
        {"blinking text shown", true, false, false, 1, 1, {}, blinking, plain},
        {"blinking text hidden; steady text stays", false, false, false, 1, 1, {}, blinking | platform::kLookBlinkHidden, plain},
        {"the pointer mark on its cell", true, true, true, 4, 11, {}, blinking, plain | platform::kLookPointer},
        {"no mark while the pointer is off the picture", true, true, false, 4, 11, {}, blinking, plain},
        {"no mark while the game hides it", true, false, true, 4, 11, {}, blinking, plain},
        {"an underline cursor", true, false, false, 1, 1, {4, 11, CursorShape::Underline}, blinking, plain | 1U << 18},
        {"a block cursor", true, false, false, 1, 1, {4, 10, CursorShape::Block}, blinking | 2U << 18, plain},
        {"no cursor in the hidden phase", false, false, false, 1, 1, {4, 11, CursorShape::Block}, blinking | platform::kLookBlinkHidden, plain},
        {"mark, cursor and hidden phase together",
         false,
         true,
         true,
         4,
         10,
         {4, 10, CursorShape::Underline},
         blinking | platform::kLookBlinkHidden | platform::kLookPointer,
         plain},
    };
    for (const auto& c : cases) {
        screen.presented.cursor = c.cursor;
        screen.presented.pointerWanted = c.pointerWanted;
        // The scene is built anew after the cursor and pointer fields change; the two cells keep
        // their glyphs and attributes throughout, so only the marks can alter their words.
        const platform::RasterScene scene = platform::sceneOf(
            screen.presented, c.blinkVisible, c.pointerOver, c.pointerRow, c.pointerColumn);
        EXPECT_EQ(platform::cellLook(scene, 4, 10), c.lookAt10) << c.what;
        EXPECT_EQ(platform::cellLook(scene, 4, 11), c.lookAt11) << c.what;
    }
    // A cursor past the last column (a pending wrap) is drawn on column 80, as the rasteriser does.
    screen.presented.cursor = {4, 81, CursorShape::Underline};
    const platform::RasterScene scene = platform::sceneOf(screen.presented, true, false, 1, 1);
    // The mask 3U << 18 covers both cursor bits, so this asks only that some cursor is on column
    // 80, not which shape.
    EXPECT_NE(platform::cellLook(scene, 4, 80) & 3U << 18, 0U);
}

// Whatever the scene, two looks that are equal draw the same pixels: no change is ever missed.
TEST(CellLook, EqualWordsMeanEqualPixels) {
    const platform::Font font = fixtureFont();
    Screen screen;
    // Four attributes, two glyphs, two phases, two pointer states and three cursor shapes give 96
    // scenes, each kept as its word and its pixels.
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> seen;
    // 0x07 and 0x87 differ only in the blink bit, as do 0x70 and 0xF0, so steady and blinking
    // cells of the same colours meet in the comparison.
    for (std::uint8_t attribute :
         {std::uint8_t{0x07}, std::uint8_t{0x87}, std::uint8_t{0x70}, std::uint8_t{0xF0}}) {
        for (std::uint8_t glyph : {std::uint8_t{'A'}, std::uint8_t{0xC4}}) {
            screen.set(2, 2, glyph, attribute);
            for (bool visible : {true, false}) {
                // The pointer is over the cell in all these scenes, so the mark depends on
                // pointerWanted alone.
                for (bool marked : {false, true}) {
                    // In the hidden phase a cursor adds nothing to the word, so the three shapes
                    // share one word there. Such pairs make the comparison below more than each
                    // scene against itself.
                    for (CursorShape shape : {CursorShape::Hidden, CursorShape::Underline, CursorShape::Block}) {
                        screen.presented.cursor = {2, 2, shape};
                        screen.presented.pointerWanted = marked;
                        const platform::RasterScene scene =
                            platform::sceneOf(screen.presented, visible, true, 2, 2);
                        seen.emplace_back(platform::cellLook(scene, 2, 2), cellPixels(font, scene, 2, 2));
                    }
                }
            }
        }
    }
    for (const auto& [look, pixels] : seen) {
        for (const auto& [otherLook, otherPixels] : seen) {
            // The rule runs one way. Different words may still draw the same pixels, which costs a
            // needless redraw; equal words with different pixels would leave an old picture
            // standing.
            if (look == otherLook) {
                EXPECT_EQ(pixels, otherPixels) << std::hex << look;
            }
        }
    }
}

TEST(CellLook, ThePassDrawsOnlyChangedCellsAsRowSpansAndTheFrameIsTheWholePicture) {
    const platform::Font font = fixtureFont();
    Screen screen;
    // The looks last drawn, carried from pass to pass. After forgetLooks no cell counts as shown,
    // so the first pass has to draw them all.
    platform::CellLooks shown{};
    platform::forgetLooks(shown);
    // The filler makes a cell that the first pass leaves out stand out against the whole picture.
    std::vector<std::uint32_t> frame(std::size_t{kFrameWidth} * kFrameHeight, 0xDEADBEEF);
    std::vector<std::uint32_t> whole(frame.size());
    // Runs one pass and checks it. The frame and the shown looks persist between calls while the
    // whole picture is drawn afresh, so the steps below depend on their order: each one's spans
    // are the difference from the call before.
    auto pass = [&](bool visible, bool over, int row, int column) {
        const platform::RasterScene scene = platform::sceneOf(screen.presented, visible, over, row, column);
        const platform::ChangedCells changed = platform::drawChangedCells(font, scene, shown, frame.data());
        platform::rasterise(font, scene, whole.data());
        // Comparing whole frames catches a changed cell that was left out as well as drawing that
        // spilled over its neighbours.
        EXPECT_TRUE(frame == whole);
        std::vector<std::string> spans;
        // Only the first spanCount entries are filled for this pass. Each is written as
        // row:first-last with both ends included, so 9:1-1 is a single cell.
        for (int i = 0; i < changed.spanCount; ++i) {
            const platform::CellSpan& s = changed.spans[static_cast<std::size_t>(i)];
            spans.push_back(
                std::to_string(s.row) + ":" + std::to_string(s.first) + "-" + std::to_string(s.last));
        }
        return std::pair{changed, spans};
    };

    auto [first, firstSpans] = pass(true, false, 1, 1);
    EXPECT_EQ(first.cells, platform::kCellCount);
    // When everything changes, each row is one span.
    EXPECT_EQ(first.spanCount, platform::kRows);
    EXPECT_FALSE(first.blinks);
    EXPECT_EQ(pass(true, false, 1, 1).first.cells, 0);  // nothing changed: nothing drawn

    screen.set(3, 5, '#', 0x1F);
    screen.set(3, 70, '#', 0x1F);
    screen.set(9, 1, '#', 0x1F);
    auto [some, someSpans] = pass(true, false, 1, 1);
    // A row's span runs from its first changed cell to its last. Row 3 reports 5-70, which is 66
    // cells, yet only the two at its ends count as drawn; with the one in row 9 that makes three.
    EXPECT_EQ(some.cells, 3);
    EXPECT_EQ(someSpans, (std::vector<std::string>{"3:5-70", "9:1-1"}));

    // One blinking cell: the phase change redraws it alone, and the picture is said to blink.
    screen.set(12, 40, 'B', 0x8A);
    // This pass also records the new cell as shown in the visible phase. Without it, the next pass
    // would redraw the cell for its new glyph and prove nothing about the phase.
    EXPECT_TRUE(pass(true, false, 1, 1).first.blinks);
    auto [hidden, hiddenSpans] = pass(false, false, 1, 1);
    // The flag speaks of the picture, not of the phase: it stays set while the blinking text is
    // hidden.
    EXPECT_TRUE(hidden.blinks);
    EXPECT_EQ(hiddenSpans, (std::vector<std::string>{"12:40-40"}));

    // The pointer mark moving: the cell it leaves and the one it enters (the blinking cell
    // comes back with the visible phase).
    screen.presented.pointerWanted = true;
    EXPECT_EQ(pass(true, true, 20, 20).second, (std::vector<std::string>{"12:40-40", "20:20-20"}));
    // The cell left and the cell entered are neighbours here, so they join into one span.
    EXPECT_EQ(pass(true, true, 20, 21).second, (std::vector<std::string>{"20:20-21"}));
    // The pointer leaves the picture while pointerWanted stays set, so only the cell that loses
    // its mark is redrawn.
    EXPECT_EQ(pass(true, false, 20, 21).second, (std::vector<std::string>{"20:21-21"}));

    // A cursor makes the picture blink even on steady cells, and leaves its cell in the hidden phase.
    screen.set(12, 40, 'B', 0x0A);
    // Takes up the change from blinking to steady on row 12, so that the next pass has the
    // cursor's cell as its only difference.
    pass(true, false, 1, 1);
    screen.presented.cursor = {25, 1, CursorShape::Underline};
    auto [cursor, cursorSpans] = pass(true, false, 1, 1);
    EXPECT_TRUE(cursor.blinks);
    EXPECT_EQ(cursorSpans, (std::vector<std::string>{"25:1-1"}));
    EXPECT_EQ(pass(false, false, 1, 1).second, (std::vector<std::string>{"25:1-1"}));
}

// The canvas's copy of a span: exactly the span's pixels, as red, green, blue and opaque alpha,
// on the edges of the picture too; every other byte stays as it was.
TEST(CellLook, ASpanCopiedToRgbaIsItsPixelsAloneWithOpaqueAlpha) {
    std::vector<std::uint32_t> frame(std::size_t{kFrameWidth} * kFrameHeight);
    // The multiplier scatters the colours so that neighbouring pixels differ: pixel 1 becomes
    // 0x3779B1. The mask clears the top byte, so an alpha of 0xFF can't have been copied from the
    // frame.
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint32_t>(i * 2654435761U) & 0xFFFFFF;
    // The first cell of the picture, the last two of the bottom row, and a run of 39 cells in the
    // middle.
    for (const platform::CellSpan span :
         {platform::CellSpan{1, 1, 1}, platform::CellSpan{25, 79, 80}, platform::CellSpan{12, 3, 41}}) {
        // Filled afresh for each span, so a byte that is no longer 0x5A was written by this copy.
        std::vector<std::uint8_t> rgba(frame.size() * 4, 0x5A);
        platform::copySpanToRgba(frame.data(), span, rgba.data());
        int copied = 0;
        for (int y = 0; y < kFrameHeight; ++y) {
            for (int x = 0; x < kFrameWidth; ++x) {
                const std::size_t at = std::size_t(y) * kFrameWidth + std::size_t(x);
                // Turns a pixel back into its cell, counted from 1: x from 0 to kCellWidth - 1 is
                // column 1. Both ends of the span belong to it.
                const bool inside = y / kCellHeight + 1 == span.row &&
                                    x / kCellWidth + 1 >= span.first && x / kCellWidth + 1 <= span.last;
                const std::uint32_t pixel = frame[at];
                // The bytes are in the order red, green, blue, alpha whatever the machine's byte
                // order, so 0x3779B1 must come out as 37 79 B1 FF.
                const std::array<std::uint8_t, 4> expected =
                    inside ? std::array<std::uint8_t, 4>{std::uint8_t(pixel >> 16),
                                                         std::uint8_t(pixel >> 8), std::uint8_t(pixel), 0xFF}
                           : std::array<std::uint8_t, 4>{0x5A, 0x5A, 0x5A, 0x5A};
                // Stops at the first wrong pixel, as a misplaced span would otherwise report
                // thousands of them.
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), rgba.begin() + std::ptrdiff_t(at * 4)))
                    << "row " << span.row << ", pixel " << x << "," << y;
                copied += inside ? 1 : 0;
            }
        }
        // Guards the test's own reckoning: if no pixel counted as inside, the loop would only have
        // shown that nothing was written.
        EXPECT_EQ(copied, (span.last - span.first + 1) * kCellWidth * kCellHeight);
    }
}

}  // namespace
