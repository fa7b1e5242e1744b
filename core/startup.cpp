// Start-up and the configuration file GLID.CFG, which keeps the three settings between runs
// and is quietly replaced by the defaults whenever it is missing, short or out of range.
#include "core/startup.h"

#include <cstdint>
#include <string>

#include "console/pointer.h"
#include "console/program_end.h"
#include "console/record_file.h"
#include "console/safe_write.h"

namespace {

// The folder of the game's files: the current folder from start-up on.
constexpr const char* kGameFolder = ".";

// A default file that cannot be read back even though it was just written would otherwise
// send the recovery round for ever.
constexpr int kReadAttempts = 3;

// One attempt: open, read the three items in one go, close. Fails on a missing file, fewer
// than three items or an item outside the 16-bit range; text that is not a number reads as 0.
FileResult readOptions(Options& options, const std::string& fileName = kConfigFileName) {
    FileResult result = openForReading(fileName);
    if (result != FileResult::Ok) return result;
    result = readInteger(options.playerCount);
    if (result == FileResult::Ok) result = readInteger(options.oddsAccuracy);
    if (result == FileResult::Ok) result = readInteger(options.paceExponent);
    closeFile();
    return result;
}

[[noreturn]] void cannotWriteConfig(FileResult result) {
    programError(std::string("Cannot write ") + kConfigFileName + ": " + fileResultText(result));
}

// Writes one record of three integers through the safe write, so a failure leaves the old
// file as it was.
FileResult writeConfigRecord(std::int16_t playerCount, std::int16_t oddsAccuracy, std::int16_t paceExponent) {
    FileResult result = openForWriting(kConfigFileName);
    if (result != FileResult::Ok) return result;
    result = writeRecord({playerCount, oddsAccuracy, paceExponent});
    const FileResult closed = closeFile();
    return result == FileResult::Ok ? closed : result;
}

}  // namespace

Entry startUp(GameState& state) {
    resetPointer();
    for (int horse = 0; horse < kHorseCount; ++horse)
        state.horses[horse].color = kHorseColors[horse];
    state.horseGlyphTop = kHorseGlyphTop;
    state.horseGlyphBottom = kHorseGlyphBottom;
    removeAbandonedTemporaryFiles(kGameFolder);
    readConfig(state);
    return Entry::showMainMenu;
}

void readConfig(GameState& state) {
    FileResult lastResult = FileResult::Ok;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        Options options;
        lastResult = readOptions(options);
        if (lastResult == FileResult::Ok && optionsValid(options)) {
            state.options = options;
            return;
        }
        // All three values are replaced, not only the one that was out of range.
        writeDefaultConfig();
    }
    programError(std::string("Cannot read ") + kConfigFileName + ": " +
                 (lastResult == FileResult::Ok ? "values out of range" : fileResultText(lastResult)));
}

bool configFileReadable(const std::string& fileName) {
    Options options;
    return readOptions(options, fileName) == FileResult::Ok && optionsValid(options);
}

// At start-up there is no game to lose yet and no way on without a configuration file.
void writeDefaultConfig() {
    const FileResult result = writeConfigRecord(kDefaultPlayerCount, kDefaultOddsAccuracy, kDefaultPaceExponent);
    if (result != FileResult::Ok) cannotWriteConfig(result);
}

FileResult saveConfig(const GameState& state) {
    return writeConfigRecord(state.options.playerCount, state.options.oddsAccuracy, state.options.paceExponent);
}
