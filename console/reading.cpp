// The reading rules for one typed item: how a line or a record item becomes a number or a text.
#include "console/reading.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <system_error>
#include <version>

namespace {

// Blanks are skipped around items and ignored inside numbers: space, tab and line feed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && isBlank(text[at])) ++at;
    return at;
}

// Exponents beyond this change nothing (every double is within 10^±330), so larger ones are
// clamped rather than allowed to overflow the counter.
constexpr long long kExponentCap = 1'000'000'000LL;

// The double nearest to a plain decimal text ("0.<digits>e<exponent>"); false when it lies
// beyond a double's range either way (too large, or too small to be anything but 0).
bool toDouble(const std::string& normal, double& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    return result.ec != std::errc::result_out_of_range;
#else
    // Libraries without from_chars for doubles (the WebAssembly build's): strtod reads the
    // same text the same way in the "C" locale the game runs in, and reports ERANGE for a
    // subnormal result too, which is a value all the same.
    errno = 0;
    value = std::strtod(normal.c_str(), nullptr);
    return errno != ERANGE || (value != 0 && !std::isinf(value));
#endif
}

struct ScannedNumber {
    double value = 0;
    ReadFailure failure = ReadFailure::None;
    std::size_t end = 0;     // just past the last byte that belongs to the number
    bool hasDigits = false;  // a digit was read (a mark may follow only then)
};

// Decimal digits with one point and an optional exponent, blanks ignored between the parts.
// Returns the value; Overflow when it is beyond a double's range (a value too small for a
// double is simply 0).
ScannedNumber scanDecimal(std::string_view text, std::size_t at) {
    ScannedNumber out;
    std::string mantissa;      // significant digits, leading zeros dropped
    long long pointShift = 0;  // value = 0.mantissa... adjusted: digits before the point count up
    bool sawPoint = false;
    bool sawDigit = false;
    std::size_t end = at;
    std::size_t i = at;
    while (true) {
        i = skipBlanks(text, i);
        if (i >= text.size()) break;
        const char c = text[i];
        if (isDigit(c)) {
            sawDigit = true;
            if (mantissa.empty() && c == '0') {
                if (sawPoint) --pointShift;  // a zero right after the point moves the scale
            } else {
                mantissa += c;
                if (!sawPoint) ++pointShift;
            }
        } else if (c == '.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
        end = ++i;
    }
    long long exponent = 0;
    if (sawDigit && i < text.size() &&
        (std::toupper(static_cast<unsigned char>(text[i])) == 'E' ||
         std::toupper(static_cast<unsigned char>(text[i])) == 'D')) {
        end = ++i;
        i = skipBlanks(text, i);
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            end = ++i;
        }
        while (true) {
            i = skipBlanks(text, i);
            if (i >= text.size() || !isDigit(text[i])) break;
            if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
            end = ++i;
        }
        if (negative) exponent = -exponent;
    }
    out.end = end;
    out.hasDigits = sawDigit;
    if (mantissa.empty()) return out;  // no digit, or only zeros: the value is 0

    // The value is 0.mantissa x 10^(pointShift + exponent).
    const long long scale = pointShift + exponent;
    std::string normal = "0." + mantissa + "e" + std::to_string(scale);
    double value = 0;
    if (!toDouble(normal, value)) {
        if (scale > 0) out.failure = ReadFailure::Overflow;
        value = 0;
    }
    out.value = value;
    return out;
}

int digitValue(char c) {
    if (isDigit(c)) return c - '0';
    const int upper = std::toupper(static_cast<unsigned char>(c));
    if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
    return 99;
}

// Hexadecimal (&H) or octal (&O, or a bare &) digits after the prefix, blanks ignored between
// them. The value is the plain non-negative value of the digits (&HFFFF is 65535), which is
// what a player means by them; a value beyond a double's range is Overflow.
ScannedNumber scanRadix(std::string_view text, std::size_t at, int radix) {
    ScannedNumber out;
    out.end = at;
    double value = 0;
    std::size_t i = at;
    while (true) {
        i = skipBlanks(text, i);
        if (i >= text.size() || digitValue(text[i]) >= radix) break;
        value = value * radix + digitValue(text[i]);
        out.end = ++i;
    }
    if (std::isinf(value)) out.failure = ReadFailure::Overflow;
    out.value = value;
    return out;
}

