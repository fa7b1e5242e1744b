// The reading rules for one typed item: a number (signs, exponents with E or D, &H, &O, type
// marks) or a text (quotes, commas, trimmed blanks). Shared by line input and record files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class ReadFailure { None, RedoFromStart, TypeMismatch, Overflow };

struct NumberReading {
    double value = 0;
    ReadFailure failure = ReadFailure::None;
};

// A whole typed line as one number item; anything after the number fails the line.
NumberReading readNumberLine(std::string_view line);
// A whole typed line as one text item; empty when something follows the item (a comma, say).
std::optional<std::string> readTextLine(std::string_view line);
// The number at the start of a record item's raw text; whatever follows it is ignored, and
// text that is not a number reads as 0. The only failure is Overflow.
NumberReading readNumberPrefix(std::string_view raw);
