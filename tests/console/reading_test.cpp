// The reading rules: typed lines as one number or one text, and the number at the start of a
// record item.
#include "console/reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

// Checks how typed lines and record items turn into numbers and texts. Tables of inputs run
// through three readers: readNumberLine must account for the whole line, readTextLine gives a text
// or nullopt, and readNumberPrefix takes the number at the start and drops what follows. Values
// are compared only where the expected failure is None, so the 0 in a failing row is just a
// filler. The comparisons are exact, with no tolerance for rounding.
constexpr auto kOk = ReadFailure::None;
constexpr auto kRedo = ReadFailure::RedoFromStart;
constexpr auto kMismatch = ReadFailure::TypeMismatch;
constexpr auto kOverflow = ReadFailure::Overflow;

// One typed line with both of its readings, which succeed or fail independently: a quoted \"Smith,
// John\" is no number but a good text, while 50,60 is neither.
struct LineCase {
    std::string typed;
    double number;  // when it reads
    ReadFailure failure;
    std::optional<std::string> text;  // nullopt: fails as a text
};

// The table of typed lines and what they read as.
const LineCase kTypedLines[] = {
    {"50", 50, kOk, "50"},
    {" 50 ", 50, kOk, "50"},
    {"5e1", 50, kOk, "5e1"},
    {"", 0, kOk, ""},
    {"abc", 0, kRedo, "abc"},
    {"50x", 0, kRedo, "50x"},
    {"$50", 0, kRedo, "$50"},
    {"50,60", 0, kRedo, std::nullopt},
    {"Smith, John", 0, kRedo, std::nullopt},
    {"\"Smith, John\"", 0, kRedo, "Smith, John"},
};

TEST(ReadingLine, ExamplesAsNumberAndAsText) {
    for (const LineCase& c : kTypedLines) {
        SCOPED_TRACE("typed: [" + c.typed + "]");
        const NumberReading number = readNumberLine(c.typed);
        EXPECT_EQ(number.failure, c.failure);
        if (c.failure == kOk) {
            EXPECT_EQ(number.value, c.number);
        }
        EXPECT_EQ(readTextLine(c.typed), c.text);
    }
}

struct NumberCase {
    std::string typed;
    double value;
    ReadFailure failure;
};

// Runs each row through readNumberLine. The trace puts the typed line in brackets, so blanks at
// its ends show in a failure message.
void expectNumbers(std::initializer_list<NumberCase> cases) {
    for (const NumberCase& c : cases) {
        SCOPED_TRACE("typed: [" + c.typed + "]");
        const NumberReading reading = readNumberLine(c.typed);
        EXPECT_EQ(reading.failure, c.failure);
        if (c.failure == kOk) {
            EXPECT_EQ(reading.value, c.value);
            // -0.0 == 0 holds, so the value check above cannot tell the two apart. The sign bit
            // does, which matters for rows such as \"-0\" and \"-\".
            EXPECT_FALSE(std::signbit(reading.value) && reading.value == 0) << "negative zero";
        }
    }
}

// Blanks are dropped wherever they stand, so \"1 2 . 5\" reads as 12.5. A lone sign or point
// counts as 0, but a second one, or a sign after the digits, refuses the line.
TEST(ReadingLine, SignsPointsAndBlanksInsideNumbers) {
    expectNumbers({
        {"-50.25", -50.25, kOk},
        {"+7", 7, kOk},
        {".5", 0.5, kOk},
        {"007", 7, kOk},
        {"0.05", 0.05, kOk},
        {"1 000", 1000, kOk},
        {"- 5", -5, kOk},
        {"1 2 . 5", 12.5, kOk},
        {"\t75\n", 75, kOk},
        {"-0", 0, kOk},
        {"-", 0, kOk},
        {".", 0, kOk},
        {"1.2.3", 0, kRedo},
        {"--5", 0, kRedo},
        {"5-", 0, kRedo},
        {"fifty", 0, kRedo},
        {"50 x", 0, kRedo},
        {"e5", 0, kRedo},
    });
}

// An exponent letter without digits after it adds nothing: \"5e+\" reads as 5. A second exponent
// refuses the line.
TEST(ReadingLine, ExponentsWithEOrDInEitherCase) {
    expectNumbers({
        {"1E3", 1000, kOk},
        {"1d3", 1000, kOk},
        {"1D+17", 1e17, kOk},
        {"1.5D-20", 1.5e-20, kOk},
        {"25e-1", 2.5, kOk},
        {"5 e 1", 50, kOk},
        {"5e", 5, kOk},
        {"5e+", 5, kOk},
        {".5D1", 5, kOk},
        {"1e1e1", 0, kRedo},
        {"1x3", 0, kRedo},
    });
}

// A bare & means octal, as &O does: &17 is 1 * 8 + 7 = 15, while &H1F is 16 + 15 = 31. A prefix
// without digits reads as 0, and a sign may stand before it.
TEST(ReadingLine, HexadecimalAndOctal) {
    expectNumbers({
        {"&H1F", 31, kOk},
        {"&hff", 255, kOk},
        {"&HFFFF", 65535, kOk},  // the digits' plain value, not a 16-bit pattern
        {"&O17", 15, kOk},
        {"&o17", 15, kOk},
        {"&17", 15, kOk},
        {"-&H10", -16, kOk},
        {"&H", 0, kOk},
        {"&", 0, kOk},
        {"&18", 0, kRedo},  // 8 is no octal digit
        {"&HG", 0, kRedo},
        {"&H1.5", 0, kRedo},
    });
}

