// The cell-to-pixel rules of VGA text mode.
#include "platform/raster.h"

#include <algorithm>

namespace platform {

void rasteriseCell(const Font& font, const RasterScene& scene, int row, int column,
                   std::uint32_t* frame, int pitchPixels) {
    const int offset = cellOffset(row, column);
    const std::uint8_t glyph = scene.cells[offset];
    std::uint8_t attribute = scene.cells[offset + 1];
    // A hidden phase blanks only the glyph; the cell's background is still painted.
    const bool glyphShown = !blinks(attribute) || scene.blinkVisible;
    if (scene.pointerShown && scene.pointerRow == row && scene.pointerColumn == column) {
        // The inversion leaves the blink bit alone, and turns 0x07, grey on black, into 0x70,
        // black on grey.
        attribute = pointerMarked(attribute);
    }
    const std::uint32_t ink = kVgaPalette[static_cast<std::size_t>(foreground(attribute))];
    const std::uint32_t paper = kVgaPalette[static_cast<std::size_t>(background(attribute))];

    // Top 16 and bottom -1 make an empty range, so the row test below fails for every y unless a
    // cursor is set.
    int cursorTop = kCellHeight;  // no row of the cell has the cursor mark
    int cursorBottom = -1;
    const CursorMark& cursor = scene.cursor;
    if (cursor.shape != CursorShape::Hidden && scene.blinkVisible &&
        std::clamp(cursor.row, 1, kRows) == row && std::clamp(cursor.column, 1, kColumns) == column) {
        cursorTop = cursor.shape == CursorShape::Block ? 0 : kUnderlineTop;
        cursorBottom = cursor.shape == CursorShape::Block ? kCellHeight - 1 : kUnderlineBottom;
    }

    const bool repeats = ninthColumnRepeats(glyph);
    const std::uint8_t* bits = &font.rows[static_cast<std::size_t>(glyph) * kCellHeight];
    // With a pitch of 720, row 2 column 3 starts at pixel 1 * 16 * 720 + 2 * 9 = 11538.
    std::uint32_t* line = frame + static_cast<std::ptrdiff_t>(row - 1) * kCellHeight * pitchPixels +
                          (column - 1) * kCellWidth;
    for (int y = 0; y < kCellHeight; ++y, line += pitchPixels) {
        if (y >= cursorTop && y <= cursorBottom) {
            // The mark takes the cell's foreground colour across all nine pixels, covering the
            // glyph's rows there.
            std::fill(line, line + kCellWidth, ink);
            continue;
        }
        const unsigned pattern = glyphShown ? bits[y] : 0;
        for (int x = 0; x < kGlyphWidth; ++x) line[x] = (pattern & (0x80u >> x)) ? ink : paper;
        // Bit 0 is the glyph's eighth pixel; copying it lets a horizontal line such as 0xC4 reach
        // the next cell without a gap.
        line[kGlyphWidth] = repeats && (pattern & 1u) ? ink : paper;
    }
}

void rasterise(const Font& font, const RasterScene& scene, std::uint32_t* frame) {
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            rasteriseCell(font, scene, row, column, frame, kFrameWidth);
        }
    }
}

}  // namespace platform