// Applies a type mark to a value read without failure. The marks mean what they mean for a
// constant in the game's own language:
//   "#" double: every value suits.
//   "!" single precision: the value becomes the nearest single (1.1! is 1.100000023841858);
//       beyond a single's range is Overflow.
//   "%" 16-bit integer and "&" 32-bit long: a whole value is required, a fraction is a Type
//       mismatch; a whole value outside -32768..32767 (or -2^31..2^31-1) is Overflow.
ReadFailure applyMark(char mark, double& value) {
    switch (mark) {
    case '#': return ReadFailure::None;
    case '!':
        if (std::fabs(value) > FLT_MAX) return ReadFailure::Overflow;
        value = static_cast<double>(static_cast<float>(value));
        return ReadFailure::None;
    case '%':
    case '&': {
        if (value != std::floor(value)) return ReadFailure::TypeMismatch;
        const double low = mark == '%' ? -32768.0 : -2147483648.0;
        const double high = mark == '%' ? 32767.0 : 2147483647.0;
        if (value < low || value > high) return ReadFailure::Overflow;
        return ReadFailure::None;
    }
    default: return ReadFailure::None;
    }
}

bool isMark(char c) { return c == '#' || c == '!' || c == '%' || c == '&'; }

// One number item from `at`: blanks, a sign, then decimal digits or &H / &O / & digits, then an
// optional type mark. Stops at the first byte that does not fit.
ScannedNumber scanNumber(std::string_view text, std::size_t at) {
    std::size_t i = skipBlanks(text, at);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        i = skipBlanks(text, i + 1);
    }
    ScannedNumber number;
    if (i < text.size() && text[i] == '&') {
        int radix = 8;
        std::size_t digitsAt = i + 1;
        if (digitsAt < text.size()) {
            const int letter = std::toupper(static_cast<unsigned char>(text[digitsAt]));
            if (letter == 'H') radix = 16;
            if (letter == 'H' || letter == 'O') ++digitsAt;
        }
        number = scanRadix(text, digitsAt, radix);
        number.hasDigits = true;  // the prefix alone reads as 0 and may carry a mark
    } else {
        number = scanDecimal(text, i);
    }
    if (negative) number.value = -number.value;
    if (number.value == 0) number.value = 0;  // no negative zero: "-0" reads as 0
    if (number.failure != ReadFailure::None || !number.hasDigits) return number;

    const std::size_t markAt = skipBlanks(text, number.end);
    if (markAt < text.size() && isMark(text[markAt])) {
        double marked = number.value;
        const ReadFailure failure = applyMark(text[markAt], marked);
        // On a Type mismatch the value stays unmarked, for readers that ignore the mark.
        if (failure != ReadFailure::TypeMismatch) number.value = marked;
        number.failure = failure;
        number.end = markAt + 1;
    }
    return number;
}

}  // namespace

NumberReading readNumberLine(std::string_view line) {
    const ScannedNumber number = scanNumber(line, 0);
    if (number.failure != ReadFailure::None) return {0, number.failure};
    if (skipBlanks(line, number.end) != line.size()) return {0, ReadFailure::RedoFromStart};
    return {number.value, ReadFailure::None};
}

std::optional<std::string> readTextLine(std::string_view line) {
    std::size_t i = skipBlanks(line, 0);
    if (i < line.size() && line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        if (close == std::string_view::npos) return std::string{line.substr(i + 1)};
        if (skipBlanks(line, close + 1) != line.size()) return std::nullopt;
        return std::string{line.substr(i + 1, close - i - 1)};
    }
    const std::size_t comma = line.find(',', i);
    if (comma != std::string_view::npos) return std::nullopt;
    std::string_view item = line.substr(i);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    return std::string{item};
}

// In a record item a mark that does not suit the value is one more thing that follows the
// number, and is ignored with it: "1.5%" reads as 1.5. Overflow still fails.
NumberReading readNumberPrefix(std::string_view raw) {
    const ScannedNumber number = scanNumber(raw, 0);
    if (number.failure == ReadFailure::Overflow) return {0, ReadFailure::Overflow};
    return {number.value, ReadFailure::None};
}
