// Bytes the game sends to the terminal during a race: the real game in a pty, one player, the
// default settings (odds accuracy 50, pace 10: a race of several seconds), played from the main
// menu to the betting board and through a few whole races. Every chunk read from the pty during
// a race is timed; chunks closer together than a millisecond belong to one frame (the passes are
// 4 ms apart and each frame leaves the game in one write). Each frame is set against the fewest
// bytes its changes need (ptygame::FewestBytes, for an xterm-like terminal). The kernel's
// counts over the same race give the writes per frame, and the game's CPU time and wake-ups
// per second of race.
//   race_frames_bench [RACES] [TERM] [PACE]      (default 3, xterm-256color, 10)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/bench/pty_game.h"

namespace {

using ptygame::Chunk;
using ptygame::Clock;
using ptygame::GameProcess;
using ptygame::ScreenModel;

constexpr double kSameFrameMicroseconds = 1000;
constexpr int kLongestRaceMs = 120000;
using ptygame::aHorseFinished;

struct RaceFigures {
    double seconds = 0;              // first frame to last
    long long bytes = 0;             // all frames, the first included
    std::size_t firstFrame = 0;      // the track drawn whole with the horses at the start
    std::vector<double> passFrames;  // the frames after it, in bytes
    long firstFewest = 0;            // the fewest bytes the first frame could take
    std::vector<double> ratios;      // each pass frame's bytes / the fewest it could take
    long long wakeUps = 0;           // the game's wake-ups over the race
    long long writeCalls = 0;        // the game's write calls over the race
    long long bytesWritten = 0;      // what the kernel counted them as
    double cpuSeconds = 0;           // the game's CPU time over the race, by the scheduler's clock
};

const GameProcess* shown = nullptr;  // the game whose screen a failure shows

bool fail(const char* what) {
    std::printf("could not measure: %s\n", what);
    if (shown != nullptr) std::printf("%s", shown->screen().dump().c_str());
    return false;
}

// From the standings menu: next race, horse 1, a wager of 50, the race to its finish, then a
// key, back to the standings.
bool runRace(GameProcess& game, RaceFigures& race) {
    game.send("n");
    if (!game.waitForText("'S TURN")) return fail("the betting board");
    game.send("1");
    if (!game.waitForText("How much shall you wager?")) return fail("the wager prompt");
    game.send("50");
    if (!game.waitForText("wager? $50")) return fail("the typed wager");
    game.settle(50);

    std::vector<Chunk> chunks;
    std::vector<long> fewest;  // per frame
    ScreenModel shown = game.screen();
    ScreenModel frameStart = shown;
    game.watch([&](const Chunk& chunk) {
        bool joins = !chunks.empty() && ptygame::microsecondsBetween(chunks.back().at, chunk.at) < kSameFrameMicroseconds;
        if (!chunks.empty() && !joins) {
            fewest.push_back(ptygame::FewestBytes::between(frameStart, shown));
            frameStart = shown;
        }
        chunks.push_back(chunk);
        shown.feed(chunk.data);
    });
    const ptygame::ProcessCounters before = ptygame::readCounters(game.pid());
    game.send("\r");
    if (!game.waitUntil(aHorseFinished, kLongestRaceMs)) return fail("the finish");
    game.settle(300);  // the finish is the last frame: the game now waits for a key
    const ptygame::ProcessCounters after = ptygame::readCounters(game.pid());
    game.watch({});
    fewest.push_back(ptygame::FewestBytes::between(frameStart, shown));

    std::vector<std::size_t> frames;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        bool joins = i > 0 && ptygame::microsecondsBetween(chunks[i - 1].at, chunks[i].at) < kSameFrameMicroseconds;
        if (joins) {
            frames.back() += chunks[i].bytes;
        } else {
            frames.push_back(chunks[i].bytes);
        }
        race.bytes += static_cast<long long>(chunks[i].bytes);
    }
    if (frames.size() < 2) return fail("the race's frames");
    race.seconds = ptygame::microsecondsBetween(chunks.front().at, chunks.back().at) / 1e6;
    race.firstFrame = frames.front();
    race.firstFewest = fewest.front();
    for (std::size_t i = 1; i < frames.size(); ++i) {
        race.passFrames.push_back(static_cast<double>(frames[i]));
        if (i < fewest.size() && fewest[i] > 0)
            race.ratios.push_back(static_cast<double>(frames[i]) / static_cast<double>(fewest[i]));
    }
    race.wakeUps = after.wakeUps - before.wakeUps;
    race.writeCalls = after.writeCalls - before.writeCalls;
    race.bytesWritten = after.bytesWritten - before.bytesWritten;
    race.cpuSeconds = after.scheduledSeconds - before.scheduledSeconds;

