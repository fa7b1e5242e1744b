// The race as a caller sees it: where the horses stand, who leads, and when to call it.
#pragma once

#include <array>

#include "core/game_state.h"

// The horses' indices in the order they stand, the leader first.
using Places = std::array<int, kHorseCount>;

// Before the start: lane order.
Places lanePlaces();

// The order after a move: further along first. Horses level with each other keep the order
// they had before, so the lead passes only to a horse that gets ahead, never by a tie.
Places placesAfter(const HorseTable& horses, const Places& before);

// Whether the first of `places` is ahead of every other horse (not level with the second).
bool hasClearLead(const HorseTable& horses, const Places& places);

// What the caller says after a pass: nothing, the new leader at a change of the lead, or the
// first three when the race has gone a while without a call.
enum class RaceCall { None, NewLeader, Standing };

// The caller's timing in race passes: the first three at least every few seconds, and no call
// sooner than a second after the one before (a lead that changes back and forth is called when
// it has held that long).
constexpr int kStandingCallPasses = 4 * kRacePassesPerSecond;
constexpr int kQuietPassesAfterCall = kRacePassesPerSecond;

struct RaceCaller {
    Places places = lanePlaces();
    int calledLeader = -1;    // the leader the last call named; -1 before the first
    int passesSinceCall = 0;  // since the start or the last call
};

// Follows one pass of the race (horses as the pass left them) and says what to call.
RaceCall followPass(RaceCaller& caller, const HorseTable& horses);
