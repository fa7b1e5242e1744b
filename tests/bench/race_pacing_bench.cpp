// How long a race lasts on real clocks: many seeded races at the default settings, each timed
// from its first pass to its finish and set against its passes at the race's pace.
//
// The race screen runs in this process over a small platform of its own with real clocks
// (defined here, so the scripted back end is not linked): the steady clock is the system's,
// a bounded wait really sleeps its bound, as a terminal's input wait with no key does, and the
// wait after the finish is answered with a key at once. Nothing is drawn, so what is measured
// is the schedule of the passes and the work of a pass, not a terminal's output.
//
// Each race is seeded by its own time of day; the same race is run by the rules alone first,
// which gives its number of passes. The figure of merit is the median of
// wall time / (passes / kRacePassesPerSecond) over the races; it must lie within 10 % of 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "console/screen.h"
#include "core/flow.h"
#include "core/game_state.h"
#include "core/race.h"
#include "platform/platform.h"
#include "screens/screens.h"

namespace {

constexpr int kRaces = 15;
constexpr double kFirstRaceTime = 36000.25;  // seconds since midnight; each race adds a step
constexpr double kRaceTimeStep = 1.37;
constexpr double kTolerance = 0.10;

double raceTimeOfDay = kFirstRaceTime;
std::int64_t finishedAt = -1;  // steady time of the wait after the finish

std::int64_t steadyNow() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

struct RaceFigure {
    int passes;
    double seconds;
    double ratio;  // seconds / (passes / rate)
};
std::vector<RaceFigure> figures;

GameState raceState(double timeOfDay) {
    GameState state;
    state.options = {1, kDefaultOddsAccuracy, kDefaultPaceExponent};
    for (int i = 0; i < kHorseCount; ++i) state.horses[i].color = kHorseColors[i];
    state.horseGlyphTop = kHorseGlyphTop;
    state.horseGlyphBottom = kHorseGlyphBottom;
    // Each race its own odds, from a seed of its own.
    state.random.seed = static_cast<std::uint32_t>(std::lround(timeOfDay * 100)) & 0xFFFFFF;
    rollOdds(state);
    return state;
}

void raceAtDefaultSettings(benchmark::State& bench) {
    for (auto _ : bench) {
        const double timeOfDay = raceTimeOfDay;
        raceTimeOfDay += kRaceTimeStep;
        GameState state = raceState(timeOfDay);
        const int passes = passesToFinish(state);
        finishedAt = -1;

        const std::int64_t started = steadyNow();
        runFlowSteps(state, Entry::runRace, 1);
        const double seconds = static_cast<double>(finishedAt - started) / 1e6;

        const double expected = static_cast<double>(passes) / kRacePassesPerSecond;
        figures.push_back({passes, seconds, seconds / expected});
        bench.SetIterationTime(seconds);
        bench.counters["passes"] = passes;
        bench.counters["expected_s"] = expected;
        bench.counters["ratio"] = seconds / expected;
    }
}

BENCHMARK(raceAtDefaultSettings)->UseManualTime()->Iterations(1)->Repetitions(kRaces)->Unit(benchmark::kSecond);

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

// A platform with real clocks and no display.
namespace platform {

void start() {}
void stop() {}
void present(const std::uint8_t*, CursorMark, bool) {}

InputEvent nextEvent(int waitMilliseconds) {
    if (waitMilliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMilliseconds));
        return {};
    }
    if (waitMilliseconds == 0) return {};
    // The wait after the finish: the race is over; a key ends the wait.
    if (finishedAt < 0) finishedAt = steadyNow();
    InputEvent key;
    key.kind = EventKind::Key;
    key.key = "\r";
    return key;
}

double timeOfDay() { return raceTimeOfDay; }
std::int64_t steadyMicroseconds() { return steadyNow(); }
bool pointerPresent() { return false; }
void beep() {}
void readingLine(LineKind) {}
void setTurn(const Turn&) {}
void announce(const Announcement&) {}

}  // namespace platform

int main(int argc, char** argv) {
    std::filesystem::current_path(MG_RUN_DIR);  // the track image
    registerRaceScreen();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (figures.empty()) return 0;

    std::vector<int> passes;
    std::vector<double> seconds;
    std::vector<double> ratios;
    for (const RaceFigure& f : figures) {
        passes.push_back(f.passes);
        seconds.push_back(f.seconds);
        ratios.push_back(f.ratio);
    }
    const double ratio = median(ratios);
    const bool within = std::abs(ratio - 1) <= kTolerance;
    std::printf("races: %zu at %d passes per second (odds accuracy %d, pace %d)\n", figures.size(),
                kRacePassesPerSecond, kDefaultOddsAccuracy, kDefaultPaceExponent);
    std::printf("median passes: %d   median race: %.3f s   median wall / (passes / rate): %.4f\n",
                median(passes), median(seconds), ratio);
    std::printf("pacing %s 10 %% of passes / rate\n", within ? "within" : "OUTSIDE");
    return within ? 0 : 1;
}
