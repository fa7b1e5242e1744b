// The VGA text picture: glyph pixels, the 9th column, colours, blinking, the cursor mark and the
// pointer mark, on a font of a few hand-made glyphs.
#include "platform/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using platform::kCellHeight;
using platform::kCellWidth;
using platform::kFrameHeight;
using platform::kFrameWidth;

// Glyph 'A' is a left-and-right frame (bits 7 and 0 set on every row), 0xC4 the same in the
// line-drawing range, 0xDB every pixel, 'v' a single pixel at row 3, column 2.
platform::Font fixtureFont() {
    // Only the glyphs written below get ink. The tests read a space as pure background, so its
    // rows must be zero.
    platform::Font font;
    for (int y = 0; y < kCellHeight; ++y) {
        // A glyph's rows lie together, so row y of 'A' is at 65 * 16 + y. Bit 7 is the leftmost
        // pixel: 0x81 inks columns 0 and 7.
        font.rows[static_cast<std::size_t>('A' * kCellHeight + y)] = 0x81;
        font.rows[static_cast<std::size_t>(0xC4 * kCellHeight + y)] = 0x81;
        // 0xBF and 0xE0 lie just outside the range 0xC0 to 0xDF whose eighth column is repeated.
        // They need ink in column 7, or a wrong repeat would not show.
        font.rows[static_cast<std::size_t>(0xBF * kCellHeight + y)] = 0x81;
        font.rows[static_cast<std::size_t>(0xE0 * kCellHeight + y)] = 0x81;
        font.rows[static_cast<std::size_t>(0xDB * kCellHeight + y)] = 0xFF;
    }
    font.rows[static_cast<std::size_t>('v' * kCellHeight + 3)] = 0x20;
    return font;
}

// A screen of cells, the scene that describes it and the frame it is drawn into. A test fills
// cells with put, sets cursor, pointer or blink phase in scene, calls draw, and only then reads
// pixels through at or cell; changes after a draw show up at the next one. The scene points into
// this object's own cells, so a copied Picture would still draw from the original's.
struct Picture {
    std::array<std::uint8_t, platform::kCellBytes> cells{};
    platform::RasterScene scene;
    // The fill value is no palette colour, so a pixel the rasteriser never wrote can be told from
    // a drawn one.
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(kFrameWidth * kFrameHeight, 0xDEADBEEF);

    Picture() {
        for (int i = 0; i < platform::kCellCount; ++i) {
            // Each cell is two bytes, the character and then its attribute. The screen starts as
            // spaces in grey on black.
            cells[static_cast<std::size_t>(2 * i)] = ' ';
            cells[static_cast<std::size_t>(2 * i + 1)] = 0x07;
        }
        scene.cells = cells.data();
    }
    // Rows and columns count from 1. In the attribute, bits 0 to 3 are the ink, bits 4 to 6 the
    // background and bit 7 the blinking.
    void put(int row, int column, std::uint8_t glyph, std::uint8_t attribute) {
        cells[static_cast<std::size_t>(platform::cellOffset(row, column))] = glyph;
        cells[static_cast<std::size_t>(platform::cellOffset(row, column) + 1)] = attribute;
    }
    void draw() { platform::rasterise(fixtureFont(), scene, frame.data()); }
    // Pixel x, y (from 0) of the cell at row, column (from 1).
    std::uint32_t at(int row, int column, int x, int y) const {
        // Pixel 2, 3 of the cell at 12, 40 is at (11 * 16 + 3) * 720 + 39 * 9 + 2 = 129233.
        return frame[static_cast<std::size_t>(((row - 1) * kCellHeight + y) * kFrameWidth + (column - 1) * kCellWidth + x)];
    }
    // The cell's 16 rows as text: '#' ink, '.' paper, '?' anything else.
    std::vector<std::string> cell(int row, int column, std::uint32_t ink, std::uint32_t paper) const {
        std::vector<std::string> lines;
        for (int y = 0; y < kCellHeight; ++y) {
            std::string line;
            for (int x = 0; x < kCellWidth; ++x) {
                std::uint32_t p = at(row, column, x, y);
                // Ink is compared first, so the two colours must differ: with equal ones a blank
                // cell would read as all '#'.
                line += p == ink ? '#' : p == paper ? '.' : '?';
            }
            lines.push_back(line);
        }
        return lines;
    }
};

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kGrey = 0xAAAAAA;

