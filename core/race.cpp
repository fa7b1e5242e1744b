// The rules of a race: the posted odds, each horse's random move, the finish and the break-off.
#include "core/race.h"

#include <array>
#include <cmath>

#include "console/clock.h"
#include "console/number_text.h"
#include "core/payout.h"

namespace {

constexpr double kStepScale = 10;  // every step is r1 x 10 x factor / divisor

}  // namespace

// The rolls are single precision, but the products below are taken in double precision, where
// they are exact (a roll is a multiple of 2^-24 below 1). In single precision they would round:
// 4u + 8 for the largest roll would become 12, and 100u just above a whole accuracy could round
// down onto it. Exact products keep the rules as the game states them: odds 8 to 11 with
// probability 1/4 each, and the posted odds used exactly when 100u is not above the accuracy.
namespace race_detail {

bool followsPostedOdds(int oddsAccuracy, float u) {
    return !(oddsAccuracy < 100.0 * static_cast<double>(u));
}

double oddsFromRoll(float u) { return std::floor(4.0 * static_cast<double>(u) + 8.0); }

double moveStep(float r1, float r2, int paceExponent, double divisor) {
    // std::pow gives 1 for any base raised to 0, 0^0 included: pace 0 makes the factor 1.
    const double factor = std::pow(static_cast<double>(r2), paceExponent);
    return static_cast<double>(r1) * kStepScale * factor / divisor;
}

std::int16_t columnAfterStep(std::int16_t column, double step) {
    return static_cast<std::int16_t>(roundHalfEven(column + step));
}

}  // namespace race_detail

void reseedFromTime(GameState& state) { reseedRandom(state.random, timeOfDay()); }

void rollOdds(GameState& state) {
    for (Horse& horse : state.horses)
        horse.odds = race_detail::oddsFromRoll(nextRandom(state.random));
}

void startRace(GameState& state) {
    for (Horse& horse : state.horses) horse.column = kStartColumn;
    reseedFromTime(state);
}

bool hasFinished(const GameState& state, int horse) {
    return state.horses[horse].column >= kFinishColumn;
}

void moveHorse(GameState& state, int horse) {
    Horse& moving = state.horses[horse];
    const float u = nextRandom(state.random);
    double divisor = moving.odds;
    if (!race_detail::followsPostedOdds(state.options.oddsAccuracy, u)) {
        divisor = race_detail::oddsFromRoll(nextRandom(state.random));
    }
    const float r1 = nextRandom(state.random);
    const float r2 = nextRandom(state.random);
    const double step = race_detail::moveStep(r1, r2, state.options.paceExponent, divisor);
    moving.column = race_detail::columnAfterStep(moving.column, step);
}

void finishRace(GameState& state, int horse) {
    state.winnerIndex = static_cast<std::int16_t>(horse);
}

void breakOffRace(GameState& state) {
    state.winnerIndex = 0;
    clearWagers(state);
}

int racePass(GameState& state, HorseShown show) {
    for (int i = 0; i < kHorseCount; ++i) {
        if (show != nullptr) show(state, i);
        if (hasFinished(state, i)) {
            finishRace(state, i);
            return i;
        }
    }
    for (int i = 0; i < kHorseCount; ++i) moveHorse(state, i);
    return -1;
}

int quietPassesAhead(const GameState& state, int most) {
    GameState ahead = state;
    for (int quiet = 1; quiet <= most; ++quiet) {
        // Pass `quiet` from now draws where the last moves left the horses: nothing new.
        std::array<std::int16_t, kHorseCount> before{};
        for (int i = 0; i < kHorseCount; ++i)
            before[static_cast<std::size_t>(i)] = ahead.horses[i].column;
        if (racePass(ahead) >= 0) return quiet - 1;
        for (int i = 0; i < kHorseCount; ++i) {
            if (ahead.horses[i].column != before[static_cast<std::size_t>(i)]) return quiet;
        }
    }
    return most;
}

int passesToFinish(GameState state) {
    startRace(state);
    for (int pass = 1;; ++pass) {
        if (racePass(state) >= 0) return pass;
    }
}
