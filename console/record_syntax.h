// The record syntax of the game's files, over bytes in memory: lines of comma-separated items
// (integers, doubles, quoted texts) ended by CR LF, written exactly and read back item by item
// by a tolerant reader. Nothing here touches a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/file_result.h"

using RecordItem = std::variant<std::int16_t, double, std::string>;

// The longest item a record may hold, as many bytes as the longest text there can be. A
// longer item (or run of blanks around one) is not read to its end: it and every later read
// give ItemTooLong.
constexpr std::size_t kLongestItem = 32767;

// One record's bytes: the items separated by commas, texts quoted, then CR LF.
std::string recordBytes(const std::vector<RecordItem>& items);

// Hands a reader the next bytes of a file: an empty chunk at the end, false on a read error.
using MoreBytes = std::function<bool(std::string_view& chunk)>;

// Reads items from the start of some bytes on: all of them in memory, or a file's, a chunk at
// a time, so a reader never holds more than the item it is reading.
class RecordReader {
public:
    explicit RecordReader(std::string_view bytes);
    explicit RecordReader(MoreBytes more);

    // Ok, PastEnd when no item is left, Overflow (integers outside 16 bits, numbers past a
    // double), ItemTooLong, or PathFileAccessError when the bytes could not be read.
    FileResult readInteger(std::int16_t& value);
    FileResult readDouble(double& value);
    FileResult readText(std::string& value);

private:
    int peek();
    int get();
    int peekOutside();
    bool skipBlanks();
    void consumeSeparator();
    bool keep(std::string& raw, int byte);
    bool collectItem(bool isNumber, std::string& raw, bool& quotedText);
    FileResult nextItem(bool isNumber, std::string& raw, bool& quotedText);
    FileResult readNumberItem(double& value);

    std::string_view chunk_;
    std::size_t position_ = 0;
    MoreBytes more_;
    bool atEnd_ = false;  // the end of the bytes, or a read error, was met
    bool readError_ = false;
    bool tooLong_ = false;  // an item ran past kLongestItem: nothing more is read
};