TEST(Raster, TheFrameIsTheVgaTextPictureAndThePaletteTheVgas) {
    EXPECT_EQ(kFrameWidth, 720);
    EXPECT_EQ(kFrameHeight, 400);
    const std::array<std::uint32_t, 16> vga = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA,
                                               0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                               0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    EXPECT_EQ(platform::kVgaPalette, vga);
    // Every foreground and background reaches the pixels; background bit 3 is the blink bit,
    // not a bright background.
    Picture p;
    // The full block puts ink at every pixel, so one sample in the middle of the cell shows the
    // foreground colour.
    for (int colour = 0; colour < 16; ++colour)
        p.put(1, colour + 1, 0xDB, static_cast<std::uint8_t>(colour));
    // Spaces show only background. The ink is white, so ink drawn by mistake differs from all
    // eight colours; colour 3 gives attribute 0x3F.
    for (int colour = 0; colour < 8; ++colour)
        p.put(2, colour + 1, ' ', static_cast<std::uint8_t>(colour << 4 | 15));
    // All four high bits are set: background 7 plus blinking. The pixel must be grey, not the
    // white of palette entry 15.
    p.put(3, 1, ' ', 0xF0);
    p.draw();
    for (int colour = 0; colour < 16; ++colour)
        EXPECT_EQ(p.at(1, colour + 1, 4, 8), vga[colour]) << colour;
    for (int colour = 0; colour < 8; ++colour)
        EXPECT_EQ(p.at(2, colour + 1, 4, 8), vga[colour]) << colour;
    EXPECT_EQ(p.at(3, 1, 0, 0), vga[7]);
    for (std::uint32_t pixel : p.frame) EXPECT_NE(pixel, 0xDEADBEEFu);
}

TEST(Raster, AGlyphsPixelsLandInItsCell) {
    Picture p;
    // Attribute 0x1E is ink 14, 0xFFFF55, on background 1, 0x0000AA. The last cell also exercises
    // the far corner of the frame.
    p.put(25, 80, 'v', 0x1E);  // yellow on blue, the last cell
    p.put(12, 40, 'v', 0x1E);
    p.draw();
    for (auto [row, column] : {std::pair{25, 80}, std::pair{12, 40}}) {
        std::vector<std::string> expected(16, ".........");
        expected[3] = "..#......";
        EXPECT_EQ(p.cell(row, column, 0xFFFF55, 0x0000AA), expected) << row << "," << column;
    }
    EXPECT_EQ(p.at(12, 39, 8, 3), kBlack);  // the neighbours stay as they were
    EXPECT_EQ(p.at(12, 41, 0, 3), kBlack);
}

TEST(Raster, OnlyLineAndBlockGlyphsRepeatTheirEighthColumnIntoTheNinth) {
    const struct {
        std::uint8_t glyph;
        bool repeats;
    } cases[] = {{'A', false}, {0xBF, false}, {0xC0, true}, {0xC4, true},
                 {0xDB, true}, {0xDF, true},  {0xE0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::ninthColumnRepeats(c.glyph), c.repeats) << int{c.glyph};
    Picture p;
    p.put(1, 1, 'A', 0x07);
    p.put(1, 2, 0xC4, 0x07);
    p.put(1, 3, 0xBF, 0x07);
    p.put(1, 4, 0xE0, 0x07);
    p.put(1, 5, 0xDB, 0x07);
    p.draw();
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(p.at(1, 1, 8, y), kBlack) << y;
        EXPECT_EQ(p.at(1, 2, 8, y), kGrey) << y;
        EXPECT_EQ(p.at(1, 3, 8, y), kBlack) << y;
        EXPECT_EQ(p.at(1, 4, 8, y), kBlack) << y;
        EXPECT_EQ(p.at(1, 5, 8, y), kGrey) << y;
        // Column 7 is the glyph's own ink, which shows that the grey in column 8 has a source to
        // be copied from.
        EXPECT_EQ(p.at(1, 2, 7, y), kGrey) << y;
    }
}

