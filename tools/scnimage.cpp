// The screen image tool: compiles an image's glyph and colour sources into its 4007-byte file,
// and turns a file back into its sources, so the artwork is edited and reviewed as text; it also
// draws a block picture cut from an image as a scalable icon (the desktop entry's trophy).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/raster.h"
#include "tools/scn_format.h"

namespace {

constexpr const char* kUsage =
    "usage: scnimage compile <glyphs.txt> <colours.col> <out.SCN>\n"
    "       scnimage decompile <in.SCN> <glyphs.txt> <colours.col>\n"
    "       scnimage icon <in.SCN> <row> <column> <rows> <columns> <out.svg>\n"
    "\n"
    "The glyph layer is UTF-8 text of 25 lines of 80 characters, each the Unicode form of a\n"
    "code page 437 glyph (byte 0 is U+2400, byte 255 U+00A0, byte 32 a blank).\n"
    "An icon is cut from cells of blocks and blanks (rows and columns from 1); black is left\n"
    "clear.\n";

std::string readWhole(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw scn::SourceError(fileName, 0, 0, "cannot be opened for reading");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw scn::SourceError(fileName, 0, 0, "cannot be read");
    return bytes.str();
}

// Writes beside the target first, then renames, so a failed run leaves no half-written file.
void writeWhole(const std::string& fileName, const std::string& bytes) {
    std::string temporary = fileName + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw scn::SourceError(fileName, 0, 0, "cannot be created");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            throw scn::SourceError(fileName, 0, 0, "cannot be written");
        }
    }
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw scn::SourceError(fileName, 0, 0, "cannot be written");
    }
}

void compile(const std::string& glyphFile, const std::string& colourFile,
             const std::string& outFile) {
    scn::Image image;
    scn::readGlyphs(readWhole(glyphFile), glyphFile, image);
    scn::readColours(readWhole(colourFile), colourFile, image);
    writeWhole(outFile, scn::writeFile(image));
}

void decompile(const std::string& inFile, const std::string& glyphFile,
               const std::string& colourFile) {
    scn::Image image = scn::readFile(readWhole(inFile), inFile);
    writeWhole(glyphFile, scn::writeGlyphs(image));
    writeWhole(colourFile, scn::writeColours(image));
}

constexpr int kCellWidth = platform::kCellWidth;  // a text cell's pixels on a VGA screen
constexpr int kCellHeight = platform::kCellHeight;

int number(const char* text, int lowest, int highest) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < lowest || value > highest) {
        throw scn::SourceError(text, 0, 0, "is not a number from " + std::to_string(lowest) +
                                               " to " + std::to_string(highest));
    }
    return static_cast<int>(value);
}

// One rectangle of the icon in a colour; black draws nothing.
void paint(std::string& svg, int x, int y, int width, int height, int colour) {
    if (colour == 0) return;
    char rect[128];
    std::snprintf(rect, sizeof rect,
                  "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%06X\"/>\n", x, y,
                  width, height, platform::kVgaPalette[static_cast<std::size_t>(colour)]);
    svg += rect;
}

// The cells as a square SVG picture, each cell its VGA size: a full block in its foreground,
// half blocks in the foreground and background, a blank in its background.
void icon(const std::string& inFile, int row, int column, int rows, int columns,
          const std::string& outFile) {
    const scn::Image image = scn::readFile(readWhole(inFile), inFile);
    if (row + rows - 1 > scn::kRows || column + columns - 1 > scn::kColumns) {
        throw scn::SourceError(inFile, row, column, "the icon reaches past the screen");
    }
    const int width = columns * kCellWidth;
    const int height = rows * kCellHeight;
    const int side = std::max(width, height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(side) + "\" height=\"" + std::to_string(side) + "\" viewBox=\"0 0 " +
                      std::to_string(side) + " " + std::to_string(side) +
                      "\" shape-rendering=\"crispEdges\">\n";
    svg += "<g stroke=\"none\" transform=\"translate(" + std::to_string((side - width) / 2) + " " +
           std::to_string((side - height) / 2) + ")\">\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int at = ((row - 1 + r) * scn::kColumns + (column - 1 + c)) * 2;
            const std::uint8_t glyph = image.cells[at];
            const int foreground = image.cells[at + 1] & 0x0F;
            const int background = (image.cells[at + 1] >> 4) & 0x07;
            const int x = c * kCellWidth;
            const int y = r * kCellHeight;
            const int half = kCellHeight / 2;
            switch (glyph) {
            case 219: paint(svg, x, y, kCellWidth, kCellHeight, foreground); break;  // full
            case 223:  // upper half
                paint(svg, x, y, kCellWidth, half, foreground);
                paint(svg, x, y + half, kCellWidth, half, background);
                break;
            case 220:  // lower half
                paint(svg, x, y, kCellWidth, half, background);
                paint(svg, x, y + half, kCellWidth, half, foreground);
                break;
            case 32: case 0: case 255: paint(svg, x, y, kCellWidth, kCellHeight, background); break;
            default:
                throw scn::SourceError(inFile, row + r, column + c,
                                       "an icon cell must be a block or a blank");
            }
        }
    }
    svg += "</g>\n</svg>\n";
    writeWhole(outFile, svg);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc != (command == "icon" ? 8 : 5)) {
        std::cerr << kUsage << "\n" << scn::kColourHelp;
        return 2;
    }
    try {
        if (command == "icon") {
            icon(argv[2], number(argv[3], 1, scn::kRows), number(argv[4], 1, scn::kColumns),
                 number(argv[5], 1, scn::kRows), number(argv[6], 1, scn::kColumns), argv[7]);
        } else if (command == "compile") {
            compile(argv[2], argv[3], argv[4]);
        } else if (command == "decompile") {
            decompile(argv[2], argv[3], argv[4]);
        } else {
            std::cerr << kUsage << "\n" << scn::kColourHelp;
            return 2;
        }
    } catch (const scn::SourceError& error) {
        std::cerr << "scnimage: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
