// Reads a screenshot of the game's window (a binary PPM of the window's inside) back into the
// 80 x 25 cells it shows, then draws those cells again with the game's rasteriser, scaled and
// placed as the window places its picture, and compares every pixel. Prints the screen's text
// (UTF-8), then "undecoded cells: N" and "pixels off: M"; exits 1 when either is not 0.
//   screen_cells SHOT.ppm [--font FILE] [--scaling fill|whole] [--picture OUT.ppm]
// --picture writes the rasteriser's picture of the cells at 960 x 720, the size the window
// opens at, for the README.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/raster.h"
#include "platform/window/window_font.h"
#include "platform/window/window_layout.h"
#include "platform/window/window_settings.h"

namespace {

// Pixels are 0x00RRGGBB, row by row from the top, the same form as the palette and the
// rasteriser's frame, so they can be compared directly.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // No bounds check: callers keep x and y inside the image.
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Throws on a header it does not take or on missing pixels, so a returned image holds exactly
// width x height pixels. A number that cannot be read, as when a # comment line stands in the
// header, leaves a zero that the check below turns away.
Image readPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Image image;
    in >> magic >> image.width >> image.height >> maxValue;
    // Exactly one whitespace byte parts the header from the pixels. Skipping whitespace with >>
    // instead could also eat pixel bytes that happen to look like blanks.
    in.get();
    if (magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0) {
        throw std::runtime_error(path + ": not a binary PPM of 8-bit colours");
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(image.width * image.height * 3));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A read that comes up short sets the stream's fail state; bytes beyond the last pixel are
    // ignored.
    if (!in) throw std::runtime_error(path + ": cut short");
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Red is the high byte: AA 55 00 becomes 0xAA5500.
        image.pixels.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
    }
    return image;
}

void writePpm(const std::string& path, const Image& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    // Each cast keeps the low eight bits, so the shifts pick out red, green and blue in turn.
    for (std::uint32_t p : image.pixels)
        out.put(static_cast<char>(p >> 16)).put(static_cast<char>(p >> 8)).put(static_cast<char>(p));
}

// The window's placement of the 720 x 400 picture, as the window itself lays it out.
struct Placement {
    window::PictureRect rect;
    int x0() const { return rect.x; }
    int y0() const { return rect.y; }
    // Takes an offset from the picture's left edge, not a window coordinate, so callers subtract
    // x0 first. At 960 wide, offset 4 shows picture pixel 4 * 720 / 960 = 3.
    int sourceX(int x) const { return window::sourcePixel(x, rect.width, platform::kFrameWidth); }
    int sourceY(int y) const { return window::sourcePixel(y, rect.height, platform::kFrameHeight); }
    // The way back from sourceX: the first offset in the run that shows picture pixel s. At 960
    // wide, pixel 0 takes offsets 0 and 1, so pixel 1 starts at 2. Callers add x0 to get a window
    // coordinate.
    int firstX(int s) const {
        return window::firstShownPixel(s, rect.width, platform::kFrameWidth);
    }
    int firstY(int s) const {
        return window::firstShownPixel(s, rect.height, platform::kFrameHeight);
    }
};

Placement place(int width, int height, window::Scaling scaling = window::Scaling::Fill) {
    return {window::pictureRect(width, height, scaling)};
}

// Gives -1 for a colour that matches no palette entry exactly, such as a blend of two entries.
int paletteIndex(std::uint32_t colour) {
    for (int i = 0; i < 16; ++i) {
        if (platform::kVgaPalette[static_cast<std::size_t>(i)] == colour) return i;
    }
    return -1;
}