    game.send(" ");
    if (!game.waitForText(" Wins!")) return fail("the standings after the race");
    game.settle(50);
    return true;
}

void printRace(const char* name, const RaceFigures& race) {
    const ptygame::Spread pass = ptygame::spreadOf(race.passFrames);
    const ptygame::Spread ratio = ptygame::spreadOf(race.ratios);
    const double frames = static_cast<double>(race.passFrames.size() + 1);
    std::printf("%-7s %6.2f s  %5zu frames (%5.0f/s)  first frame %5zu B (fewest %ld)  pass frames: mean %5.1f B, "
                "median %4.0f B, max %4.0f B; bytes / fewest median %.3f, p90 %.3f  |  %7.0f B/s  |  "
                "%lld writes (%.3f per frame)  |  CPU %.4f s per race s, %.0f wake-ups per race s\n",
                name, race.seconds, race.passFrames.size() + 1, frames / race.seconds,
                race.firstFrame, race.firstFewest, pass.mean, pass.median, pass.max, ratio.median,
                ratio.p90, static_cast<double>(race.bytes) / race.seconds, race.writeCalls,
                static_cast<double>(race.writeCalls) / frames, race.cpuSeconds / race.seconds,
                static_cast<double>(race.wakeUps) / race.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const int races = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const char* term = argc > 2 ? argv[2] : "xterm-256color";
    const int pace = argc > 3 ? std::atoi(argv[3]) : 10;
    std::printf("Bytes to the terminal during a race: the game in a pty of 80 x 25, TERM=%s, "
                "settings 1 player, odds accuracy 50, pace %d\n",
                term, pace);
    ptygame::GameFolder folder("1,50," + std::to_string(pace) + "\r\n");
    if (!folder.ok()) {
        fail("a folder with the screen images (build the run_folder target)");
        return 1;
    }
    GameProcess game;
    shown = &game;
    if (!game.start(folder.path(), term)) {
        fail("starting the game");
        return 1;
    }
    const std::string paceField = " " + std::to_string(pace) + " ";  // as the menu writes a number
    if (!game.waitUntil([&](const ScreenModel& s) { return ptygame::mainMenuShown(s, paceField); }, 10000)) {
        fail("the main menu");
        return 1;
    }
    game.send("n");
    if (!game.waitForText("Player one's name?")) {
        fail("the name prompt");
        return 1;
    }
    game.send("BENCH\r");
    if (!game.waitUntil([](const ScreenModel& s) { return s.reads(13, 39, "BENCH"); }, 5000)) {
        fail("the standings");
        return 1;
    }
    game.settle(50);

    RaceFigures all;
    for (int i = 1; i <= races; ++i) {
        RaceFigures race;
        if (!runRace(game, race)) return 1;
        printRace(("race " + std::to_string(i)).c_str(), race);
        all.seconds += race.seconds;
        all.bytes += race.bytes;
        all.firstFrame = std::max(all.firstFrame, race.firstFrame);
        all.passFrames.insert(all.passFrames.end(), race.passFrames.begin(), race.passFrames.end());
        all.ratios.insert(all.ratios.end(), race.ratios.begin(), race.ratios.end());
        all.wakeUps += race.wakeUps;
        all.writeCalls += race.writeCalls;
        all.bytesWritten += race.bytesWritten;
        all.cpuSeconds += race.cpuSeconds;
    }
    if (races > 1) {
        // The first-frame figure here is the largest of the races'.
        const double frames = static_cast<double>(all.passFrames.size() + races);
        const ptygame::Spread pass = ptygame::spreadOf(all.passFrames);
        const ptygame::Spread ratio = ptygame::spreadOf(all.ratios);
        std::printf("all     %6.2f s  %5.0f frames (%5.0f/s)  first frame %5zu B  pass frames: mean %5.1f B, "
                    "median %4.0f B, max %4.0f B; bytes / fewest median %.3f, p90 %.3f  |  %7.0f B/s  |  "
                    "%lld writes (%.3f per frame)  |  CPU %.4f s per race s, %.0f wake-ups per race s\n",
                    all.seconds, frames, frames / all.seconds, all.firstFrame, pass.mean, pass.median,
                    pass.max, ratio.median, ratio.p90, static_cast<double>(all.bytes) / all.seconds,
                    all.writeCalls, static_cast<double>(all.writeCalls) / frames,
                    all.cpuSeconds / all.seconds, static_cast<double>(all.wakeUps) / all.seconds);
    }
    return 0;
}
