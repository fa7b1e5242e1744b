// Cell looks and the changed-cell pass of the pixel back ends.
#include "platform/cell_look.h"

#include <algorithm>
#include <cstring>

namespace platform {

// The cells are copied into the PresentedScreen, and sceneOf builds a scene that only points into
// that copy, so the screen must outlive the scene. drawChangedCells asks cellLook for each cell's
// word, compares it with the stored one and rasterises just the cells that differ. The stored
// looks describe what the frame already holds, so a frame with other contents needs forgetLooks
// first. The spans it returns are in the form copySpanToRgba takes.
void keepPresented(PresentedScreen& screen, const std::uint8_t* cells, CursorMark cursor, bool pointerShown) {
    std::memcpy(screen.cells.data(), cells, screen.cells.size());
    screen.cursor = cursor;
    screen.pointerWanted = pointerShown;
    screen.have = true;
}

RasterScene sceneOf(const PresentedScreen& screen, bool blinkVisible, bool pointerOver,
                    int pointerRow, int pointerColumn) {
    RasterScene scene;
    scene.cells = screen.cells.data();
    scene.cursor = screen.cursor;
    scene.blinkVisible = blinkVisible;
    scene.pointerShown = screen.pointerWanted && pointerOver;
    scene.pointerRow = pointerRow;
    scene.pointerColumn = pointerColumn;
    return scene;
}

std::uint32_t cellLook(const RasterScene& scene, int row, int column) {
    const int offset = cellOffset(row, column);
    const std::uint8_t glyph = scene.cells[offset];
    const std::uint8_t attribute = scene.cells[offset + 1];
    // Glyph 0x41 with attribute 0x1F gives 0x1F41; the pointer mark on that cell makes it 0x21F41.
    std::uint32_t look = glyph | std::uint32_t{attribute} << 8;
    if (blinks(attribute) && !scene.blinkVisible) look |= kLookBlinkHidden;
    if (scene.pointerShown && scene.pointerRow == row && scene.pointerColumn == column)
        look |= kLookPointer;
    const CursorMark& cursor = scene.cursor;
    // A cursor at row 0 is marked on row 1. When it moves, the words of both the old and the new
    // cell change, so the old mark is drawn over.
    if (cursor.shape != CursorShape::Hidden && scene.blinkVisible &&
        std::clamp(cursor.row, 1, kRows) == row && std::clamp(cursor.column, 1, kColumns) == column) {
        look |= static_cast<std::uint32_t>(cursor.shape) << kLookCursorShift;
    }
    return look;
}

void forgetLooks(CellLooks& shown) { shown.fill(kUnknownLook); }

ChangedCells drawChangedCells(const Font& font, const RasterScene& scene, CellLooks& shown, std::uint32_t* frame) {
    ChangedCells changed;
    changed.blinks = scene.cursor.shape != CursorShape::Hidden;
    for (int row = 1; row <= kRows; ++row) {
        int first = 0;
        int last = 0;
        for (int column = 1; column <= kColumns; ++column) {
            const std::uint32_t look = cellLook(scene, row, column);
            // Tested before unchanged cells are skipped, so a blinking cell that needs no drawing
            // now still counts.
            if (blinks(static_cast<std::uint8_t>(look >> 8))) changed.blinks = true;
            std::uint32_t& was = shown[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
            if (was == look) continue;
            was = look;
            rasteriseCell(font, scene, row, column, frame, kFrameWidth);
            ++changed.cells;
            if (first == 0) first = column;
            last = column;
        }
        // Columns start at 1, so 0 means nothing changed. Changes in columns 3 and 10 alone give
        // one span 3 to 10, though cells grows by only 2.
        if (first != 0)
            changed.spans[static_cast<std::size_t>(changed.spanCount++)] = {row, first, last};
    }
    return changed;
}

void copySpanToRgba(const std::uint32_t* frame, const CellSpan& span, std::uint8_t* rgba) {
    // Columns 3 to 10 cover pixels from 2 * kCellWidth up to, not including, 10 * kCellWidth.
    const std::size_t left = std::size_t(span.first - 1) * kCellWidth;
    const std::size_t right = std::size_t(span.last) * kCellWidth;
    const std::size_t top = std::size_t(span.row - 1) * kCellHeight;
    for (std::size_t y = top; y < top + kCellHeight; ++y) {
        const std::size_t start = y * kFrameWidth;
        std::uint8_t* out = &rgba[(start + left) * 4];
        for (std::size_t x = start + left; x < start + right; ++x) {
            const std::uint32_t pixel = frame[x];
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
            *out++ = 0xFF;
        }
    }
}

}  // namespace platform
