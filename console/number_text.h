// The text forms of numbers: on the screen (sign position, digits, trailing blank) and in
// record files (digits only), and the rounding every double-to-integer conversion uses.
#pragma once

#include <cstdint>
#include <string>

// A double's digits as the screen shows them, with "-" first when negative and no blanks:
// "1000", "1234.75", ".5", "-50.25", "1D+17", "1.5D-20". At most 16 significant digits.
std::string numberDigits(double value);
// The sign position and the digits, without the trailing blank: " 1000", "-50.25".
std::string numberText(double value);
// The whole screen form, trailing blank included: " 1000 ", "-50.25 ".
std::string numberScreenForm(double value);
// The screen form in a field of `width` columns: as numberScreenForm when it fits, else in
// exponent notation with as many significant digits as fit ("1.797693134862D+308 ").
std::string numberScreenFormWithin(double value, int width);
std::string integerScreenForm(int value);  // " 5 ", "-12 "

// Round to the nearest whole number, an exact .5 going to the even one.
double roundHalfEven(double value);
