// The rules of a race: the posted odds, each horse's random move, the finish and the break-off.
#pragma once

#include <cstdint>

#include "core/game_state.h"

void reseedFromTime(GameState& state);  // from the platform's time of day
void rollOdds(GameState& state);        // every horse's posted odds for the next race, rolled anew
void startRace(GameState& state);
bool hasFinished(const GameState& state, int horse);
void moveHorse(GameState& state, int horse);
void finishRace(GameState& state, int horse);
void breakOffRace(GameState& state);

// What the race screen does with a horse just before its finish test: draws it.
using HorseShown = void (*)(const GameState& state, int horse);

// One pass of the race: horse by horse, `show` (when given) then the finish test; the first
// horse found at the finish wins, and the horses after it are neither shown nor tested. Without
// a finish every horse moves once. Returns the winner's index, or -1 when the race goes on.
int racePass(GameState& state, HorseShown show = nullptr);

// After a pass whose moves left every horse where it was: how many of the passes that follow
// show nothing new (they draw every horse where it already stands and find no finish), at most
// `most`. Run on a copy of the state: the race itself is untouched.
int quietPassesAhead(const GameState& state, int most);

// How many passes a race from this state takes: the race run on a copy, started as startRace
// starts it (the start line, a seed from the time of day), to the pass that finds the winner.
int passesToFinish(GameState state);

// The arithmetic of one move with its random rolls given, so the rule can be checked with
// chosen rolls; moveHorse feeds it from the generator in the order u, [u'], r1, r2.
namespace race_detail {
// Whether a move with first roll u keeps to the posted odds (otherwise it rolls a divisor).
bool followsPostedOdds(int oddsAccuracy, float u);
// Posted odds and random divisors alike: floor(4u + 8), so 8 to 11.
double oddsFromRoll(float u);
// r1 x 10 x r2^paceExponent / divisor; below 1.25, so a move advances 0 or 1 column.
double moveStep(float r1, float r2, int paceExponent, double divisor);
// The column after a step: the sum rounded to the nearest whole number, a .5 to the even one.
std::int16_t columnAfterStep(std::int16_t column, double step);
}  // namespace race_detail
