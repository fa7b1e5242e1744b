// The icon tool: cuts a block picture from a screen image (the main menu's trophy) and draws it
// as a scalable SVG and as PNG pictures of given sizes, all from the same cells, so the menus'
// icons of every size are the same artwork.
//
//   scnicon <in.SCN> <row> <column> <rows> <columns> <out.svg> [<size> <out.png>]...
//
// Each cell is drawn at its VGA size (9 x 16 pixels): a full block in its foreground, half
// blocks in the foreground and background, a blank in its background; black is left clear. The
// picture is centred on a square. A PNG of another size averages the square's pixels over the
// area each of its pixels covers, so edges that land on whole pixels stay sharp and the others
// are shaded by how much they cover.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/raster.h"
#include "tools/scn_format.h"
#include "tools/tool_files.h"

namespace {

constexpr const char* kUsage =
    "usage: scnicon <in.SCN> <row> <column> <rows> <columns> <out.svg> [<size> <out.png>]...\n"
    "Cuts the cells of blocks and blanks at row, column (from 1) of the image and draws them as\n"
    "an SVG picture and as PNG pictures of size x size pixels (1 to 1024); black is left clear.\n";

constexpr int kCellWidth = platform::kCellWidth;
constexpr int kCellHeight = platform::kCellHeight;

int number(const char* text, int lowest, int highest) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < lowest || value > highest) {
        throw scn::SourceError(
            text, 0, 0, "is not a number from " + std::to_string(lowest) + " to " + std::to_string(highest));
    }
    return static_cast<int>(value);
}

// One filled rectangle of the picture, in VGA pixels; colour 0 (black) is clear.
struct Box {
    int x, y, width, height, colour;
};

// The icon's cells as rectangles on a square of side `side`, centred.
struct Picture {
    int side = 0;
    std::vector<Box> boxes;
};

Picture cutPicture(const std::string& inFile, int row, int column, int rows, int columns) {
    const scn::Image image = scn::readFile(scn::readWhole(inFile), inFile);
    if (row + rows - 1 > scn::kRows || column + columns - 1 > scn::kColumns) {
        throw scn::SourceError(inFile, row, column, "the icon reaches past the screen");
    }
    const int width = columns * kCellWidth;
    const int height = rows * kCellHeight;
    Picture picture;
    picture.side = std::max(width, height);
    const int left = (picture.side - width) / 2;
    const int top = (picture.side - height) / 2;
    const int half = kCellHeight / 2;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int at = ((row - 1 + r) * scn::kColumns + (column - 1 + c)) * 2;
            const std::uint8_t glyph = image.cells[at];
            const int foreground = image.cells[at + 1] & 0x0F;
            const int background = (image.cells[at + 1] >> 4) & 0x07;
            const int x = left + c * kCellWidth;
            const int y = top + r * kCellHeight;
            auto paint = [&](int boxY, int boxHeight, int colour) {
                if (colour != 0) picture.boxes.push_back({x, boxY, kCellWidth, boxHeight, colour});
            };
            switch (glyph) {
            case 219: paint(y, kCellHeight, foreground); break;  // full block
            case 223:                                            // upper half
                paint(y, half, foreground);
                paint(y + half, half, background);
                break;
            case 220:  // lower half
                paint(y, half, background);
                paint(y + half, half, foreground);
                break;
            case 32:
            case 0:
            case 255: paint(y, kCellHeight, background); break;
            default:
                throw scn::SourceError(inFile, row + r, column + c, "an icon cell must be a block or a blank");
            }
        }
    }
    return picture;
}

