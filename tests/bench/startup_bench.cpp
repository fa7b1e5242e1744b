// Start-up time of the game: from the fork that execs it in a pty to the moment the frame showing
// the whole main menu (its picture, the three values and the cursor arrow) has been read. Twice:
// in a folder whose GLID.CFG holds the defaults, and in a fresh folder without one, where the
// game first writes the default file and reads it back.
//   startup_bench [RUNS] [TERM]      (default 20 of each, xterm-256color)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/bench/pty_game.h"

namespace {

using ptygame::Clock;
using ptygame::GameFolder;
using ptygame::GameProcess;
using ptygame::ScreenModel;

constexpr const char* kDefaultConfig = "1,50,10\r\n";

struct StartUp {
    double firstOutput = -1;  // microseconds to the first bytes (the terminal taken over)
    double mainMenu = -1;     // microseconds to the whole main menu
    long long bytes = 0;      // what the game had sent by then
};

StartUp timeStartUp(const GameFolder& folder, const char* term) {
    StartUp result;
    GameProcess game;
    const auto forked = Clock::now();
    game.watch([&](const ptygame::Chunk& chunk) {
        if (result.firstOutput < 0)
            result.firstOutput = ptygame::microsecondsBetween(forked, chunk.at);
    });
    if (!game.start(folder.path(), term)) return result;
    if (game.waitUntil([](const ScreenModel& s) { return ptygame::mainMenuShown(s, " 10 "); }, 10000)) {
        result.mainMenu = ptygame::microsecondsBetween(forked, Clock::now());
        result.bytes = game.bytesRead();
    }
    return result;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the game the given number of times; false when some run never showed the menu.
bool measure(const char* name, int runs, bool withConfig, const char* term) {
    GameFolder folder(withConfig ? kDefaultConfig : "");
    if (!folder.ok()) {
        std::printf("could not measure: a folder with the screen images (build the run_folder target)\n");
        return false;
    }
    std::vector<double> first, menu, bytes;
    for (int run = 0; run < runs; ++run) {
        if (!withConfig) folder.removeConfig();
        StartUp once = timeStartUp(folder, term);
        if (once.mainMenu < 0) {
            std::printf("%-32s run %d: the main menu did not come up\n", name, run + 1);
            return false;
        }
        if (!withConfig && fileText(folder.config()) != kDefaultConfig) {
            std::printf("%-32s run %d: GLID.CFG was not written with the defaults\n", name, run + 1);
            return false;
        }
        first.push_back(once.firstOutput / 1000);
        menu.push_back(once.mainMenu / 1000);
        bytes.push_back(static_cast<double>(once.bytes));
    }
    const ptygame::Spread m = ptygame::spreadOf(menu);
    const ptygame::Spread f = ptygame::spreadOf(first);
    std::printf("%-32s %zu runs: main menu drawn after median %.2f ms (min %.2f, 90%% %.2f, max %.2f); "
                "first output after median %.2f ms; %.0f B sent by then\n",
                name, m.count, m.median, m.min, m.p90, m.max, f.median, ptygame::spreadOf(bytes).median);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const char* term = argc > 2 ? argv[2] : "xterm-256color";
    std::printf("Start-up to the first whole main menu, the game in a pty of 80 x 25, TERM=%s\n", term);
    bool ok = measure("with GLID.CFG", runs, true, term);
    ok = measure("fresh folder, no GLID.CFG", runs, false, term) && ok;
    return ok ? 0 : 1;
}
