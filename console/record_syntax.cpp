// The record syntax: items written exactly, and read back by a tolerant reader that takes
// its bytes from memory or from a file a chunk at a time.
#include "console/record_syntax.h"

#include <utility>

#include "console/number_text.h"
#include "console/reading.h"

namespace {

constexpr int kEndOfFile = -1;
constexpr int kCtrlZ = 26;

std::string quoted(std::string_view text) {
    // A quote inside the text is written twice; the reader takes two quotes inside a quoted
    // text as one. Texts without quotes are written exactly as before: quote, bytes, quote.
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

std::string itemBytes(const RecordItem& item) {
    if (const auto* integer = std::get_if<std::int16_t>(&item)) return std::to_string(*integer);
    if (const auto* number = std::get_if<double>(&item)) return numberDigits(*number);
    return quoted(std::get<std::string>(item));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

std::string recordBytes(const std::vector<RecordItem>& items) {
    std::string bytes;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) bytes += ',';
        bytes += itemBytes(items[i]);
    }
    bytes += "\r\n";
    return bytes;
}

RecordReader::RecordReader(std::string_view bytes) : chunk_(bytes) {}

RecordReader::RecordReader(MoreBytes more) : more_(std::move(more)) {}

// The next byte without taking it, or kEndOfFile. Byte 26 is passed through here: whether it
// ends the file depends on where it stands (see collectItem).
int RecordReader::peek() {
    if (position_ == chunk_.size() && !atEnd_) {
        chunk_ = {};
        position_ = 0;
        std::string_view next;
        if (!more_) {
            atEnd_ = true;
        } else if (!more_(next)) {
            readError_ = atEnd_ = true;
        } else if (next.empty()) {
            atEnd_ = true;
        } else {
            chunk_ = next;
        }
    }
    if (position_ == chunk_.size()) return kEndOfFile;
    return static_cast<unsigned char>(chunk_[position_]);
}

int RecordReader::get() {
    const int c = peek();
    if (c != kEndOfFile) ++position_;
    return c;
}

// As peek, but byte 26 outside a quoted text is the end of the file, and stays so.
int RecordReader::peekOutside() {
    const int c = peek();
    if (c == kCtrlZ) {
        atEnd_ = true;
        chunk_ = {};
        position_ = 0;
        return kEndOfFile;
    }
    return c;
}

// Takes a run of spaces, unless it is longer than any item may be.
bool RecordReader::skipBlanks() {
    std::size_t blanks = 0;
    while (peekOutside() == ' ') {
        get();
        if (++blanks > kLongestItem) {
            tooLong_ = true;
            return false;
        }
    }
    return true;
}

void RecordReader::consumeSeparator() {
    if (!skipBlanks()) return;
    const int next = peekOutside();
    if (next == ',') {
        get();
    } else if (next == '\r') {
        get();
        if (peekOutside() == '\n') get();
    }
}

// Keeps one more byte of the item, unless that makes it longer than any item may be.
bool RecordReader::keep(std::string& raw, int byte) {
    if (raw.size() == kLongestItem) {
        tooLong_ = true;
        return false;
    }
    raw += static_cast<char>(byte);
    return true;
}

// Takes the next item's raw text (step 2 of reading an item). Returns false when nothing is
// left at all, or the item is too long. `quotedText` tells whether it was a text between quotes.
bool RecordReader::collectItem(bool isNumber, std::string& raw, bool& quotedText) {
    raw.clear();
    quotedText = false;
    if (!skipBlanks()) return false;
    int c = peekOutside();
    if (c == kEndOfFile) return false;

    if (!isNumber && c == '"') {
        // Inside quotes every byte is kept, line ends and byte 26 included, so any name the
        // game writes reads back; two quotes stand for one. The end of the file ends the item.
        get();
        quotedText = true;
        while ((c = get()) != kEndOfFile) {
            if (c == '"') {
                if (peek() != '"') break;
                get();
            }
            if (!keep(raw, c)) return false;
        }
        consumeSeparator();
        return !tooLong_;
    }
    while ((c = peekOutside()) != kEndOfFile) {
        if (c == ',') {
            get();
            break;
        }
        if (c == '\r') {
            get();
            if (peekOutside() == '\n') get();
            break;
        }
        if (isNumber && c == ' ') {
            consumeSeparator();
            if (tooLong_) return false;
            break;
        }
        get();
        if (!isNumber && c == '\n') continue;
        if (!keep(raw, c)) return false;
    }
    return true;
}

// Step 1 to 3 of reading one item: the raw text, or why there is none.
FileResult RecordReader::nextItem(bool isNumber, std::string& raw, bool& quotedText) {
    if (tooLong_) return FileResult::ItemTooLong;
    const bool found = collectItem(isNumber, raw, quotedText);
    if (readError_) return FileResult::PathFileAccessError;
    if (tooLong_) return FileResult::ItemTooLong;
    return found ? FileResult::Ok : FileResult::PastEnd;
}

FileResult RecordReader::readNumberItem(double& value) {
    std::string raw;
    bool quotedText = false;
    const FileResult result = nextItem(true, raw, quotedText);
    if (result != FileResult::Ok) return result;
    const NumberReading reading = readNumberPrefix(raw);
    if (reading.failure == ReadFailure::Overflow) return FileResult::Overflow;
    value = reading.value;
    return FileResult::Ok;
}

FileResult RecordReader::readInteger(std::int16_t& value) {
    double number = 0;
    const FileResult result = readNumberItem(number);
    if (result != FileResult::Ok) return result;
    const double whole = roundHalfEven(number);
    if (whole < -32768 || whole > 32767) return FileResult::Overflow;
    value = static_cast<std::int16_t>(whole);
    return FileResult::Ok;
}

FileResult RecordReader::readDouble(double& value) { return readNumberItem(value); }

FileResult RecordReader::readText(std::string& value) {
    std::string raw;
    bool quotedText = false;
    const FileResult result = nextItem(false, raw, quotedText);
    if (result != FileResult::Ok) return result;
    if (quotedText) {
        value = raw;
        return FileResult::Ok;
    }
    // Without quotes: leading blanks and trailing spaces go; a quote after the leading blanks
    // still opens a quoted text that runs to the next quote.
    std::size_t start = 0;
    while (start < raw.size() && isBlank(raw[start])) ++start;
    if (start < raw.size() && raw[start] == '"') {
        const std::size_t close = raw.find('"', start + 1);
        value = raw.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
        return FileResult::Ok;
    }
    std::size_t end = raw.size();
    while (end > start && raw[end - 1] == ' ') --end;
    value = raw.substr(start, end - start);
    return FileResult::Ok;
}
