// What the pixel back ends share between the game's present() and their own drawing: the frame
// they were last handed, one word per cell saying everything that decides that cell's pixels
// (so a cell is drawn again only when its word changes), and the pass that draws the changed
// cells with the rasteriser and says which span of each row changed, and the browser pages'
// copy of a span into the canvas's RGBA. Pure code over memory.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"
#include "platform/raster.h"

namespace platform {

// What present() last handed a pixel back end.
struct PresentedScreen {
    std::array<std::uint8_t, kCellBytes> cells{};
    CursorMark cursor;
    bool pointerWanted = false;  // the game shows the pointer's mark
    bool have = false;           // a frame has been handed in
};

// Keeps what present() was given.
void keepPresented(PresentedScreen& screen, const std::uint8_t* cells, CursorMark cursor, bool pointerShown);

// The scene the rasteriser draws from what was presented: pointerOver says whether the pointer
// is over the picture (the mark is drawn only then), at pointerRow, pointerColumn.
RasterScene sceneOf(const PresentedScreen& screen, bool blinkVisible, bool pointerOver,
                    int pointerRow, int pointerColumn);

// A cell's look as one word: bits 0-7 the glyph, 8-15 the attribute, bit 16 set when the blink
// phase hides the glyph, bit 17 the pointer mark, bits 18-19 the cursor mark's shape where it is
// drawn (on its cell, clamped to the screen, in the visible phase). Two cells' pixels are the
// same when their words are.
constexpr std::uint32_t kLookBlinkHidden = 1U << 16;
constexpr std::uint32_t kLookPointer = 1U << 17;
constexpr int kLookCursorShift = 18;
std::uint32_t cellLook(const RasterScene& scene, int row, int column);

// A word no cell's look is: the cell has not been drawn yet.
constexpr std::uint32_t kUnknownLook = 0xFFFFFFFF;
// The look each cell was last drawn with, row by row; forgetLooks makes the next pass draw all.
using CellLooks = std::array<std::uint32_t, kCellCount>;
void forgetLooks(CellLooks& shown);

// Columns first to last (from 1) of one row held a cell whose look changed.
struct CellSpan {
    int row = 1;
    int first = 1;
    int last = 1;
};

struct ChangedCells {
    std::array<CellSpan, kRows> spans{};  // top to bottom, one per row that changed
    int spanCount = 0;
    int cells = 0;  // cells drawn
    bool blinks = false;  // the picture changes with the blink phase: something blinks or the cursor shows
};

// Draws into frame (kFrameWidth x kFrameHeight pixels of 0x00RRGGBB) each cell whose look differs
// from shown, records the new looks, and says which spans changed.
ChangedCells drawChangedCells(const Font& font, const RasterScene& scene, CellLooks& shown, std::uint32_t* frame);

// Copies one span's pixels from frame (0x00RRGGBB) into rgba, the same picture as a browser's
// canvas takes it (kFrameWidth x kFrameHeight pixels of red, green, blue and an opaque alpha).
void copySpanToRgba(const std::uint32_t* frame, const CellSpan& span, std::uint8_t* rgba);

}  // namespace platform
