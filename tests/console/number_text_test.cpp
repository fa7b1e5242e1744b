// The text forms of numbers and the half-to-even rounding.
#include "console/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct DoubleCase {
    double value;
    const char* text;  // numberText: sign position and digits
};

TEST(NumberText, PlainAndExponentForms) {
    const DoubleCase cases[] = {
        {1000, " 1000"},
        {-50.25, "-50.25"},
        {0.5, " .5"},
        {0.05, " .05"},
        {0.25, " .25"},
        {1.5, " 1.5"},
        {1234.75, " 1234.75"},
        {900, " 900"},
        {-12, "-12"},
        {0, " 0"},
        {-0.0, " 0"},
        {1e15, " 1000000000000000"},
        {1e16, " 1D+16"},
        {1.5e16, " 1.5D+16"},
        {1e17, " 1D+17"},
        {2e17, " 2D+17"},
        {1.5e-20, " 1.5D-20"},
        {-3e-20, "-3D-20"},
        {1e300, " 1D+300"},
        {-2.5e-300, "-2.5D-300"},
        // Sixteen digits after the point still fit plain notation, seventeen do not.
        {0.1234567890123456, " .1234567890123456"},
        {1e-17, " 1D-17"},
        {1234567890123456.0, " 1234567890123456"},
    };
    for (const DoubleCase& c : cases) {
        EXPECT_EQ(numberText(c.value), c.text) << c.value;
    }
}

TEST(NumberText, SixteenDigitsKeptByTheSeventeenth) {
    const DoubleCase cases[] = {
        // 0.1 is 0.1000000000000000055...: the 17th digit is 0.
        {0.1, " .1"},
        // 0.3 is 0.2999999999999999888...: the 17th digit 8 carries through every 9.
        {0.3, " .3"},
        {1.0 / 3, " .3333333333333333"},
        // 0.6666666666666666296...: the 17th digit 2 leaves the 16th alone.
        {2.0 / 3, " .6666666666666666"},
        {12345678.12345678, " 12345678.12345678"},
        // 1.0000000000000694999...: only the 17th digit (4) decides, not the 9s after it.
        {1.0000000000000695, " 1.000000000000069"},
        // 1e23 is 9.9999999999999999161e22: the 17th digit is 1, so the nines stay.
        {1e23, " 9.999999999999999D+22"},
        // 1e24 is 9.99999999999999983e23: the carry runs past the first digit.
        {1e24, " 1D+24"},
        // 1e-16 is 9.9999999999999997909e-17: after the carry it fits plain notation.
        {1e-16, " .0000000000000001"},
        // 10000000000000006 has 17 digits; its 17th (6) raises the 16th.
        {10000000000000006.0, " 1.000000000000001D+16"},
    };
    for (const DoubleCase& c : cases) {
        EXPECT_EQ(numberText(c.value), c.text) << c.value;
    }
}

TEST(NumberText, DigitsAndScreenFormAroundTheSameText) {
    EXPECT_EQ(numberDigits(1000), "1000");
    EXPECT_EQ(numberDigits(-50.25), "-50.25");
    EXPECT_EQ(numberDigits(0.5), ".5");
    EXPECT_EQ(numberDigits(1e17), "1D+17");
    EXPECT_EQ(numberDigits(-0.0), "0");
    EXPECT_EQ(numberScreenForm(1000), " 1000 ");
    EXPECT_EQ(numberScreenForm(-50.25), "-50.25 ");
    EXPECT_EQ(numberScreenForm(1e16), " 1D+16 ");
}

TEST(NumberText, IntegerScreenForm) {
    const struct {
        int value;
        const char* form;
    } cases[] = {
        {5, " 5 "}, {100, " 100 "},     {-12, "-12 "},
        {0, " 0 "}, {32767, " 32767 "}, {-32768, "-32768 "},
    };
    for (const auto& c : cases) EXPECT_EQ(integerScreenForm(c.value), c.form) << c.value;
}

// A figure wider than its field keeps as many significant digits as the field has room for,
// rounded, in exponent form; one that fits is left as it is.
TEST(NumberText, ScreenFormWithinAField) {
    const struct {
        double value;
        int width;
        const char* form;
    } cases[] = {
        {1000, 21, " 1000 "},
        {1.797693134862315e308, 24, " 1.797693134862315D+308 "},
        {1.797693134862315e308, 21, " 1.797693134862D+308 "},
        {1.797693134862315e308, 17, " 1.79769313D+308 "},
        {-1.797693134862315e308, 17, "-1.79769313D+308 "},
        {1234567890123456, 18, " 1234567890123456 "},
        {1234567890123456, 17, " 1.23456789D+15 "},
        {9999999999999999e10, 12, " 1D+26 "},  // the rounding carries into the exponent
        {1e300, 4, " 1D+300 "},                // no narrower form: the shortest is given
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberScreenFormWithin(c.value, c.width), c.form) << c.value << " in " << c.width;
}

TEST(RoundHalfEven, ExactHalvesGoToTheEvenNeighbour) {
    const struct {
        double value;
        double rounded;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4, 2},
        {2.6, 3},
        {-2.6, -3},
        {0.49999999999999994, 0},
        {7, 7},
        {-7, -7},
        {1e300, 1e300},
        {4503599627370495.5, 4503599627370496},
    };
    for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
    // A small negative amount rounds to a zero that shows no minus sign.
    EXPECT_EQ(numberText(roundHalfEven(-0.4)), " 0");
}

}  // namespace
