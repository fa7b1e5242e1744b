// Saved games: the player count and each taking player's name and money, in a file named by
// the first eight characters the player types and ".GL!", in the current folder.
#include "screens/saved_games.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "console/keyboard.h"
#include "console/pointer.h"
#include "console/record_file.h"
#include "console/screen.h"

namespace {

constexpr const char* kFileNamePrompt = "FILE NAME (NO EXTENSION): ";
constexpr const char* kExtension = ".GL!";
constexpr std::size_t kNameLength = 8;
constexpr const char* kPathSeparators = "/\\";
constexpr int kTextForeground = 15;  // bright white on black
constexpr int kTextBackground = 0;

// The standings screen's save prompt and its messages, each padded to cover what stood there.
constexpr int kSaveRow = 11;
constexpr int kSaveColumn = 30;
inline const std::string kIllegalName = "ILLEGAL NAME" + std::string(35, ' ');
inline const std::string kFileSaved = "FILE SAVED" + std::string(38, ' ');
inline const std::string kDiskFull = "DISK FULL" + std::string(39, ' ');
inline const std::string kSaveFailed = "SAVE FAILED" + std::string(37, ' ');

// The main menu's load prompt and its message.
constexpr int kLoadRow = 5;
constexpr int kLoadColumn = 25;
inline const std::string kLoadBlanks(30, ' ');
inline const std::string kCannotLoad = "FILE NON-EXISTENT OR CORRUPT" + std::string(20, ' ');

void writeMessage(int row, int column, const std::string& message) {
    moveCursor(row, column);
    setColor(kTextForeground, kTextBackground);
    writeText(message);
}

enum class SaveOutcome { Saved, IllegalName, DiskFull, Failed };

SaveOutcome writeGame(const std::string& fileName, const GameState& state);
bool readGame(GameState& state, const std::string& fileName);

}  // namespace

void saveGame(GameState& state) {
    moveCursor(kSaveRow, kSaveColumn);
    setColor(kTextForeground, kTextBackground);
    const std::string fileName = savedGameFileName(inputText(kFileNamePrompt));
    if (fileName.empty()) {
        writeMessage(kSaveRow, kSaveColumn, kIllegalName);
        return;
    }
    switch (writeGame(fileName, state)) {
    case SaveOutcome::Saved: writeMessage(kSaveRow, kSaveColumn, kFileSaved); break;
    case SaveOutcome::IllegalName: writeMessage(kSaveRow, kSaveColumn, kIllegalName); break;
    case SaveOutcome::DiskFull: writeMessage(kSaveRow, kSaveColumn, kDiskFull); break;
    case SaveOutcome::Failed: writeMessage(kSaveRow, kSaveColumn, kSaveFailed); break;
    }
}

Entry loadGame(GameState& state) {
    setColor(kTextForeground, kTextBackground);
    moveCursor(kLoadRow, kLoadColumn);
    writeText(kLoadBlanks);
    moveCursor(kLoadRow, kLoadColumn);
    const std::string fileName = savedGameFileName(inputText(kFileNamePrompt));
    if (fileName.empty() || !readGame(state, fileName)) {
        writeMessage(kLoadRow, kLoadColumn, kCannotLoad);
        return Entry::runMainMenu;
    }
    state.returnScreen = kReturnWinner;
    hidePointer();
    return Entry::showStandings;
}

// A saved game is a plain file in the current folder: a typed name holding a path separator or
// a parent-folder step ".." is illegal, and so is an empty one, which names nothing. A single
// dot stays in the name ("A.B" gives A.B.GL!, "A." gives A..GL!).
std::string savedGameFileName(const std::string& typed) {
    const std::string stem = typed.substr(0, kNameLength);
    if (stem.empty()) return "";
    if (stem.find_first_of(kPathSeparators) != std::string::npos) return "";
    if (stem.find("..") != std::string::npos) return "";
    return stem + kExtension;
}

namespace {

// Writes through a temporary file, so a full disk or a failed write leaves an older save of
// the same name as it was, and the game goes on.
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

// Reads into a copy and takes it only when the whole game was read: a count the game has no
// room for, or money that is not a number, makes the file unreadable.
bool readGame(GameState& state, const std::string& fileName) {
    if (openForReading(fileName) != FileResult::Ok) return false;
    std::int16_t count = 0;
    auto players = state.players;
    bool complete = readInteger(count) == FileResult::Ok && playerCountValid(count);
    for (int slot = 0; complete && slot < count; ++slot) {
        Player& player = players[slot];
        complete = readText(player.name) == FileResult::Ok &&
                   readDouble(player.money) == FileResult::Ok && std::isfinite(player.money);
    }
    closeFile();
    if (!complete) return false;
    state.players = players;
    state.options.playerCount = count;
    return true;
}

}  // namespace
