// What the terminal back end has sent so far, for the benchmarks that measure its frames.
#pragma once

namespace terminal {

struct OutputStats {
    long long bytes = 0;   // bytes written to the terminal
    long long writes = 0;  // write calls that carried them
};

OutputStats outputStats();

}  // namespace terminal
