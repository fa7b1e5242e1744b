// The table page's picture: the cells the table sends, drawn by the same VGA rasteriser and
// console font as the game's own page, into a 720 x 400 RGBA frame the page puts on its canvas.
// Only the cells whose look changed are drawn again; the page is told which rows to put.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/psf_font.h"
#include "platform/raster.h"

namespace {

constexpr int kCells = platform::kRows * platform::kColumns;
constexpr std::uint32_t kUnknownLook = 0xFFFFFFFF;

std::optional<platform::Font> font;
std::array<std::uint8_t, platform::kCellBytes> cells{};
std::array<std::uint32_t, kCells> looks{};
std::vector<std::uint32_t> frame(std::size_t{platform::kFrameWidth} * platform::kFrameHeight);
std::vector<std::uint8_t> rgba(std::size_t{platform::kFrameWidth} * platform::kFrameHeight * 4);
// Each row's first and last column drawn by the last render (0 and -1: none).
std::array<int, 2 * platform::kRows> spans{};

std::uint32_t lookOf(const platform::RasterScene& scene, int row, int column, bool& blinks) {
    const int at = platform::cellOffset(row, column);
    const std::uint8_t attribute = cells[at + 1];
    std::uint32_t look = cells[at] | std::uint32_t{attribute} << 8;
    bool phaseMatters = platform::blinks(attribute);
    if (scene.cursor.shape != platform::CursorShape::Hidden && scene.cursor.row == row &&
        scene.cursor.column == column) {
        look |= std::uint32_t{static_cast<std::uint8_t>(scene.cursor.shape)} << 16;
        phaseMatters = true;
    }
    if (scene.pointerShown && scene.pointerRow == row && scene.pointerColumn == column) look |= 1U << 20;
    if (phaseMatters) {
        blinks = true;
        if (scene.blinkVisible) look |= 1U << 21;
    }
    return look;
}

}  // namespace

extern "C" {

// The font from the page's data; 0 when it cannot be read.
EMSCRIPTEN_KEEPALIVE int tableRasterStart() {
    std::ifstream in("/data/default8x16.psf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    font = platform::parsePsfFont(bytes);
    looks.fill(kUnknownLook);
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
    bool blinks = false;
    for (int row = 1; row <= platform::kRows; ++row) {
        int first = 0;
        int last = -1;
        for (int column = 1; column <= platform::kColumns; ++column) {
            std::uint32_t& shown = looks[(row - 1) * platform::kColumns + (column - 1)];
            const std::uint32_t look = lookOf(scene, row, column, blinks);
            if (look == shown) continue;
            shown = look;
            platform::rasteriseCell(*font, scene, row, column, frame.data(), platform::kFrameWidth);
            const int left = (column - 1) * platform::kCellWidth;
            const int top = (row - 1) * platform::kCellHeight;
            for (int y = top; y < top + platform::kCellHeight; ++y) {
                const std::size_t start = std::size_t(y) * platform::kFrameWidth + left;
                std::uint8_t* out = &rgba[start * 4];
                for (std::size_t x = start; x < start + platform::kCellWidth; ++x) {
                    const std::uint32_t pixel = frame[x];
                    *out++ = static_cast<std::uint8_t>(pixel >> 16);
                    *out++ = static_cast<std::uint8_t>(pixel >> 8);
                    *out++ = static_cast<std::uint8_t>(pixel);
                    *out++ = 0xFF;
                }
            }
            if (last < 0) first = column;
            last = column;
        }
        spans[2 * (row - 1)] = first;
        spans[2 * (row - 1) + 1] = last;
    }
    return blinks ? 1 : 0;
}

}  // extern "C"
