// Fuzz target: any bytes as GLID.CFG at start-up. Reading it always ends with three settings in
// their ranges; a file that gave them is left exactly as it was, any other is replaced by the
// default record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/game_state.h"
#include "core/startup.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

const std::string kDefaultRecord = "1,50,10\r\n";

std::string fileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool inRange(int value, int lowest, int highest) { return value >= lowest && value <= highest; }

}  // namespace

// The game reads and writes its configuration in the current folder: give the run one of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string original(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(kConfigFileName, std::ios::binary | std::ios::trunc);
        out << original;
        require(static_cast<bool>(out));
    }
    GameState state;
    state.options = Options{};
    state.options.playerCount = -3;  // none of these may survive the read
    readConfig(state);
    const Options& options = state.options;
    require(inRange(options.playerCount, 1, kMaxPlayers) && inRange(options.oddsAccuracy, 0, 100) &&
            inRange(options.paceExponent, 0, 100));

    const std::string after = fileBytes(kConfigFileName);
    const bool defaults = options.playerCount == kDefaultPlayerCount &&
                          options.oddsAccuracy == kDefaultOddsAccuracy &&
                          options.paceExponent == kDefaultPaceExponent;
    require(after == original || (after == kDefaultRecord && defaults));

    // Saving what was read and reading it again gives the same settings.
    require(saveConfig(state) == FileResult::Ok);
    GameState again;
    readConfig(again);
    require(again.options.playerCount == options.playerCount &&
            again.options.oddsAccuracy == options.oddsAccuracy &&
            again.options.paceExponent == options.paceExponent);
    return 0;
}