TEST(Raster, BlinkingTextHidesItsGlyphInTheOffPhaseAndKeepsItsBackground) {
    Picture p;
    // The value is 0xCA: blink bit, background 4 and ink 10. The cell beside it is 0x4A, which
    // differs only in the blink bit.
    p.put(5, 5, 0xDB, 0x8A | 0x40);  // blinking bright green on red
    p.put(5, 6, 0xDB, 0x0A | 0x40);  // the same, not blinking
    p.scene.blinkVisible = true;
    p.draw();
    EXPECT_EQ(p.at(5, 5, 3, 3), 0x55FF55u);
    p.scene.blinkVisible = false;
    p.draw();
    // In the off phase even a full block reads as paper, while the steady neighbour keeps its ink.
    EXPECT_EQ(p.cell(5, 5, 0x55FF55, 0xAA0000), std::vector<std::string>(16, "........."));
    EXPECT_EQ(p.at(5, 6, 3, 3), 0x55FF55u);
}

TEST(Raster, TheCursorMarkIsAnUnderlineOrABlockInTheInkAndBlinks) {
    Picture p;
    p.put(10, 20, 'v', 0x1E);
    p.scene.cursor = {10, 20, platform::CursorShape::Underline};
    p.draw();
    std::vector<std::string> underline(16, ".........");
    underline[3] = "..#......";
    // The underline fills rows 14 and 15 over all nine columns, the ninth included, although 'v'
    // does not repeat into it. The glyph's pixel in row 3 stays.
    underline[14] = underline[15] = "#########";
    EXPECT_EQ(p.cell(10, 20, 0xFFFF55, 0x0000AA), underline);

    p.scene.cursor.shape = platform::CursorShape::Block;
    p.draw();
    EXPECT_EQ(p.cell(10, 20, 0xFFFF55, 0x0000AA), std::vector<std::string>(16, "#########"));

    // The same phase flag hides the cursor mark, but the glyph remains because its own attribute
    // does not blink.
    p.scene.blinkVisible = false;
    p.draw();
    std::vector<std::string> plain(16, ".........");
    plain[3] = "..#......";
    EXPECT_EQ(p.cell(10, 20, 0xFFFF55, 0x0000AA), plain);

    // A pending wrap at column 81 shows on column 80; hidden shows nothing.
    p.scene.blinkVisible = true;
    // Column 81 is one past the screen, so the mark must be drawn in column 80 of the same row.
    // That cell still has attribute 0x07, hence the grey ink.
    p.scene.cursor = {3, 81, platform::CursorShape::Underline};
    p.draw();
    EXPECT_EQ(p.at(3, 80, 4, 15), kGrey);
    p.scene.cursor.shape = platform::CursorShape::Hidden;
    p.draw();
    EXPECT_EQ(p.at(3, 80, 4, 15), kBlack);
}

TEST(Raster, ThePointerMarkInvertsTheCellsColoursOnlyWhileShown) {
    Picture p;
    // 0x69 is 0x1E with the three colour bits of both halves flipped, as by XOR with 0x77. The
    // ink's bright bit stays, so yellow 14 becomes bright blue 9 and background 1 becomes 6.
    p.put(7, 9, 'v', 0x1E);  // yellow on blue; inverted 0x69, bright blue on brown
    p.scene.pointerRow = 7;
    p.scene.pointerColumn = 9;
    p.scene.pointerShown = true;
    p.draw();
    std::vector<std::string> glyph(16, ".........");
    glyph[3] = "..#......";
    EXPECT_EQ(p.cell(7, 9, 0x5555FF, 0xAA5500), glyph);
    EXPECT_EQ(p.cell(7, 10, kGrey, kBlack), std::vector<std::string>(16, "........."));

    p.scene.pointerShown = false;
    p.draw();
    EXPECT_EQ(p.cell(7, 9, 0xFFFF55, 0x0000AA), glyph);

    // The single-cell form draws the same pixels into a bigger surface.
    p.scene.pointerShown = true;
    // This surface is 750 pixels wide against the frame's 720. The last argument of rasteriseCell
    // is the distance between rows in pixels, so the cell's first pixel lands at 96 * 750 + 72
    // here and at 96 * 720 + 72 in the frame.
    std::vector<std::uint32_t> wide(static_cast<std::size_t>((kFrameWidth + 30) * kFrameHeight), 0);
    platform::rasteriseCell(fixtureFont(), p.scene, 7, 9, wide.data(), kFrameWidth + 30);
    // The frame was last drawn with the pointer hidden, so it must be drawn again before the two
    // can match.
    p.draw();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(wide[static_cast<std::size_t>((6 * 16 + y) * (kFrameWidth + 30) + 8 * 9 + x)],
                      p.at(7, 9, x, y));
        }
    }
}

}  // namespace
