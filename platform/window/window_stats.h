// What the window back end has drawn so far, for the benchmarks that measure its frames.
#pragma once

#include <cstdint>

namespace window {

struct FrameStats {
    long long frames = 0;           // frames that sent pixels to the display
    long long cells = 0;            // cells drawn in them
    std::int64_t microseconds = 0;  // time spent drawing and sending them
};

FrameStats frameStats();

}  // namespace window
