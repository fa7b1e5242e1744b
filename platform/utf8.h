// One UTF-8 decoder for every reader of UTF-8 text: typed characters, page messages, the
// console font's Unicode table, file names and the screen image sources.
#pragma once

#include <cstddef>
#include <string_view>

#include "cp437.h"  // appendUtf8, the encoder

namespace platform {

enum class Utf8 {
    Whole,       // a well-formed character: value, and length bytes used
    Unfinished,  // a well-formed start that the text ends before: wait for more bytes
    Broken,      // not UTF-8: skip length bytes (the bad lead, or what came before the bad byte)
};

struct Utf8Step {
    Utf8 status;
    char32_t value;      // with Whole only
    std::size_t length;  // bytes used (Whole) or to skip (Broken); 0 with Unfinished
};

// Decodes the character at the front of text. Overlong forms, surrogates and values past
// U+10FFFF are Broken, as are stray continuation bytes and the leads C0, C1 and F5 to FF.
inline Utf8Step decodeUtf8(std::string_view text) {
    if (text.empty()) return {Utf8::Unfinished, 0, 0};
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {Utf8::Whole, lead, 1};
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0) return {Utf8::Broken, 0, 1};
    char32_t c = lead & (0xFFu >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) return {Utf8::Unfinished, 0, 0};
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return {Utf8::Broken, 0, i};
        c = (c << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {Utf8::Broken, 0, length};
    }
    return {Utf8::Whole, c, length};
}

// Whether the whole text is well-formed UTF-8.
inline bool isUtf8(std::string_view text) {
    while (!text.empty()) {
        const Utf8Step step = decodeUtf8(text);
        if (step.status != Utf8::Whole) return false;
        text.remove_prefix(step.length);
    }
    return true;
}

}  // namespace platform