std::string svgOf(const Picture& picture) {
    const std::string side = std::to_string(picture.side);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      side + "\" height=\"" + side + "\" viewBox=\"0 0 " + side + " " + side +
                      "\" shape-rendering=\"crispEdges\">\n<g stroke=\"none\">\n";
    for (const Box& box : picture.boxes) {
        char rect[128];
        std::snprintf(rect, sizeof rect, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%06X\"/>\n",
                      box.x, box.y, box.width, box.height,
                      platform::kVgaPalette[static_cast<std::size_t>(box.colour)]);
        svg += rect;
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

// The picture as size x size RGBA pixels: each pixel the average, weighted by area, of the
// square's VGA pixels it covers (colours averaged with their coverage, so a clear neighbour
// fades an edge instead of darkening it).
std::vector<std::uint8_t> pixelsOf(const Picture& picture, int size) {
    const int side = picture.side;
    std::vector<int> colourAt(static_cast<std::size_t>(side) * side, 0);
    for (const Box& box : picture.boxes) {
        for (int y = box.y; y < box.y + box.height; ++y) {
            for (int x = box.x; x < box.x + box.width; ++x) {
                colourAt[static_cast<std::size_t>(y) * side + x] = box.colour;
            }
        }
    }
    // The share of source pixel s (0 to side - 1) inside target pixel t of `size`.
    const double scale = static_cast<double>(side) / size;
    auto overlap = [scale](int t, int s) {
        const double low = std::max(t * scale, static_cast<double>(s));
        const double high = std::min((t + 1) * scale, static_cast<double>(s + 1));
        return std::max(0.0, high - low);
    };
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4, 0);
    for (int ty = 0; ty < size; ++ty) {
        const int y0 = static_cast<int>(std::floor(ty * scale));
        const int y1 = std::min(side, static_cast<int>(std::ceil((ty + 1) * scale)));
        for (int tx = 0; tx < size; ++tx) {
            const int x0 = static_cast<int>(std::floor(tx * scale));
            const int x1 = std::min(side, static_cast<int>(std::ceil((tx + 1) * scale)));
            std::array<double, 4> sum{};  // red, green, blue weighted by coverage; coverage
            for (int sy = y0; sy < y1; ++sy) {
                const double wy = overlap(ty, sy);
                for (int sx = x0; sx < x1; ++sx) {
                    const int colour = colourAt[static_cast<std::size_t>(sy) * side + sx];
                    if (colour == 0) continue;
                    const double w = wy * overlap(tx, sx);
                    const std::uint32_t rgb = platform::kVgaPalette[static_cast<std::size_t>(colour)];
                    sum[0] += w * ((rgb >> 16) & 0xFF);
                    sum[1] += w * ((rgb >> 8) & 0xFF);
                    sum[2] += w * (rgb & 0xFF);
                    sum[3] += w;
                }
            }
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(ty) * size + tx) * 4];
            const double area = scale * scale;
            if (sum[3] > 0) {
                for (int k = 0; k < 3; ++k) {
                    out[k] = static_cast<std::uint8_t>(std::lround(std::min(255.0, sum[k] / sum[3])));
                }
                out[3] = static_cast<std::uint8_t>(std::lround(std::min(255.0, 255.0 * sum[3] / area)));
            }
        }
    }
    return pixels;
}

void appendBigEndian(std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

// One PNG chunk: its length, type, data and the CRC of type and data (zlib's crc32).
void appendChunk(std::string& png, const char* type, const std::string& data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    appendBigEndian(png, static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(typed.data()),
                                                          static_cast<uInt>(typed.size()))));
}

// An 8-bit RGBA PNG, each row unfiltered, deflated by zlib.
std::string pngOf(const std::vector<std::uint8_t>& pixels, int size) {
    std::string rows;
    const std::size_t rowBytes = static_cast<std::size_t>(size) * 4;
    for (int y = 0; y < size; ++y) {
        rows += '\0';  // filter type: none
        rows.append(reinterpret_cast<const char*>(&pixels[y * rowBytes]), rowBytes);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw scn::SourceError("PNG", 0, 0, "could not be compressed");
    }
    packed.resize(packedSize);
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(size));
    appendBigEndian(header, static_cast<std::uint32_t>(size));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7 || (argc - 7) % 2 != 0) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        const Picture picture =
            cutPicture(argv[1], number(argv[2], 1, scn::kRows), number(argv[3], 1, scn::kColumns),
                       number(argv[4], 1, scn::kRows), number(argv[5], 1, scn::kColumns));
        scn::writeWhole(argv[6], svgOf(picture));
        for (int at = 7; at < argc; at += 2) {
            const int size = number(argv[at], 1, 1024);
            scn::writeWhole(argv[at + 1], pngOf(pixelsOf(picture, size), size));
        }
    } catch (const scn::SourceError& error) {
        std::cerr << "scnicon: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