// The mark is checked against the value, not the spelling: \"1E3%\" and \"1.0%\" pass because 1000
// and 1 are whole. With % or & a fraction is a TypeMismatch and a whole number out of range is an
// Overflow.
TEST(ReadingLine, TypeMarks) {
    expectNumbers({
        {"50#", 50, kOk},
        {"1.5#", 1.5, kOk},
        {"1D300#", 1e300, kOk},
        {"50%", 50, kOk},
        {"-32768%", -32768, kOk},
        {"32767%", 32767, kOk},
        {"1E3%", 1000, kOk},
        {"1.0%", 1, kOk},
        {"&HFF%", 255, kOk},
        {"50 %", 50, kOk},
        {"2147483647&", 2147483647, kOk},
        {"-2147483648&", -2147483648.0, kOk},
        {"1.5!", 1.5, kOk},
        {"1.1!", static_cast<double>(1.1f), kOk},  // the nearest single, not 1.1
        // A mark that does not suit the value.
        {"1.5%", 0, kMismatch},
        {"2.5&", 0, kMismatch},
        {"32768%", 0, kOverflow},
        {"-32769%", 0, kOverflow},
        {"&HFFFF%", 0, kOverflow},
        {"2147483648&", 0, kOverflow},
        {"1E39!", 0, kOverflow},
        // One mark only, and only after a number.
        {"5%%", 0, kRedo},
        {"5#!", 0, kRedo},
        {"%", 0, kRedo},
        {"5&H1", 0, kRedo},
    });
}

// The final value decides, not the digit count or the exponent alone. In the last row 300 zeros
// and a 1 after the point make 1e-301, and e305 lifts that to 1e4.
TEST(ReadingLine, BeyondADoublesRangeIsOverflow) {
    expectNumbers({
        {"1D308", 1e308, kOk},
        {"1E309", 0, kOverflow},
        {"-1D309", 0, kOverflow},
        {"1" + std::string(400, '0'), 0, kOverflow},
        {"1e99999999999999999999", 0, kOverflow},
        {"&H1" + std::string(300, '0'), 0, kOverflow},
        // Too small is no overflow: it is zero.
        {"1E-400", 0, kOk},
        {"0e99999", 0, kOk},
        {"." + std::string(400, '0') + "1", 0, kOk},
        {"." + std::string(300, '0') + "1e305", 1e4, kOk},
    });
}

// An unquoted text ends in failure at a comma. A quoted one may hold commas, and only blanks may
// follow its closing quote; without a closing quote it runs to the end of the line.
TEST(ReadingLine, TextItems) {
    const struct {
        std::string typed;
        std::optional<std::string> text;
    } cases[] = {
        {"  Dusty Rose  ", "Dusty Rose"},
        {"Rose, Dusty", std::nullopt},
        {"Rose,", std::nullopt},
        {",", std::nullopt},
        {"\t\tDUSTY", "DUSTY"},
        {"DUSTY\t", "DUSTY\t"},  // only trailing spaces go
        {"\"  padded  \"", "  padded  "},
        {"  \"quoted\"  ", "quoted"},
        {"\"no end, at all", "no end, at all"},
        {"\"\"", ""},
        {"\"A\"B", std::nullopt},
        {"\"A\",B", std::nullopt},
        {"Dusty \"D\" Rose", "Dusty \"D\" Rose"},  // a quote not at the start is an ordinary byte
        {"O'Hara", "O'Hara"},
        {"\x82l\x8a", "\x82l\x8a"},  // code-page-437 letters pass unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("typed: [" + c.typed + "]");
        EXPECT_EQ(readTextLine(c.typed), c.text);
    }
}

// RedoFromStart does not occur here: an item that starts with no number reads as 0. Overflow is
// still reported, even with other characters after the number, as in \"1E309x\".
TEST(ReadingPrefix, WhateverFollowsTheNumberIsIgnored) {
    const NumberCase cases[] = {
        {"50x", 50, kOk},
        {"abc", 0, kOk},
        {"", 0, kOk},
        {"$50", 0, kOk},
        {"1000", 1000, kOk},
        {"949.5", 949.5, kOk},
        {"1D+17", 1e17, kOk},
        {"-50.25", -50.25, kOk},
        {"\"DUSTY\"", 0, kOk},
        {"&H1F,", 31, kOk},
        {"1.5%", 1.5, kOk},  // an unsuitable mark is ignored with the rest
        {"1.1!", static_cast<double>(1.1f), kOk},
        {"32768%", 0, kOverflow},
        {"1E309", 0, kOverflow},
        {"1E309x", 0, kOverflow},
        {"\n\t 12", 12, kOk},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE("raw: [" + c.typed + "]");
        const NumberReading reading = readNumberPrefix(c.typed);
        EXPECT_EQ(reading.failure, c.failure);
        if (c.failure == kOk) {
            EXPECT_EQ(reading.value, c.value);
        }
    }
}

}  // namespace