// The glyph and attribute that draw these 9 x 16 pixels, or false.
bool decodeCell(const platform::Font& font, const std::uint32_t (&pixels)[16][9],
                std::uint8_t& glyph, std::uint8_t& attribute) {
    // The set drops duplicates, so its size is the number of different colours in the cell.
    std::set<std::uint32_t> colours;
    for (const auto& row : pixels) colours.insert(std::begin(row), std::end(row));
    std::vector<int> indices;
    for (std::uint32_t c : colours) indices.push_back(paletteIndex(c));
    for (int i : indices) {
        if (i < 0) return false;
    }
    if (indices.size() == 1) {  // a blank on that background, or a full block of a bright colour
        // The background has only three bits, so colours 8 to 15 can fill a cell only as ink.
        // Colour 1 gives a space with attribute 0x11, colour 12 gives 0xDB with 0x0C.
        const bool bright = indices[0] >= 8;
        glyph = bright ? 0xDB : ' ';
        attribute = static_cast<std::uint8_t>(bright ? indices[0] : indices[0] << 4 | indices[0]);
        return true;
    }
    if (indices.size() != 2) return false;
    // Printable ASCII first, so that a blank reads as a space.
    std::vector<int> order;
    for (int g = 32; g < 127; ++g) order.push_back(g);
    for (int g = 0; g < 256; ++g) {
        if (g < 32 || g >= 127) order.push_back(g);
    }
    // The pixels do not say which colour is ink, so both ways round are tried. Some shapes fit
    // either way, such as a half block and its opposite half; the first fit is taken, and it draws
    // the same pixels.
    for (int flip = 0; flip < 2; ++flip) {
        const int ink = indices[static_cast<std::size_t>(flip)];
        const int paper = indices[static_cast<std::size_t>(1 - flip)];
        // A paper of 8 or more would set bit 7 of the attribute, which means blinking, not a
        // bright background.
        if (paper >= 8) continue;
        const std::uint32_t inkColour = platform::kVgaPalette[static_cast<std::size_t>(ink)];
        for (int g : order) {
            bool same = true;
            for (int y = 0; y < 16 && same; ++y) {
                const unsigned bits = font.rows[static_cast<std::size_t>(g * 16 + y)];
                for (int x = 0; x < 9 && same; ++x) {
                    // The font stores eight pixels a row, the leftmost in the high bit. The ninth
                    // repeats the eighth for the glyphs ninthColumnRepeats names and is paper for
                    // the others.
                    const bool on = x < 8 ? (bits & (0x80u >> x)) != 0
                                          : platform::ninthColumnRepeats(static_cast<std::uint8_t>(g)) &&
                                                (bits & 1u);
                    // With exactly two colours in the cell, a pixel that is not ink must be paper.
                    same = on == (pixels[y][x] == inkColour);
                }
            }
            if (same) {
                glyph = static_cast<std::uint8_t>(g);
                attribute = static_cast<std::uint8_t>(paper << 4 | ink);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Exits 2 for wrong usage or any exception caught here, which keeps those apart from a screen that
// was read but does not match.
int main(int argc, char** argv) {
    try {
        std::string shotPath;
        std::string fontPath;
        std::string picturePath;
        window::Scaling scaling = window::Scaling::Fill;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--font" && i + 1 < argc) {
                fontPath = argv[++i];
            } else if (arg == "--scaling" && i + 1 < argc) {
                const std::optional<window::Scaling> named = window::scalingNamed(argv[++i]);
                if (!named) throw std::runtime_error(std::string("no scaling named ") + argv[i]);
                scaling = *named;
            } else if (arg == "--picture" && i + 1 < argc) {
                picturePath = argv[++i];
            } else {
                shotPath = arg;
            }
        }
        if (shotPath.empty()) {
            std::cerr << "usage: screen_cells SHOT.ppm [--font FILE] [--scaling fill|whole] [--picture OUT.ppm]\n";
            return 2;
        }
        // The same font decodes the cells and redraws them, so it has to be the one the window was
        // using.
        const platform::Font font = window::loadConsoleFont(fontPath);
        const Image shot = readPpm(shotPath);
        const Placement p = place(shot.width, shot.height, scaling);
        // A reduced picture leaves out picture pixels, and the cells could not be read back. A 720
        // x 400 window in the fill scaling is such a case: its 4:3 picture is only 533 wide.
        if (p.rect.width < platform::kFrameWidth || p.rect.height < platform::kFrameHeight) {
            throw std::runtime_error("the picture is smaller than 720 x 400: some pixels are not shown");
        }
        std::vector<std::uint8_t> cells(platform::kCellBytes);
        int undecoded = 0;
        std::string text;
        for (int row = 1; row <= platform::kRows; ++row) {
            for (int column = 1; column <= platform::kColumns; ++column) {
                std::uint32_t pixels[16][9];
                for (int y = 0; y < 16; ++y) {
                    for (int x = 0; x < 9; ++x) {
                        // One sample stands for the whole run of each picture pixel; the
                        // comparison further down checks the rest of the run. Rows and columns
                        // count from 1, so the cell at row 2, column 3 starts at picture pixel 18,
                        // 16.
                        pixels[y][x] = shot.at(p.x0() + p.firstX((column - 1) * 9 + x),
                                               p.y0() + p.firstY((row - 1) * 16 + y));
                    }
                }
                // decodeCell leaves both values alone when it fails, so an undecoded cell is kept
                // as a question mark in attribute 0x07.
                std::uint8_t glyph = '?';
                std::uint8_t attribute = 0x07;
                if (!decodeCell(font, pixels, glyph, attribute)) ++undecoded;
                cells[static_cast<std::size_t>(platform::cellOffset(row, column))] = glyph;
                cells[static_cast<std::size_t>(platform::cellOffset(row, column) + 1)] = attribute;
                // Glyphs 0 and 255 become spaces in the printed text only; the cell keeps its own
                // byte for the redraw.
                platform::appendUtf8(text, glyph == 0 || glyph == 255 ? U' ' : platform::kCp437Glyphs[glyph]);
            }
            text += '\n';
        }
        std::vector<std::uint32_t> frame(platform::kFrameWidth * platform::kFrameHeight);
        // Blinking text is in its visible phase and the pointer mark is off, so the 1, 1 position
        // has no effect.
        platform::RasterScene scene{cells.data(), {}, true, false, 1, 1};
        platform::rasterise(font, scene, frame.data());
        long off = 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                const bool inside = x >= p.x0() && x < p.x0() + p.rect.width && y >= p.y0() &&
                                    y < p.y0() + p.rect.height;
                // The bars must be black. For a 1000 x 600 fill the picture spans x 100 to 899: x
                // 99 wants 0, x 100 wants picture column 0 and x 899 wants column 719.
                const std::uint32_t want =
                    inside ? frame[static_cast<std::size_t>(
                                 p.sourceY(y - p.y0()) * platform::kFrameWidth + p.sourceX(x - p.x0()))]
                           : 0;
                if (shot.at(x, y) != want) ++off;
            }
        }
        if (!picturePath.empty()) {
            Image picture{960, 720, {}};
            // Uses the default fill whatever --scaling says. At 960 x 720 the picture covers the
            // whole image from 0, 0, so no offset is taken off below.
            const Placement q = place(960, 720);
            for (int y = 0; y < 720; ++y) {
                for (int x = 0; x < 960; ++x) {
                    picture.pixels.push_back(
                        frame[static_cast<std::size_t>(q.sourceY(y) * platform::kFrameWidth + q.sourceX(x))]);
                }
            }
            writePpm(picturePath, picture);
        }
        std::cout << text << "undecoded cells: " << undecoded << "\npixels off: " << off << "\n";
        return undecoded == 0 && off == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "screen_cells: " << error.what() << "\n";
        return 2;
    }
}
