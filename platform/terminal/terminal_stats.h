// What the terminal back end has sent so far, for the benchmarks that measure its frames.
#pragma once

#include <cstdint>

namespace terminal {

struct OutputStats {
    long long bytes = 0;   // bytes written to the terminal
    long long writes = 0;  // frames (and beeps) that carried them
    // Steady clock (microseconds) when the game first waited for input with no bound (at the
    // finish of a race the benchmark starts with, say); -1 before.
    std::int64_t firstUnboundedWait = -1;
};

OutputStats outputStats();

}  // namespace terminal
