// Key-to-screen latency of the game itself: the real game in a pty sits in its main menu; a key
// is written into the pty and the time until the frame that shows its effect has been read is
// taken, many times over. Two keys: Down, which moves the blinking cursor arrow (the frame that
// draws the arrow's new row counts, in either phase of its blink), and P, which steps the player
// count (the frame that writes the new digit counts). Then Esc during a race, which breaks it off:
// the time until the standings screen has been drawn. A lone Esc is told from the start of a key's
// sequence by the terminal's escape delay (25 ms), so that figure holds the delay.
//   game_latency_bench [ROUNDS] [RACES] [TERM]     (default 300 of each key, 15 races, xterm-256color)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/bench/pty_game.h"

namespace {

using ptygame::Clock;
using ptygame::GameProcess;
using ptygame::ScreenModel;

constexpr int kArrowColumn = 24;
constexpr int kFirstMenuRow = 2;
constexpr int kLastMenuRow = 14;
constexpr int kPlayerCountRow = 4;
constexpr int kPlayerDigitColumn = 14;
constexpr int kLongestWaitMs = 1000;
constexpr const char* kDownKey = "\x1bOB";  // what the arrow key sends with the keypad switched on

struct KeyEffect {
    int row;
    int column;
    char32_t glyph;  // 0: any glyph
};

// Sends the key and reads until a chunk read after it has drawn the cell; microseconds, or a
// negative number when the frame did not come.
double timeKey(GameProcess& game, const char* key, KeyEffect effect) {
    const long sentAfter = game.screen().chunk();
    const auto sent = Clock::now();
    if (!game.send(key)) return -1;
    const bool seen = game.waitUntil(
        [&](const ScreenModel& screen) {
            return screen.writtenBy(effect.row, effect.column) > sentAfter &&
                   (effect.glyph == 0 || screen.glyph(effect.row, effect.column) == effect.glyph);
        },
        kLongestWaitMs);
    const auto arrived = Clock::now();
    game.settle(5, 100);  // the rest of the frame, before the next key
    return seen ? ptygame::microsecondsBetween(sent, arrived) : -1;
}

void printSpread(const char* what, const std::vector<double>& microseconds, int missed) {
    const ptygame::Spread s = ptygame::spreadOf(microseconds);
    std::printf("%-34s %zu keys: median %5.0f us, 90%% %5.0f us, min %5.0f us, max %6.0f us%s\n", what,
                s.count, s.median, s.p90, s.min, s.max, missed > 0 ? "  (some keys showed no frame)" : "");
    if (missed > 0)
        std::printf("%-34s %d keys showed no frame within %d ms\n", "", missed, kLongestWaitMs);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int races = argc > 2 ? std::max(0, std::min(std::atoi(argv[2]), 15)) : 15;
    const char* term = argc > 3 ? argv[3] : "xterm-256color";
    ptygame::GameFolder folder("1,50,10\r\n");
    GameProcess game;
    if (!folder.ok() || !game.start(folder.path(), term) ||
        !game.waitUntil([](const ScreenModel& s) { return ptygame::mainMenuShown(s, " 10 "); }, 10000)) {
        std::printf("could not measure: the game's main menu did not come up\n%s",
                    game.screen().dump().c_str());
        return 1;
    }
    game.settle(50);
    std::printf("Key-to-screen latency of the game's main menu through a pty, TERM=%s\n", term);

    std::vector<double> arrow;
    int arrowMissed = 0;
    int row = kFirstMenuRow;
    for (int i = 0; i < rounds; ++i) {
        row = row == kLastMenuRow ? kFirstMenuRow : row + 2;
        double us = timeKey(game, kDownKey, {row, kArrowColumn, 0});
        if (us < 0) {
            ++arrowMissed;
        } else {
            arrow.push_back(us);
        }
    }
    printSpread("Down moves the cursor arrow", arrow, arrowMissed);

    std::vector<double> setting;
    int settingMissed = 0;
    int players = 1;
    for (int i = 0; i < rounds; ++i) {
        players = players == 5 ? 1 : players + 1;
        double us = timeKey(
            game, "p", {kPlayerCountRow, kPlayerDigitColumn, static_cast<char32_t>('0' + players)});
        if (us < 0) {
            ++settingMissed;
        } else {
            setting.push_back(us);
        }
    }
    printSpread("P steps the player count", setting, settingMissed);
    if (races == 0) return arrowMissed + settingMissed == 0 ? 0 : 1;

    // Back to one player, a new game, then races of $50 each broken off: fifteen leave $250.
    while (!game.screen().reads(kPlayerCountRow, 13, " 1 ")) {
        if (timeKey(game, "p", {kPlayerCountRow, kPlayerDigitColumn, 0}) < 0) break;
    }
    game.send("n");
    bool ready = game.waitForText("Player one's name?");
    game.send("LATENCY\r");
    ready = ready && game.waitUntil([](const ScreenModel& s) { return s.reads(13, 39, "LATENCY"); }, 5000);
    std::vector<double> breakOff;
    for (int race = 0; ready && race < races; ++race) {
        game.settle(20);
        game.send("n");
        ready = game.waitForText("'S TURN");
        game.send("1");
        ready = ready && game.waitForText("How much shall you wager?");
        game.send("50\r");
        ready = ready && game.waitForText("AND THEY'RE OFF!");
        game.settle(5, 200);  // a few passes of the race
        const auto sent = Clock::now();
        game.send("\x1b");
        ready = ready && game.waitForText(" Wins!");
        if (ready) breakOff.push_back(ptygame::microsecondsBetween(sent, Clock::now()));
    }
    if (!ready) {
        std::printf("could not measure: a race broken off with Esc\n%s", game.screen().dump().c_str());
        return 1;
    }
    const ptygame::Spread s = ptygame::spreadOf(breakOff);
    std::printf("%-34s %zu races: median %5.1f ms, 90%% %5.1f ms, min %5.1f ms, max %5.1f ms\n",
                "Esc breaks a race off", s.count, s.median / 1000, s.p90 / 1000, s.min / 1000, s.max / 1000);
    return arrowMissed + settingMissed == 0 ? 0 : 1;
}
