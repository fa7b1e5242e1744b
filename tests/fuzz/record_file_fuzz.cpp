// Fuzz target: any bytes as a record file, read item by item in an order the input picks, and
// any bytes as a text that must read back exactly as written. The record syntax works on bytes
// in memory: nothing here touches the disk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/record_syntax.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

// Every item read takes at least one byte, so the reads reach the end within size + 1 steps.
void readEverything(const std::uint8_t* data, std::size_t size) {
    RecordReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
    const unsigned pick = size > 0 ? data[0] : 0;
    bool reachedEnd = false;
    for (std::size_t step = 0; step <= size + 1 && !reachedEnd; ++step) {
        FileResult result = FileResult::Ok;
        switch ((pick >> (step % 4 * 2)) % 3) {
        case 0: {
            std::int16_t value = 0;
            result = reader.readInteger(value);
            break;
        }
        case 1: {
            double value = 0;
            result = reader.readDouble(value);
            break;
        }
        default: {
            std::string value;
            result = reader.readText(value);
            require(value.size() <= size);
            break;
        }
        }
        require(result == FileResult::Ok || result == FileResult::PastEnd ||
                result == FileResult::Overflow || result == FileResult::ItemTooLong);
        reachedEnd = result == FileResult::PastEnd || result == FileResult::ItemTooLong;
    }
    require(reachedEnd);
}

void roundTrip(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string bytes = recordBytes({text, 949.5}) + recordBytes({std::int16_t{-7}});
    RecordReader reader(bytes);
    std::string back;
    double money = 0;
    std::int16_t count = 0;
    require(reader.readText(back) == FileResult::Ok && back == text);
    require(reader.readDouble(money) == FileResult::Ok && money == 949.5);
    require(reader.readInteger(count) == FileResult::Ok && count == -7);
    require(reader.readText(back) == FileResult::PastEnd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readEverything(data, size);
    if (size <= kLongestItem) roundTrip(data, size);
    return 0;
}
