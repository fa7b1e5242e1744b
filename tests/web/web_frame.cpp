// The picture the rasteriser gives for one screen, for the browser tests to hold the canvas
// against: reads a PSF font and a 4000-byte cell dump, writes 720 x 400 pixels as RGB bytes.
//
//   web_frame FONT.psf CELLS.bin CURSOR_ROW CURSOR_COLUMN CURSOR_SHAPE BLINK_VISIBLE
//             POINTER_SHOWN POINTER_ROW POINTER_COLUMN OUT.rgb
// CURSOR_SHAPE is 0 hidden, 1 underline, 2 block; the flags are 0 or 1.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/psf_font.h"
#include "platform/raster.h"

namespace {

std::string readWhole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 11) {
        std::fprintf(stderr, "usage: web_frame FONT CELLS CURSOR_ROW CURSOR_COLUMN CURSOR_SHAPE "
                             "BLINK_VISIBLE POINTER_SHOWN POINTER_ROW POINTER_COLUMN OUT\n");
        return 2;
    }
    std::string problem;
    const auto font = platform::parsePsfFont(readWhole(argv[1]), problem);
    const std::string cells = readWhole(argv[2]);
    if (!font || cells.size() != static_cast<std::size_t>(platform::kCellBytes)) {
        std::fprintf(stderr, "web_frame: %s\n", !font ? problem.c_str() : "the cells are not 4000 bytes");
        return 1;
    }
    platform::RasterScene scene;
    scene.cells = reinterpret_cast<const std::uint8_t*>(cells.data());
    scene.cursor.row = std::atoi(argv[3]);
    scene.cursor.column = std::atoi(argv[4]);
    scene.cursor.shape = static_cast<platform::CursorShape>(std::atoi(argv[5]));
    scene.blinkVisible = std::atoi(argv[6]) != 0;
    scene.pointerShown = std::atoi(argv[7]) != 0;
    scene.pointerRow = std::atoi(argv[8]);
    scene.pointerColumn = std::atoi(argv[9]);
    std::vector<std::uint32_t> frame(std::size_t{platform::kFrameWidth} * platform::kFrameHeight);
    platform::rasterise(*font, scene, frame.data());
    std::string rgb;
    rgb.reserve(frame.size() * 3);
    for (std::uint32_t pixel : frame) {
        rgb += static_cast<char>(pixel >> 16);
        rgb += static_cast<char>(pixel >> 8);
        rgb += static_cast<char>(pixel);
    }
    std::ofstream out(argv[10], std::ios::binary);
    out.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    return out ? 0 : 1;
}
