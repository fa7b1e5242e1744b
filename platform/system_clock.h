// The system's clocks as the game reads them, for the back ends that run on the host.
#pragma once

#include <cstdint>

namespace platform {

// CLOCK_MONOTONIC in microseconds.
std::int64_t monotonicMicroseconds();
// The local time of day in seconds since midnight, with hundredths.
double localTimeOfDay();

}  // namespace platform
