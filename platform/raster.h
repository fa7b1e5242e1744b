// The VGA text screen as pixels: each 9 x 16 cell drawn from an 8 x 16 font in the 16 VGA
// colours, with blinking text, the cursor mark and the pointer mark. Pure code over memory, so
// a window back end, a screenshot tool and the tests draw exactly the same picture.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace platform {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kFrameWidth = kColumns * kCellWidth;  // 720
constexpr int kFrameHeight = kRows * kCellHeight;   // 400
constexpr int kGlyphWidth = 8;                      // the font's glyphs; the 9th column is added

// The VGA's 16 text colours as 0xRRGGBB, in the PC's order (blue is 1, red 4).
constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// 256 glyphs of 16 rows, one byte a row, bit 7 the leftmost pixel; glyph n at rows[16 * n].
struct Font {
    std::array<std::uint8_t, 256 * kCellHeight> rows{};
};

// Everything that decides the picture.
struct RasterScene {
    const std::uint8_t* cells = nullptr;  // kCellBytes: character byte, attribute byte, row by row
    CursorMark cursor;
    bool blinkVisible = true;  // the blink phase: blinking text and the cursor mark are shown
    bool pointerShown = false;
    int pointerRow = 1;     // 1 to 25
    int pointerColumn = 1;  // 1 to 80
};

// The first and last glyph rows the cursor mark covers in each shape.
constexpr int kUnderlineTop = 14;
constexpr int kUnderlineBottom = 15;

// Whether glyph byte's 8th column is repeated into the 9th (the line and block glyphs, so that
// frames and blocks join across cells); every other glyph has its 9th column blank.
constexpr bool ninthColumnRepeats(std::uint8_t glyph) { return glyph >= 0xC0 && glyph <= 0xDF; }

// Draws the whole screen into frame (kFrameWidth x kFrameHeight pixels of 0x00RRGGBB).
void rasterise(const Font& font, const RasterScene& scene, std::uint32_t* frame);
// Draws one cell (row and column from 1) into a frame whose rows are pitchPixels apart;
// frame points at the picture's top-left pixel.
void rasteriseCell(const Font& font, const RasterScene& scene, int row, int column,
                   std::uint32_t* frame, int pitchPixels);

}  // namespace platform
