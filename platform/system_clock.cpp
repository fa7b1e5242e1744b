/*
 * Reads the steady clock for measuring intervals and the wall clock for the local time of day.
 */
#include "platform/system_clock.h"

#include <ctime>

namespace platform {

std::int64_t monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

double localTimeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    // Cut off, not rounded: 999 milliseconds give 99 hundredths, never a full second.
    const int hundredths = static_cast<int>(now.tv_nsec / 10000000);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + hundredths / 100.0;
}

}  // namespace platform
