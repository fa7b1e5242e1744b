// Fuzz target: any typed line through the reading rules, with what must hold for every line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/reading.h"

namespace {
void require(bool holds) {
    if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);

    const NumberReading whole = readNumberLine(line);
    const NumberReading prefix = readNumberPrefix(line);
    require(prefix.failure == ReadFailure::None || prefix.failure == ReadFailure::Overflow);
    if (whole.failure == ReadFailure::None) {
        require(std::isfinite(whole.value));
        // A line that reads whole reads the same as its own prefix.
        require(prefix.failure == ReadFailure::None && prefix.value == whole.value);
    }
    if (prefix.failure == ReadFailure::None) require(std::isfinite(prefix.value));
    if (whole.failure == ReadFailure::Overflow) require(prefix.failure == ReadFailure::Overflow);

    const auto text = readTextLine(line);
    if (text) require(text->size() <= line.size());
    return 0;
}
