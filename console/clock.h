// The platform's clocks and its beep, for the game's rules and screens: the time of day that
// seeds a race, the steady clock that paces it, the beep of a refused key.
#pragma once

#include <cstdint>

// Seconds since midnight with hundredths.
double timeOfDay();
// A steady clock in microseconds: only differences between two readings mean anything.
std::int64_t steadyMicroseconds();
// A beep (a refused key in line input).
void beep();
