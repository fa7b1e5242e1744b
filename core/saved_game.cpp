// The saved-game format over the record file.
#include "core/saved_game.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/record_file.h"
#include "core/options.h"
#include "core/payout.h"

SaveOutcome writeGame(const std::string& fileName, const GameState& state) {
    FileResult result = openForWriting(fileName);
    if (result == FileResult::DiskFull) return SaveOutcome::DiskFull;
    if (result != FileResult::Ok) return SaveOutcome::IllegalName;
    result = writeRecord({state.options.playerCount});
    for (int slot = 0; slot < state.options.playerCount && result == FileResult::Ok; ++slot) {
        const Player& player = state.players[slot];
        result = writeRecord({player.name, player.money});
    }
    const FileResult closed = closeFile();
    if (result == FileResult::Ok) result = closed;
    if (result == FileResult::Ok) return SaveOutcome::Saved;
    return result == FileResult::DiskFull ? SaveOutcome::DiskFull : SaveOutcome::Failed;
}

// Reads into a copy and takes it only when the whole game was read.
bool readGame(GameState& state, const std::string& fileName) {
    if (openForReading(fileName) != FileResult::Ok) return false;
    std::int16_t count = 0;
    auto players = state.players;
    bool complete = readInteger(count) == FileResult::Ok && playerCountValid(count);
    for (int slot = 0; complete && slot < count; ++slot) {
        Player& player = players[slot];
        complete = readText(player.name) == FileResult::Ok &&
                   readDouble(player.money) == FileResult::Ok && std::isfinite(player.money);
        // Money past what a save writes back (an edited file) is held at the most there is.
        player.money = std::clamp(player.money, -kMostMoney, kMostMoney);
        // A name from an edited or foreign file fits the standings' columns as a typed one does.
        if (player.name.size() > kLongestName) player.name.resize(kLongestName);
    }
    closeFile();
    if (!complete) return false;
    state.players = players;
    state.options.playerCount = count;
    return true;
}
