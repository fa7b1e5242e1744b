// The platform's clocks and its beep.
#include "console/clock.h"

#include "platform/platform.h"

double timeOfDay() { return platform::timeOfDay(); }
std::int64_t steadyMicroseconds() { return platform::steadyMicroseconds(); }
void beep() { platform::beep(); }
