// The race caller's rules: places, the lead and the timing of the calls.
#include "core/race_call.h"

#include <algorithm>

// Keeps a running order of the horses and decides after each pass whether to call it. followPass
// re-sorts the order held in RaceCaller, so the previous pass settles ties, then weighs the lead
// against the passes since the last call.
Places lanePlaces() {
    Places places{};
    for (int i = 0; i < kHorseCount; ++i) places[static_cast<std::size_t>(i)] = i;
    return places;
}

Places placesAfter(const HorseTable& horses, const Places& before) {
    Places places = before;
    std::stable_sort(places.begin(), places.end(),
                     [&](int a, int b) { return horses[a].column > horses[b].column; });
    return places;
}

bool hasClearLead(const HorseTable& horses, const Places& places) {
    return horses[places[0]].column > horses[places[1]].column;
}

RaceCall followPass(RaceCaller& caller, const HorseTable& horses) {
    caller.places = placesAfter(horses, caller.places);
    ++caller.passesSinceCall;
    // The count runs on while the lead is shared, so a held-back call comes once one horse is
    // clear.
    if (caller.passesSinceCall < kQuietPassesAfterCall || !hasClearLead(horses, caller.places)) {
        return RaceCall::None;
    }
    const int leader = caller.places[0];
    RaceCall call = RaceCall::None;
    // The initial -1 matches no horse, so the first call is NewLeader.
    if (leader != caller.calledLeader) {
        call = RaceCall::NewLeader;
    } else if (caller.passesSinceCall >= kStandingCallPasses) {
        call = RaceCall::Standing;
    }
    if (call != RaceCall::None) {
        caller.calledLeader = leader;
        caller.passesSinceCall = 0;
    }
    return call;
}
