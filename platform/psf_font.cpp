// PSF1: 2 magic bytes, a mode byte (bit 0: 512 glyphs, bit 1: a Unicode table follows), the
// glyph height; then the glyphs, one byte a row; then, with a table, each glyph's characters as
// 16-bit little-endian values ended by FFFF (FFFE starts a combining sequence).
// PSF2: a 32-byte little-endian header (magic, version, header size, flags with bit 0 for a
// table, glyph count, bytes per glyph, height, width); then the glyphs; then each glyph's
// characters in UTF-8 ended by FF (FE starts a combining sequence).
#include "platform/psf_font.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace platform {
namespace {

constexpr std::size_t kGlyphBytes = kCellHeight;  // 8 x 16, one byte a row

std::uint32_t little32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Which glyph draws each character, from the table; the first glyph named for a character wins.
using CharacterGlyphs = std::unordered_map<char32_t, std::size_t>;

void readPsf1Table(std::string_view table, std::size_t glyphs, CharacterGlyphs& out) {
    std::size_t glyph = 0;
    bool inSequence = false;
    for (std::size_t at = 0; at + 1 < table.size() && glyph < glyphs; at += 2) {
        const auto value = static_cast<char32_t>(static_cast<unsigned char>(table[at]) |
                                                 static_cast<unsigned char>(table[at + 1]) << 8);
        if (value == 0xFFFF) {
            ++glyph;
            inSequence = false;
        } else if (value == 0xFFFE) {
            inSequence = true;
        } else if (!inSequence) {
            out.emplace(value, glyph);
        }
    }
}

void readPsf2Table(std::string_view table, std::size_t glyphs, CharacterGlyphs& out) {
    std::size_t glyph = 0;
    bool inSequence = false;
    std::size_t at = 0;
    while (at < table.size() && glyph < glyphs) {
        const auto lead = static_cast<unsigned char>(table[at]);
        if (lead == 0xFF) {
            ++glyph;
            inSequence = false;
            ++at;
            continue;
        }
        if (lead == 0xFE) {
            inSequence = true;
            ++at;
            continue;
        }
        // What is not UTF-8 (a stray byte, an overlong form, a character the table cuts short)
        // names no character and is skipped; the FF or FE that broke it off is read as such.
        const Utf8Step step = decodeUtf8(table.substr(at));
        if (step.status == Utf8::Whole && !inSequence) out.emplace(step.value, glyph);
        at += step.status == Utf8::Unfinished ? table.size() - at : step.length;
    }
}

// The screen's font: for each byte the glyph the table gives its character, else the glyph of
// the same number.
Font pick(std::string_view glyphData, const CharacterGlyphs& characters) {
    Font font;
    for (std::size_t byte = 0; byte < 256; ++byte) {
        std::size_t glyph = byte;
        if (!characters.empty()) {
            // 0 and 255 are blanks on the PC; the table's space is the surest blank glyph.
            const char32_t c = byte == 0 || byte == 255 ? U' ' : kCp437Glyphs[byte];
            auto found = characters.find(c);
            if (found != characters.end()) glyph = found->second;
        }
        for (std::size_t y = 0; y < kGlyphBytes; ++y) {
            font.rows[byte * kGlyphBytes + y] = static_cast<std::uint8_t>(glyphData[glyph * kGlyphBytes + y]);
        }
    }
    return font;
}

std::optional<Font> refuse(std::string& problem, const std::string& why) {
    problem = why;
    return std::nullopt;
}

std::optional<Font> parsePsf1(std::string_view bytes, std::string& problem) {
    if (bytes.size() < 4) return refuse(problem, "the PSF1 header is cut short");
    const auto mode = static_cast<unsigned char>(bytes[2]);
    const auto height = static_cast<unsigned char>(bytes[3]);
    if (height != kCellHeight) {
        return refuse(problem, "its glyphs are " + std::to_string(height) + " pixels high, not 16");
    }
    const std::size_t glyphs = (mode & 1) != 0 ? 512 : 256;
    const std::size_t dataBytes = glyphs * kGlyphBytes;
    if (bytes.size() - 4 < dataBytes) return refuse(problem, "its glyphs are cut short");
    CharacterGlyphs characters;
    if ((mode & 2) != 0) readPsf1Table(bytes.substr(4 + dataBytes), glyphs, characters);
    return pick(bytes.substr(4, dataBytes), characters);
}

std::optional<Font> parsePsf2(std::string_view bytes, std::string& problem) {
    if (bytes.size() < 32) return refuse(problem, "the PSF2 header is cut short");
    const std::uint32_t headerSize = little32(bytes, 8);
    const std::uint32_t flags = little32(bytes, 12);
    const std::uint32_t glyphs = little32(bytes, 16);
    const std::uint32_t glyphBytes = little32(bytes, 20);
    const std::uint32_t height = little32(bytes, 24);
    const std::uint32_t width = little32(bytes, 28);
    if (width != kGlyphWidth || height != kCellHeight) {
        return refuse(problem, "its glyphs are " + std::to_string(width) + " x " +
                                   std::to_string(height) + " pixels, not 8 x 16");
    }
    if (glyphBytes != kGlyphBytes) return refuse(problem, "its glyph size does not match 8 x 16");
    if (glyphs < 256)
        return refuse(problem, "it has " + std::to_string(glyphs) + " glyphs, fewer than 256");
    if (headerSize < 32 || headerSize > bytes.size())
        return refuse(problem, "its header size is wrong");
    const std::uint64_t dataBytes = std::uint64_t{glyphs} * glyphBytes;
    if (bytes.size() - headerSize < dataBytes) return refuse(problem, "its glyphs are cut short");
    CharacterGlyphs characters;
    if ((flags & 1) != 0) {
        readPsf2Table(bytes.substr(headerSize + static_cast<std::size_t>(dataBytes)), glyphs, characters);
    }
    return pick(bytes.substr(headerSize, static_cast<std::size_t>(dataBytes)), characters);
}

}  // namespace

std::optional<Font> parsePsfFont(std::string_view bytes, std::string& problem) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x36 &&
        static_cast<unsigned char>(bytes[1]) == 0x04) {
        return parsePsf1(bytes, problem);
    }
    if (bytes.size() >= 4 && little32(bytes, 0) == 0x864AB572) return parsePsf2(bytes, problem);
    return refuse(problem, "it is not a PSF font");
}

std::optional<Font> parsePsfFont(std::string_view bytes) {
    std::string problem;
    return parsePsfFont(bytes, problem);
}

}  // namespace platform
