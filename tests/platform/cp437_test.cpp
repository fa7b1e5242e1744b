// The code-page-437 table: every byte has a visible glyph, the glyphs the game's texts use are
// the right ones, typed characters find their way back to the byte, and what the terminal
// sends for a glyph with and without UTF-8.
#include "platform/cp437.h"

#include "platform/terminal/terminal_glyphs.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using platform::kCp437Glyphs;
using terminal::kAsciiStandIns;

// Walks the byte-to-character table, its inverse and the terminal's output path, and checks them
// against each other and against fixed samples. The first tests read kCp437Glyphs directly; the
// round trip then feeds its characters to cp437FromUnicode and expects the same byte back. The
// terminal tests cover the plain-text route, where kAsciiStandIns replaces what a terminal without
// UTF-8 cannot show, and appendGlyph, whose last argument picks between the two forms.
TEST(Cp437, EveryByteShowsAGlyphNeverAControlCode) {
    for (int byte = 0; byte < 256; ++byte) {
        char32_t c = kCp437Glyphs[static_cast<std::size_t>(byte)];
        EXPECT_GE(c, U' ') << "byte " << byte;
        EXPECT_FALSE(c >= 0x7F && c < 0xA0) << "byte " << byte;
    }
    // Bytes 0 and 255 share the plain space with byte 32, so a space in the table does not tell
    // which byte it came from. The distinctness test below leaves out these three for that reason.
    EXPECT_EQ(kCp437Glyphs[0], U' ');
    EXPECT_EQ(kCp437Glyphs[255], U' ');
    EXPECT_EQ(kCp437Glyphs[1], U'\u263A');
    EXPECT_EQ(kCp437Glyphs[7], U'\u2022');
    EXPECT_EQ(kCp437Glyphs[13], U'\u266A');
    EXPECT_EQ(kCp437Glyphs[27], U'\u2190');
    EXPECT_EQ(kCp437Glyphs[31], U'\u25BC');
    EXPECT_EQ(kCp437Glyphs[127], U'\u2302');
}

TEST(Cp437, TheGamesOwnCharactersAreTheRightGlyphs) {
    const std::pair<int, char32_t> used[] = {
        {174, U'\u00AB'}, {186, U'\u2551'}, {187, U'\u2557'}, {188, U'\u255D'}, {189, U'\u255C'},
        {200, U'\u255A'}, {201, U'\u2554'}, {205, U'\u2550'}, {217, U'\u2518'}, {218, U'\u250C'},
        {220, U'\u2584'}, {223, U'\u2580'}, {236, U'\u221E'}, {130, U'\u00E9'}, {176, U'\u2591'},
        {219, U'\u2588'}, {225, U'\u00DF'}, {254, U'\u25A0'},
    };
    for (const auto& [byte, glyph] : used)
        EXPECT_EQ(kCp437Glyphs[static_cast<std::size_t>(byte)], glyph) << byte;
}

TEST(Cp437, GlyphsAreDistinctAndTypedGlyphsMapBack) {
    std::set<char32_t> seen;
    for (int byte = 1; byte < 255; ++byte) {
        if (byte == 32) continue;
        char32_t c = kCp437Glyphs[static_cast<std::size_t>(byte)];
        EXPECT_TRUE(seen.insert(c).second) << "byte " << byte << " repeats a glyph";
        // Printable ASCII is left out of this round trip. The rest must come back exactly: byte
        // 201 shows U+2554, and U+2554 must give 201.
        if (byte >= 0x80 || byte < 0x20 || byte == 127) {
            EXPECT_EQ(platform::cp437FromUnicode(c), byte) << "byte " << byte;
        }
    }
    EXPECT_EQ(platform::cp437FromUnicode(U'a'), 'a');
    // Byte 13 is reached from two characters: the control code itself here, and the note U+266A
    // that the table shows for it.
    EXPECT_EQ(platform::cp437FromUnicode(U'\r'), '\r');
    // The inverse also takes characters the table does not hold: 255 shows as a plain space, yet
    // the no-break space leads back to it.
    EXPECT_EQ(platform::cp437FromUnicode(U'\u00A0'), 255);
    EXPECT_EQ(platform::cp437FromUnicode(U'\u03B2'), 225);  // beta typed for sharp s
    EXPECT_EQ(platform::cp437FromUnicode(U'\u4E00'), -1);
    EXPECT_EQ(platform::cp437FromUnicode(U'\u20AC'), -1);  // the euro sign has no byte
}

TEST(TerminalGlyphs, StandInsArePrintableAscii) {
    for (int byte = 0; byte < 256; ++byte) {
        char c = kAsciiStandIns[byte];
        EXPECT_GE(c, ' ') << byte;
        EXPECT_LE(c, '~') << byte;
        if (byte >= 32 && byte < 127) {
            EXPECT_EQ(c, static_cast<char>(byte));
        }
    }
    EXPECT_EQ(kAsciiStandIns[0xC9], '+');  // frame corner
    EXPECT_EQ(kAsciiStandIns[0xCD], '=');  // double horizontal
    EXPECT_EQ(kAsciiStandIns[0xBA], '|');  // double vertical
    EXPECT_EQ(kAsciiStandIns[0x82], 'e');
}

TEST(TerminalGlyphs, GlyphsAreSentAsUtf8OrStandIns) {
    std::string out;
    terminal::appendGlyph(out, 0xC9, true);
    terminal::appendGlyph(out, 0x01, true);
    terminal::appendGlyph(out, 'A', true);
    terminal::appendGlyph(out, 0x82, true);
    // The literal is split before the A because a hex escape takes in every hex digit after it,
    // and A is one.
    EXPECT_EQ(out, "\xe2\x95\x94\xe2\x98\xba"
                   "A"
                   "\xc3\xa9");
    out.clear();
    terminal::appendGlyph(out, 0xC9, false);
    terminal::appendGlyph(out, 0x01, false);
    EXPECT_EQ(out, "+o");
}

}  // namespace
