// What the terminal shows for a code-page-437 byte: its Unicode glyph as UTF-8, or a plain
// ASCII stand-in on terminals whose locale is not UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cp437.h"

namespace terminal {

// What a terminal without UTF-8 shows for each byte: the nearest plain ASCII character, so
// frames stay frames ('+', '-', '|', '=') and accented letters lose only their accents.
constexpr char kAsciiStandIns[257] =
    " oo****ooooMFdd*><|!PS_|^v><L-^v "  // 0 to 31, then the blank of 32
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    "^"                  // 127
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--24!<>"   // 0xA0
    "###|++++++|+++++"   // 0xB0
    "++++-++++++++=++"   // 0xC0
    "+++++++++++#####"   // 0xD0
    "aBGpSsutFTOd8fen"   // 0xE0
    "=+><()/~o..vn2# ";  // 0xF0

static_assert(sizeof(kAsciiStandIns) == 257, "one stand-in per byte");

// The text a cell holding this byte sends to the terminal.
inline void appendGlyph(std::string& out, std::uint8_t byte, bool utf8) {
    if (utf8) {
        platform::appendUtf8(out, platform::kCp437Glyphs[byte]);
    } else {
        out += kAsciiStandIns[byte];
    }
}

}  // namespace terminal
