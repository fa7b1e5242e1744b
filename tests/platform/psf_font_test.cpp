// Console fonts read from their bytes: PSF1 and PSF2, with and without a Unicode table, and the
// files that must be refused.
#include "platform/psf_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/cp437.h"

namespace {

// Glyph n of a test font: every row is n, so the glyph's number can be read back from it.
std::string glyphs(int count) {
    std::string data;
    for (int n = 0; n < count; ++n) data += std::string(16, static_cast<char>(n & 0xFF));
    return data;
}

std::string little32(std::uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string psf1(int mode, int height, const std::string& body) {
    return std::string{'\x36', '\x04', static_cast<char>(mode), static_cast<char>(height)} + body;
}

std::string psf2(std::uint32_t flags, std::uint32_t count, std::uint32_t height,
                 std::uint32_t width, const std::string& body, std::uint32_t headerSize = 32) {
    std::string header = little32(0x864AB572) + little32(0) + little32(headerSize) +
                         little32(flags) + little32(count) + little32(height * ((width + 7) / 8)) +
                         little32(height) + little32(width);
    header.resize(headerSize, '\0');
    return header + body;
}

std::string utf16le(char32_t c) { return {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)}; }

std::string utf8(char32_t c) {
    std::string out;
    platform::appendUtf8(out, c);
    return out;
}

// The glyph number the font took for a byte (every row of a test glyph is its number).
int glyphOf(const platform::Font& font, int byte) {
    return font.rows[static_cast<std::size_t>(byte * 16 + 5)];
}

TEST(PsfFont, FontsWithoutATableAreTakenInCodePageOrder) {
    for (const std::string& file :
         {psf1(0, 16, glyphs(256)), psf1(1, 16, glyphs(512)), psf2(0, 256, 16, 8, glyphs(256)),
          psf2(0, 300, 16, 8, glyphs(300)), psf2(0, 256, 16, 8, glyphs(256), 40)}) {
        auto font = platform::parsePsfFont(file);
        ASSERT_TRUE(font.has_value());
        for (int byte : {0, 1, 65, 0xC9, 255}) EXPECT_EQ(glyphOf(*font, byte), byte);
    }
}

TEST(PsfFont, ATableSaysWhichGlyphDrawsEachCodePageCharacter) {
    // A font whose glyphs are in reverse order: glyph g draws the character of byte 255 - g.
    // Glyph 200 (byte 55, '7') also lists a combining sequence naming U+2554, which must not
    // take byte 0xC9's place; the double frame corner itself is glyph 255 - 0xC9 = 54.
    std::string table1, table2;
    for (int g = 0; g < 256; ++g) {
        const int byte = 255 - g;
        const char32_t c = byte == 0     ? U'\u2400'
                           : byte == 255 ? U'\u00A0'
                                         : platform::kCp437Glyphs[byte];
        table1 += utf16le(c);
        table2 += utf8(c);
        if (g == 200) {
            table1 += utf16le(0xFFFE) + utf16le(U'\u2554') + utf16le(0x0301);
            table2 += "\xFE" + utf8(U'\u2554') + utf8(0x0301);
        }
        table1 += utf16le(0xFFFF);
        table2 += '\xFF';
    }
    for (const std::string& file :
         {psf1(2, 16, glyphs(256) + table1), psf2(1, 256, 16, 8, glyphs(256) + table2)}) {
        auto font = platform::parsePsfFont(file);
        ASSERT_TRUE(font.has_value());
        EXPECT_EQ(glyphOf(*font, 'A'), 255 - 'A');
        EXPECT_EQ(glyphOf(*font, 0xC9), 255 - 0xC9);
        EXPECT_EQ(glyphOf(*font, 0x01), 254);
        EXPECT_EQ(glyphOf(*font, 0), 255 - ' ');  // 0 and 255 are the blank of the space
        EXPECT_EQ(glyphOf(*font, 255), 255 - ' ');
    }
    // A character the table leaves out keeps the glyph of its own number.
    auto partial = platform::parsePsfFont(psf1(2, 16, glyphs(256) + utf16le('B') + utf16le(0xFFFF)));
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(glyphOf(*partial, 'B'), 0);
    EXPECT_EQ(glyphOf(*partial, 'C'), 'C');
}

// What in a PSF2 table is not UTF-8 names no character, and the glyphs after it are counted as
// they come: a stray byte, an overlong A (which must not take A's place), a character that its
// glyph's end cuts short, an overlong four-byte B, a lead broken off by the D after it.
TEST(PsfFont, BrokenUtf8InATableNamesNothing) {
    const std::string table = std::string("\x80\xC1\x81\xFF") + "\xE2\x95\xFF" + "A\xFF" +
                              "\xF0\x80\x81\x82\xC3"
                              "D\xFF";
    auto font = platform::parsePsfFont(psf2(1, 256, 16, 8, glyphs(256) + table));
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(glyphOf(*font, 'A'), 2);
    EXPECT_EQ(glyphOf(*font, 'B'), 'B');
    EXPECT_EQ(glyphOf(*font, 'D'), 3);
    EXPECT_EQ(glyphOf(*font, 0xC9), 0xC9);
}

TEST(PsfFont, FilesThatAreNotAUsable8x16FontAreRefusedWithTheReason) {
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a PSF font"},
        {"gzip still", "\x1f\x8b\x08\x00", "not a PSF font"},
        {"PSF1 header cut", std::string("\x36\x04\x00", 3), "cut short"},
        {"PSF1 8 x 8", psf1(0, 8, glyphs(256).substr(0, 2048)), "8 pixels high"},
        {"PSF1 one glyph short", psf1(0, 16, glyphs(255)), "cut short"},
        {"PSF1 512 glyphs, 256 there", psf1(1, 16, glyphs(256)), "cut short"},
        {"PSF2 header cut", psf2(0, 256, 16, 8, "").substr(0, 20), "cut short"},
        {"PSF2 9 wide", psf2(0, 256, 16, 9, std::string(256 * 32, '\0')), "9 x 16"},
        {"PSF2 8 x 14", psf2(0, 256, 14, 8, std::string(256 * 14, '\0')), "8 x 14"},
        {"PSF2 128 glyphs", psf2(0, 128, 16, 8, glyphs(128)), "fewer than 256"},
        {"PSF2 glyphs cut", psf2(0, 256, 16, 8, glyphs(200)), "cut short"},
        {"PSF2 huge count", psf2(0, 0xFFFFFFFF, 16, 8, glyphs(256)), "cut short"},
        {"PSF2 header beyond the file", psf2(0, 256, 16, 8, "", 32).replace(8, 4, little32(1u << 30)), "header size"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(platform::parsePsfFont(c.bytes, problem).has_value()) << c.what;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
    }
    // A broken table is only a table with less in it.
    auto font = platform::parsePsfFont(psf2(1, 256, 16, 8, glyphs(256) + "\xC3\xFF\x80\xE2\x95"));
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(glyphOf(*font, 'Q'), 'Q');
}

}  // namespace
