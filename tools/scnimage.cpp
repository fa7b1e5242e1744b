// The screen image tool: compiles an image's glyph and colour sources into its 4007-byte file,
// and turns a file back into its sources, so the artwork is edited and reviewed as text. (The
// desktop icons are cut from an image by tools/scnicon.cpp.)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/scn_format.h"

namespace {

constexpr const char* kUsage =
    "usage: scnimage compile <glyphs.txt> <colours.col> <out.SCN>\n"
    "       scnimage decompile <in.SCN> <glyphs.txt> <colours.col>\n"
    "\n"
    "The glyph layer is UTF-8 text of 25 lines of 80 characters, each the Unicode form of a\n"
    "code page 437 glyph (byte 0 is U+2400, byte 255 U+00A0, byte 32 a blank).\n";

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
