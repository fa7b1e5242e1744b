// The table page's picture: the cells the table sends, drawn by the same VGA rasteriser, cell
// look and console font as the game's own page, into a 720 x 400 RGBA frame the page puts on
// its canvas. Only the cells whose look changed are drawn again; the page is told which spans.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/cell_look.h"
#include "platform/psf_font.h"
#include "platform/raster.h"

namespace {

std::optional<platform::Font> font;
std::array<std::uint8_t, platform::kCellBytes> cells{};
platform::CellLooks looks{};
std::vector<std::uint32_t> frame(std::size_t{platform::kFrameWidth} * platform::kFrameHeight);
std::vector<std::uint8_t> rgba(std::size_t{platform::kFrameWidth} * platform::kFrameHeight * 4);
// Each row's first and last column drawn by the last render (0 and -1: none).
std::array<int, 2 * platform::kRows> spans{};

}  // namespace

extern "C" {

// The font from the page's data; 0 when it cannot be read.
EMSCRIPTEN_KEEPALIVE int tableRasterStart() {
    std::string bytes;
    if (std::FILE* file = std::fopen("/data/default8x16.psf", "rb")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            bytes.append(chunk, n);
        std::fclose(file);
    }
    font = platform::parsePsfFont(bytes);
    platform::forgetLooks(looks);
    return font ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* tableRasterCells() { return cells.data(); }
EMSCRIPTEN_KEEPALIVE std::uint8_t* tableRasterPixels() { return rgba.data(); }
EMSCRIPTEN_KEEPALIVE int* tableRasterSpans() { return spans.data(); }

// Draws what changed; returns 1 when something on the screen blinks (the page draws again at
// the next blink phase), 0 when not.
EMSCRIPTEN_KEEPALIVE int tableRasterRender(int cursorRow, int cursorColumn, int cursorShape, int blinkVisible,
                                           int pointerShown, int pointerRow, int pointerColumn) {
    if (!font) return 0;
    platform::RasterScene scene;
    scene.cells = cells.data();
    scene.cursor.row = cursorRow;
    scene.cursor.column = cursorColumn;
    scene.cursor.shape = static_cast<platform::CursorShape>(cursorShape);
    scene.blinkVisible = blinkVisible != 0;
    scene.pointerShown = pointerShown != 0;
    scene.pointerRow = pointerRow;
    scene.pointerColumn = pointerColumn;
    for (int row = 0; row < platform::kRows; ++row) {
        spans[2 * row] = 0;
        spans[2 * row + 1] = -1;
    }
    const platform::ChangedCells changed = platform::drawChangedCells(*font, scene, looks, frame.data());
    for (int i = 0; i < changed.spanCount; ++i) {
        const platform::CellSpan& span = changed.spans[static_cast<std::size_t>(i)];
        spans[2 * (span.row - 1)] = span.first;
        spans[2 * (span.row - 1) + 1] = span.last;
        platform::copySpanToRgba(frame.data(), span, rgba.data());
    }
    return changed.blinks ? 1 : 0;
}

}  // extern "C"
