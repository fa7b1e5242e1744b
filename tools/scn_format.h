// Screen image sources and files: the code-page-437 glyph table, the text layers a person edits
// (glyphs as UTF-8, colours as hex digits) and the 4007-byte image file they compile into.
// Header-only so that the image tool and its tests share it without linking the game.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen_layout.h"
#include "platform/utf8.h"

namespace scn {

constexpr int kRows = platform::kRows;
constexpr int kColumns = platform::kColumns;
constexpr int kCellBytes = platform::kCellBytes;
constexpr int kHeaderBytes = 7;
constexpr int kFileBytes = kHeaderBytes + kCellBytes;
static_assert(kFileBytes == 4007, "a whole-screen image file is its header and the 4000 cell bytes");
constexpr std::uint8_t kDefaultMarker = 0xFD;   // the usual mark of a memory image
constexpr std::uint16_t kTextSegment = 0xB800;  // the colour text screen's cell buffer

// The Unicode form of every code-page-437 glyph: the terminal's table, except that 0 is shown
// as the NUL symbol and 255 as the no-break space (the terminal shows both as blanks), so that
// every byte has its own character in the glyph layer.
constexpr std::array<char32_t, 256> kGlyphs = [] {
    std::array<char32_t, 256> glyphs = platform::kCp437Glyphs;
    glyphs[0] = 0x2400;
    glyphs[255] = 0x00A0;
    return glyphs;
}();

// The byte whose glyph is c, if any.
inline std::optional<std::uint8_t> glyphByte(char32_t c) {
    for (int b = 0; b < 256; ++b) {
        if (kGlyphs[b] == c) return static_cast<std::uint8_t>(b);
    }
    return std::nullopt;
}

// A bad source or file: where it is and what is wrong, shown as "file:line:column: message"
// (line and column are left out when 0).
struct SourceError : std::runtime_error {
    SourceError(const std::string& file, int line, int column, const std::string& message)
        : std::runtime_error(describe(file, line, column, message)), line(line), column(column) {}
    int line;
    int column;

    static std::string describe(const std::string& file, int line, int column, const std::string& message) {
        std::string where = file;
        if (line > 0) where += ":" + std::to_string(line);
        if (column > 0) where += ":" + std::to_string(column);
        return where + ": " + message;
    }
};

// One whole-screen image: the marker byte of its file and its 4000 cell bytes.
struct Image {
    std::uint8_t marker = kDefaultMarker;
    std::array<std::uint8_t, kCellBytes> cells{};
};

inline std::string hexByte(unsigned value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

inline std::string codePointName(char32_t c) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    for (int shift = 20; shift >= 0; shift -= 4) digits += kDigits[(c >> shift) & 15];
    while (digits.size() > 4 && digits.front() == '0') digits.erase(digits.begin());
    return "U+" + digits;
}

using platform::appendUtf8;

// The lines of a source text: split at line feeds, a carriage return before a line feed
// dropped, and no empty last line for a text that ends with a line feed.
struct SourceLine {
    int number;
    std::string_view text;
};

inline std::vector<SourceLine> splitLines(std::string_view text) {
    std::vector<SourceLine> lines;
    int number = 1;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({number++, line});
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Decodes one UTF-8 character from the front of text; throws on a malformed sequence (a stray
// byte, a cut or overlong form, a surrogate, a value past U+10FFFF).
inline char32_t takeUtf8(std::string_view& text, const std::string& file, int line, int column) {
    const platform::Utf8Step step = platform::decodeUtf8(text);
    if (step.status != platform::Utf8::Whole)
        throw SourceError(file, line, column, "malformed UTF-8");
    text.remove_prefix(step.length);
    return step.value;
}

// The glyph layer: exactly 25 lines of exactly 80 glyphs, each the Unicode form of a
// code-page-437 character. Fills the character bytes of the image.
inline void readGlyphs(std::string_view text, const std::string& file, Image& image) {
    std::vector<SourceLine> lines = splitLines(text);
    for (const SourceLine& line : lines) {
        if (line.number > kRows) {
            throw SourceError(file, line.number, 1, "more than " + std::to_string(kRows) + " lines");
        }
        std::string_view rest = line.text;
        int column = 0;
        while (!rest.empty()) {
            ++column;
            if (column > kColumns) {
                throw SourceError(file, line.number, column,
                                  "line longer than " + std::to_string(kColumns) + " characters");
            }
            char32_t c = takeUtf8(rest, file, line.number, column);
            std::optional<std::uint8_t> byte = glyphByte(c);
            if (!byte) {
                throw SourceError(file, line.number, column, codePointName(c) + " is not a code page 437 glyph");
            }
            image.cells[(line.number - 1) * kColumns * 2 + (column - 1) * 2] = *byte;
        }
        if (column < kColumns) {
            throw SourceError(file, line.number, column + 1,
                              "line has " + std::to_string(column) + " characters, " +
                                  std::to_string(kColumns) + " expected");
        }
    }
    if (static_cast<int>(lines.size()) < kRows) {
        throw SourceError(file, static_cast<int>(lines.size()) + 1, 1,
                          "only " + std::to_string(lines.size()) + " lines, " + std::to_string(kRows) + " expected");
    }
}

inline std::string writeGlyphs(const Image& image) {
    std::string out;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            appendUtf8(out, kGlyphs[image.cells[row * kColumns * 2 + column * 2]]);
        }
        out += '\n';
    }
    return out;
}

inline constexpr const char* kColourHelp =
    "# Colour layer: 25 lines of 80 cells, each cell two hex digits:\n"
    "#   the foreground 0-F (0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 white\n"
    "#   8 grey 9-F the bright forms, E yellow, F bright white), then the background 0-7,\n"
    "#   plus 8 to blink. F0 is bright white on black, 74 white on red, A8 blinking green.\n"
    "# Lines starting with # are comments; 'marker XX' sets the file's first byte (hex).\n";

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

inline std::string shown(char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 33 && byte < 127) return std::string("'") + c + "'";
    return "byte " + hexByte(byte) + "h";
}

