// The settings' ranges and steps.
#include "core/options.h"

namespace {

// Checks the settings against their ranges, both ends included, and computes the next value when a
// menu steps one. Nothing is stored here: callers pass a value in and keep the result themselves.
bool inRange(std::int16_t value, std::int16_t lowest, std::int16_t highest) {
    return value >= lowest && value <= highest;
}

}  // namespace

bool playerCountValid(std::int16_t count) { return inRange(count, kFewestPlayers, kMostPlayers); }

bool optionsValid(const Options& options) {
    return playerCountValid(options.playerCount) &&
           inRange(options.oddsAccuracy, kLowestSetting, kHighestSetting) &&
           inRange(options.paceExponent, kLowestSetting, kHighestSetting);
}

std::int16_t steppedPlayerCount(std::int16_t count, Step step) {
    if (step == Step::Up) {
        // Using >= also brings a count above the maximum back to the fewest.
        return count >= kMostPlayers ? kFewestPlayers : static_cast<std::int16_t>(count + 1);
    }
    return count <= kFewestPlayers ? kMostPlayers : static_cast<std::int16_t>(count - 1);
}

std::int16_t steppedSetting(std::int16_t value, Step step) {
    if (step == Step::Up) {
        // Added as int and tested before narrowing: 95 gives 100, but 98 makes 103 and wraps to 0.
        const int raised = value + kSettingStep;
        return raised > kHighestSetting ? kLowestSetting : static_cast<std::int16_t>(raised);
    }
    // Likewise 5 gives 0, while 3 makes -2 and wraps to 100.
    const int lowered = value - kSettingStep;
    return lowered < kLowestSetting ? kHighestSetting : static_cast<std::int16_t>(lowered);
}
