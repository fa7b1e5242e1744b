// Fuzz target: any bytes as a saved game, loaded from the main menu. A load either opens the
// standings with one to five players whose money is a number, or says the file cannot be read
// and leaves every player as it was; a game that loaded saves and loads back the same.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "console/screen.h"
#include "core/game_state.h"
#include "screens/saved_games.h"
#include "tests/fuzz/scratch_folder.h"
#include "tests/script_steps.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

// Types a save name and Enter at the next line input.
void typeName(const std::string& name) {
    std::vector<headless::Step> steps;
    for (char letter : name) steps.push_back(keyStep(std::string(1, letter)));
    steps.push_back(keyStep("\r"));
    headless::setScript(std::move(steps));
}

GameState gameBeforeTheLoad() {
    GameState state;
    state.options.playerCount = 3;
    state.players[0] = {"ANN", 1000};
    state.players[1] = {"BOB \"B\", JR", 50.5};
    state.players[2] = {"", 49.5};
    state.players[3] = {"DORA", 0};
    state.players[4] = {"ED", 1e6};
    return state;
}

bool samePlayers(const GameState& a, const GameState& b, int count) {
    for (int slot = 0; slot < count; ++slot) {
        if (a.players[slot].name != b.players[slot].name) return false;
        if (a.players[slot].money != b.players[slot].money) return false;
    }
    return true;
}

// Money goes through its sixteen-digit printed form, so a value that needs seventeen digits
// comes back as the nearest sixteen-digit one.
bool closeMoney(double a, double b) { return a == b || std::fabs(a - b) <= 1e-15 * std::fabs(a); }

Entry load(GameState& state, const std::string& name) {
    freshConsoleAndInput();
    typeName(name);
    return loadGame(state);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out("F.GL!", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        require(static_cast<bool>(out));
    }
    const GameState before = gameBeforeTheLoad();
    GameState state = before;
    if (load(state, "F") == Entry::runMainMenu) {
        require(rowText(5, 25, 28) == "FILE NON-EXISTENT OR CORRUPT");
        require(state.options.playerCount == before.options.playerCount);
        require(samePlayers(state, before, kMaxPlayers));
        return 0;
    }
    const int count = state.options.playerCount;
    require(count >= 1 && count <= kMaxPlayers);
    for (int slot = 0; slot < count; ++slot) {
        require(std::isfinite(state.players[slot].money));
        require(state.players[slot].name.size() <= kLongestName);  // the standings' columns hold it
    }
    // Slots the file does not name keep what they held.
    for (int slot = count; slot < kMaxPlayers; ++slot) {
        require(state.players[slot].name == before.players[slot].name);
        require(state.players[slot].money == before.players[slot].money);
    }

    freshConsoleAndInput();
    typeName("G");
    saveGame(state);
    require(rowText(11, 30, 10) == "FILE SAVED");
    GameState back = gameBeforeTheLoad();
    require(load(back, "G") == Entry::showStandings);
    require(back.options.playerCount == count);
    for (int slot = 0; slot < count; ++slot) {
        require(back.players[slot].name == state.players[slot].name);
        require(closeMoney(back.players[slot].money, state.players[slot].money));
    }
    return 0;
}
