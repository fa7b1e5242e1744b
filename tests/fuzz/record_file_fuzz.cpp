// Fuzz target: any bytes as a record file, read item by item in an order the input picks, and
// any bytes as a text that must read back exactly as written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/record_file.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

const std::string& scratchFile() {
    static const std::string path = scratchFolder() + "/F.GL!";
    return path;
}

void putBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    require(out != nullptr);
    require(std::fwrite(data, 1, size, out) == size);
    require(std::fclose(out) == 0);
}

// Every item read takes at least one byte, so the reads reach the end within size + 1 steps.
void readEverything(const std::uint8_t* data, std::size_t size) {
    putBytes(scratchFile(), data, size);
    require(openForReading(scratchFile()) == FileResult::Ok);
    const unsigned pick = size > 0 ? data[0] : 0;
    bool reachedEnd = false;
    for (std::size_t step = 0; step <= size + 1 && !reachedEnd; ++step) {
        FileResult result = FileResult::Ok;
        switch ((pick >> (step % 4 * 2)) % 3) {
        case 0: {
            std::int16_t value = 0;
            result = readInteger(value);
            break;
        }
        case 1: {
            double value = 0;
            result = readDouble(value);
            break;
        }
        default: {
            std::string value;
            result = readText(value);
            require(value.size() <= size);
            break;
        }
        }
        require(result == FileResult::Ok || result == FileResult::PastEnd ||
                result == FileResult::Overflow || result == FileResult::ItemTooLong);
        reachedEnd = result == FileResult::PastEnd || result == FileResult::ItemTooLong;
    }
    require(reachedEnd);
    require(closeFile() == FileResult::Ok);
}

void roundTrip(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    require(openForWriting(scratchFile()) == FileResult::Ok);
    require(writeRecord({text, 949.5}) == FileResult::Ok);
    require(writeRecord({std::int16_t{-7}}) == FileResult::Ok);
    require(closeFile() == FileResult::Ok);
    require(openForReading(scratchFile()) == FileResult::Ok);
    std::string back;
    double money = 0;
    std::int16_t count = 0;
    require(readText(back) == FileResult::Ok && back == text);
    require(readDouble(money) == FileResult::Ok && money == 949.5);
    require(readInteger(count) == FileResult::Ok && count == -7);
    require(readText(back) == FileResult::PastEnd);
    require(closeFile() == FileResult::Ok);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readEverything(data, size);
    if (size <= kLongestItem) roundTrip(data, size);
    ::unlink(scratchFile().c_str());
    return 0;
}