// The colour layer (see kColourHelp). Fills the attribute bytes and the marker of the image.
inline void readColours(std::string_view text, const std::string& file, Image& image) {
    int row = 0;
    int lastLine = 0;
    for (const SourceLine& line : splitLines(text)) {
        lastLine = line.number;
        if (!line.text.empty() && line.text.front() == '#') continue;
        if (line.text.starts_with("marker")) {
            std::string_view value = line.text.substr(6);
            int high = value.size() == 3 && value[0] == ' ' ? hexDigit(value[1]) : -1;
            int low = high >= 0 ? hexDigit(value[2]) : -1;
            if (low < 0) {
                throw SourceError(file, line.number, 1, "the marker line is 'marker' and two hex digits");
            }
            image.marker = static_cast<std::uint8_t>(high * 16 + low);
            continue;
        }
        if (row == kRows) {
            throw SourceError(file, line.number, 1, "more than " + std::to_string(kRows) + " lines of cells");
        }
        int length = static_cast<int>(line.text.size());
        for (int i = 0; i < length && i < kColumns * 2; ++i) {
            if (hexDigit(line.text[i]) < 0) {
                throw SourceError(file, line.number, i + 1,
                                  "bad colour digit " + shown(line.text[i]) + " (cell " +
                                      std::to_string(i / 2 + 1) + ")");
            }
        }
        if (length != kColumns * 2) {
            throw SourceError(file, line.number, std::min(length, kColumns * 2) + 1,
                              "line has " + std::to_string(length) + " digits, " +
                                  std::to_string(kColumns * 2) + " expected (80 cells)");
        }
        for (int column = 0; column < kColumns; ++column) {
            int foreground = hexDigit(line.text[column * 2]);
            int background = hexDigit(line.text[column * 2 + 1]);
            image.cells[row * kColumns * 2 + column * 2 + 1] =
                static_cast<std::uint8_t>(background * 16 + foreground);
        }
        ++row;
    }
    if (row < kRows) {
        throw SourceError(file, lastLine + 1, 1,
                          "only " + std::to_string(row) + " lines of cells, " + std::to_string(kRows) + " expected");
    }
}

inline std::string writeColours(const Image& image) {
    std::string out = kColourHelp;
    out += "marker " + hexByte(image.marker) + "\n";
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            std::uint8_t attribute = image.cells[row * kColumns * 2 + column * 2 + 1];
            std::string digits = hexByte(attribute);
            out += digits[1];  // foreground
            out += digits[0];  // background and blink
        }
        out += '\n';
    }
    return out;
}

// The image file: marker, segment B800h, offset 0, length 4000 (little-endian), the cells.
inline std::string writeFile(const Image& image) {
    std::string out;
    out += static_cast<char>(image.marker);
    out += static_cast<char>(kTextSegment & 0xFF);
    out += static_cast<char>(kTextSegment >> 8);
    out += '\0';
    out += '\0';
    out += static_cast<char>(kCellBytes & 0xFF);
    out += static_cast<char>(kCellBytes >> 8);
    out.append(reinterpret_cast<const char*>(image.cells.data()), image.cells.size());
    return out;
}

// Reads an image file back; only whole-screen images (the form writeFile makes) are taken,
// so that compiling the sources gives back the very same bytes.
inline Image readFile(std::string_view bytes, const std::string& file) {
    if (bytes.size() != static_cast<std::size_t>(kFileBytes)) {
        throw SourceError(file, 0, 0,
                          "holds " + std::to_string(bytes.size()) + " bytes, " +
                              std::to_string(kFileBytes) + " expected");
    }
    auto word = [&](int at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    if (word(1) != kTextSegment || word(3) != 0 || word(5) != kCellBytes) {
        throw SourceError(file, 0, 0, "is not a whole-screen image (segment B800h, offset 0, length 4000)");
    }
    Image image;
    image.marker = static_cast<std::uint8_t>(bytes[0]);
    for (int i = 0; i < kCellBytes; ++i) {
        image.cells[i] = static_cast<std::uint8_t>(bytes[kHeaderBytes + i]);
    }
    return image;
}

}  // namespace scn
