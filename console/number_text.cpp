// The text forms of numbers: at most 16 significant digits, plain or "D" exponent notation.
#include "console/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kKeptDigits = 16;

// A double's decimal expansion is exact within 767 significant digits, so asking for more
// leaves every digit we look at untouched by the library's own rounding.
constexpr int kExactDigits = 780;

struct Digits {
    std::string digits;  // d1 ... dn, d1 not 0, no trailing zeros
    int exponent = 0;    // value = 0.d1...dn x 10^exponent
};

// The significant digits of a finite, non-zero magnitude, cut to 16 (or fewer). Only the digit
// after the last kept decides whether that one goes up: the digits after it never take part.
Digits keptDigits(double magnitude, int count = kKeptDigits) {
    char buffer[kExactDigits + 16];
    std::snprintf(buffer, sizeof buffer, "%.*e", kExactDigits, magnitude);
    const std::string expansion = buffer;  // "d.ddd...e+XX"
    const std::size_t mark = expansion.find('e');

    std::string all;
    for (std::size_t i = 0; i < mark; ++i) {
        if (expansion[i] != '.') all += expansion[i];
    }
    Digits result;
    result.exponent = std::stoi(expansion.substr(mark + 1)) + 1;

    std::string kept = all.substr(0, count);
    if (all.size() > static_cast<std::size_t>(count) && all[count] >= '5') {
        int position = count - 1;
        while (position >= 0 && kept[position] == '9') {
            kept[position] = '0';
            --position;
        }
        if (position >= 0) {
            ++kept[position];
        } else {
            // 9999999999999999 carried all the way: one more digit in front.
            kept.insert(kept.begin(), '1');
            kept.pop_back();
            ++result.exponent;
        }
    }
    while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
    result.digits = kept;
    return result;
}

std::string plainForm(const Digits& d) {
    const int n = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    if (e >= n) return d.digits + std::string(e - n, '0');
    if (e > 0) return d.digits.substr(0, e) + "." + d.digits.substr(e);
    return "." + std::string(-e, '0') + d.digits;
}

std::string exponentForm(const Digits& d) {
    std::string text(1, d.digits[0]);
    if (d.digits.size() > 1) text += "." + d.digits.substr(1);
    const int shown = d.exponent - 1;
    std::string exponent = std::to_string(std::abs(shown));
    if (exponent.size() < 2) exponent.insert(exponent.begin(), '0');
    return text + "D" + (shown < 0 ? "-" : "+") + exponent;
}

// The digits of a magnitude, without any sign.
std::string magnitudeDigits(double magnitude) {
    if (magnitude == 0) return "0";
    if (std::isnan(magnitude)) return "NaN";
    if (std::isinf(magnitude)) return "Inf";
    const Digits d = keptDigits(magnitude);
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent <= kKeptDigits && n - d.exponent <= kKeptDigits) return plainForm(d);
    return exponentForm(d);
}

// Negative zero is zero: it shows no minus sign.
bool showsMinus(double value) { return value < 0; }

}  // namespace

std::string numberDigits(double value) {
    return (showsMinus(value) ? "-" : "") + magnitudeDigits(std::fabs(value));
}

std::string numberText(double value) {
    return (showsMinus(value) ? "-" : " ") + magnitudeDigits(std::fabs(value));
}

std::string numberScreenForm(double value) { return numberText(value) + " "; }

std::string numberScreenFormWithin(double value, int width) {
    std::string form = numberScreenForm(value);
    if (static_cast<int>(form.size()) <= width || !std::isfinite(value) || value == 0) return form;
    const std::string sign = showsMinus(value) ? "-" : " ";
    for (int kept = kKeptDigits - 1; kept >= 1; --kept) {
        form = sign + exponentForm(keptDigits(std::fabs(value), kept)) + " ";
        if (static_cast<int>(form.size()) <= width) break;
    }
    return form;
}

std::string integerScreenForm(int value) {
    return (value < 0 ? "-" : " ") + std::to_string(std::abs(static_cast<long>(value))) + " ";
}

double roundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    const double below = std::floor(value);
    const double fraction = value - below;  // exact: below is within 1 of value
    if (fraction < 0.5) return below;
    if (fraction > 0.5) return below + 1;
    return std::fmod(below, 2) == 0 ? below : below + 1;
}
