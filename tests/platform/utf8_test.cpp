// The one UTF-8 decoder: well-formed characters of every length, and what is not UTF-8 (overlong
// forms, surrogates, values past U+10FFFF, stray continuation bytes, bad leads), each with the
// bytes a reader skips; a sequence the text cuts short is unfinished, unless a byte breaks it.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::decodeUtf8;
using platform::Utf8;

struct Case {
    const char* what;
    std::string bytes;
    Utf8 status;
    char32_t value;      // with Whole
    std::size_t length;  // used (Whole) or skipped (Broken)
};

void expectDecodes(const Case& c) {
    SCOPED_TRACE(c.what);
    const platform::Utf8Step step = decodeUtf8(c.bytes);
    EXPECT_EQ(step.status, c.status);
    EXPECT_EQ(step.length, c.length);
    if (c.status == Utf8::Whole) {
        EXPECT_EQ(step.value, c.value);
    }
    // Only the front character counts: what follows it never changes the answer.
    if (c.status != Utf8::Unfinished) {
        const platform::Utf8Step followed = decodeUtf8(c.bytes + "z\x80");
        EXPECT_EQ(followed.status, c.status);
        EXPECT_EQ(followed.length, c.length);
    }
}

TEST(Utf8, EveryLengthDecodesAtItsBounds) {
    const Case cases[] = {
        {"NUL", std::string(1, '\0'), Utf8::Whole, 0, 1},
        {"ASCII", "A", Utf8::Whole, U'A', 1},
        {"last one-byte", "\x7F", Utf8::Whole, 0x7F, 1},
        {"first two-byte", "\xC2\x80", Utf8::Whole, 0x80, 2},
        {"e acute", "\xC3\xA9", Utf8::Whole, 0xE9, 2},
        {"last two-byte", "\xDF\xBF", Utf8::Whole, 0x7FF, 2},
        {"first three-byte", "\xE0\xA0\x80", Utf8::Whole, 0x800, 3},
        {"double frame corner", "\xE2\x95\x94", Utf8::Whole, 0x2554, 3},
        {"just below the surrogates", "\xED\x9F\xBF", Utf8::Whole, 0xD7FF, 3},
        {"just above the surrogates", "\xEE\x80\x80", Utf8::Whole, 0xE000, 3},
        {"last three-byte", "\xEF\xBF\xBF", Utf8::Whole, 0xFFFF, 3},
        {"first four-byte", "\xF0\x90\x80\x80", Utf8::Whole, 0x10000, 4},
        {"last of Unicode", "\xF4\x8F\xBF\xBF", Utf8::Whole, 0x10FFFF, 4},
    };
    for (const Case& c : cases) expectDecodes(c);
}

// A broken form is skipped whole when all its bytes are there; a bad lead or a stray byte alone;
// a sequence broken off by a byte that does not continue it up to that byte, which is read afresh.
TEST(Utf8, WhatIsNotUtf8IsBrokenWithTheBytesToSkip) {
    const Case cases[] = {
        {"overlong NUL", "\xC0\x80", Utf8::Broken, 0, 1},  // C0 and C1 can only be overlong
        {"overlong A", "\xC1\x81", Utf8::Broken, 0, 1},
        {"overlong three-byte", "\xE0\x9F\xBF", Utf8::Broken, 0, 3},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", Utf8::Broken, 0, 4},
        {"first surrogate", "\xED\xA0\x80", Utf8::Broken, 0, 3},
        {"last surrogate", "\xED\xBF\xBF", Utf8::Broken, 0, 3},
        {"just past U+10FFFF", "\xF4\x90\x80\x80", Utf8::Broken, 0, 4},
        {"lead F5", "\xF5\x80\x80\x80", Utf8::Broken, 0, 1},
        {"lead F8", "\xF8\x88\x80\x80\x80", Utf8::Broken, 0, 1},
        {"lead FE", "\xFE", Utf8::Broken, 0, 1},
        {"lead FF", "\xFF", Utf8::Broken, 0, 1},
        {"stray continuation", "\x80", Utf8::Broken, 0, 1},
        {"last stray continuation", "\xBF\xBF", Utf8::Broken, 0, 1},
        {"two-byte broken by ASCII", "\xC3(", Utf8::Broken, 0, 1},
        {"three-byte broken at its third byte", "\xE2\x95(", Utf8::Broken, 0, 2},
        {"four-byte broken at its last byte", "\xF0\x90\x80\xC3\xA9", Utf8::Broken, 0, 3},
        {"a lead where a continuation belongs", "\xE2\xE2\x95\x94", Utf8::Broken, 0, 1},
    };
    for (const Case& c : cases) expectDecodes(c);
}

TEST(Utf8, ASequenceTheTextCutsShortIsUnfinished) {
    const Case cases[] = {
        {"nothing", "", Utf8::Unfinished, 0, 0},
        {"two-byte lead alone", "\xC3", Utf8::Unfinished, 0, 0},
        {"three-byte, one continuation", "\xE2\x95", Utf8::Unfinished, 0, 0},
        {"four-byte, two continuations", "\xF0\x9F\x98", Utf8::Unfinished, 0, 0},
        // The value's bounds are known only once it is whole: these wait too.
        {"the start of a surrogate", "\xED\xA0", Utf8::Unfinished, 0, 0},
        {"the start of an overlong three-byte", "\xE0\x80", Utf8::Unfinished, 0, 0},
    };
    for (const Case& c : cases) expectDecodes(c);
}

TEST(Utf8, WholeTextsAreUtf8OnlyWhenEveryCharacterIs) {
    EXPECT_TRUE(platform::isUtf8(""));
    EXPECT_TRUE(platform::isUtf8("GL\xC3\x89"
                                 "E \xE2\x95\x94\xF0\x9F\x98\x80"));
    EXPECT_FALSE(platform::isUtf8("SAVE\xC3"));      // cut at the end
    EXPECT_FALSE(platform::isUtf8("SA\x80VE"));      // a stray byte inside
    EXPECT_FALSE(platform::isUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(platform::isUtf8("A\xC0\xAF"
                                  "B"));  // an overlong slash
}

}  // namespace
