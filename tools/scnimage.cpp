// The screen image tool: compiles an image's glyph and colour sources into its 4007-byte file,
// and turns a file back into its sources, so the artwork is edited and reviewed as text. (The
// desktop icons are cut from an image by tools/scnicon.cpp.)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/scn_format.h"
#include "tools/tool_files.h"

namespace {

constexpr const char* kUsage =
    "usage: scnimage compile <glyphs.txt> <colours.col> <out.SCN>\n"
    "       scnimage decompile <in.SCN> <glyphs.txt> <colours.col>\n"
    "\n"
    "The glyph layer is UTF-8 text of 25 lines of 80 characters, each the Unicode form of a\n"
    "code page 437 glyph (byte 0 is U+2400, byte 255 U+00A0, byte 32 a blank).\n";

void compile(const std::string& glyphFile, const std::string& colourFile, const std::string& outFile) {
    scn::Image image;
    scn::readGlyphs(scn::readWhole(glyphFile), glyphFile, image);
    scn::readColours(scn::readWhole(colourFile), colourFile, image);
    scn::writeWhole(outFile, scn::writeFile(image));
}

void decompile(const std::string& inFile, const std::string& glyphFile, const std::string& colourFile) {
    scn::Image image = scn::readFile(scn::readWhole(inFile), inFile);
    scn::writeWhole(glyphFile, scn::writeGlyphs(image));
    scn::writeWhole(colourFile, scn::writeColours(image));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc != 5) {
        std::cerr << kUsage << "\n" << scn::kColourHelp;
        return 2;
    }
    try {
        if (command == "compile") {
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
