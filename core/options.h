// The three settings the configuration file keeps, their ranges, and the menus' steps through
// them.
#pragma once

#include <cstdint>

struct Options {
    std::int16_t playerCount = 0;   // kFewestPlayers to kMostPlayers players taking part
    std::int16_t oddsAccuracy = 0;  // 0 to 100: percentage of moves that follow the posted odds
    std::int16_t paceExponent = 0;  // 0 to 100: exponent of every move's random factor
};

constexpr int kMaxPlayers = 5;
constexpr std::int16_t kFewestPlayers = 1;
constexpr std::int16_t kMostPlayers = kMaxPlayers;
// The odds accuracy and the pace exponent share one range and one step.
constexpr std::int16_t kLowestSetting = 0;
constexpr std::int16_t kHighestSetting = 100;
constexpr std::int16_t kSettingStep = 5;

constexpr std::int16_t kDefaultPlayerCount = 1;
constexpr std::int16_t kDefaultOddsAccuracy = 50;
constexpr std::int16_t kDefaultPaceExponent = 10;

// A step through a setting: Up raises it, Down lowers it.
enum class Step { Up, Down };

bool playerCountValid(std::int16_t count);
// Whether all three settings lie inside their ranges.
bool optionsValid(const Options& options);
// The player count one step on, wrapping from the most players to the fewest and back.
std::int16_t steppedPlayerCount(std::int16_t count, Step step);
// The odds accuracy or pace exponent one step of five on from whatever value is held, wrapping
// past either end of the range.
std::int16_t steppedSetting(std::int16_t value, Step step);
