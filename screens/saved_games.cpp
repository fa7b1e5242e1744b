// Saving a game from the standings and loading one from the main menu: the prompts and their
// messages, and the file a typed name stands for: its first eight characters in upper case and
// ".GL!", in the game folder. The file's format is the saved game's own (core/saved_game.h).
#include "screens/saved_games.h"

#include <string>

#include "console/announce.h"
#include "console/input.h"
#include "console/keyboard.h"
#include "console/line_input.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "core/game_folder.h"
#include "core/saved_game.h"
#include "core/startup.h"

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

// The settings' failures, in the width of the load's message.
constexpr std::size_t kMessageWidth = 48;
inline const std::string kCannotSaveSettings = "CANNOT SAVE SETTINGS: ";

void writeMessage(int row, int column, const std::string& message) {
    moveCursor(row, column);
    setColor(kTextForeground, kTextBackground);
    writeText(message);
    announce(platform::AnnouncementKind::Message, spokenText(message));
}

std::string settingsFailure(FileResult result) {
    std::string text = kCannotSaveSettings;
    switch (result) {
    case FileResult::DiskFull: text += "DISK FULL"; break;
    case FileResult::BadFileName:
    case FileResult::PathFileAccessError: text += "ACCESS DENIED"; break;
    default: text += "WRITE ERROR"; break;
    }
    text.resize(kMessageWidth, ' ');
    return text;
}

void saveSettings(const GameState& state, int row, int column) {
    const FileResult result = saveConfig(state);
    if (result == FileResult::Ok) announce(platform::AnnouncementKind::Message, "Settings saved.");
    if (result != FileResult::Ok) {
        writeMessage(row, column, settingsFailure(result));
    } else if (rowText(row, column, static_cast<int>(kMessageWidth)) != std::string(kMessageWidth, ' ')) {
        // Any message left there (the settings' own failure, a game that could not be saved)
        // would tell the players the settings are not saved.
        writeMessage(row, column, std::string(kMessageWidth, ' '));
    }
}

}  // namespace

void saveGame(GameState& state) {
    moveCursor(kSaveRow, kSaveColumn);
    setColor(kTextForeground, kTextBackground);
    announce(platform::AnnouncementKind::Prompt, "Save the game. " + spokenText(kFileNamePrompt));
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

void saveSettingsFromMainMenu(const GameState& state) {
    saveSettings(state, kLoadRow, kLoadColumn);
}

void saveSettingsFromStandings(const GameState& state) {
    saveSettings(state, kSaveRow, kSaveColumn);
}

Entry loadGame(GameState& state) {
    setColor(kTextForeground, kTextBackground);
    moveCursor(kLoadRow, kLoadColumn);
    writeText(kLoadBlanks);
    moveCursor(kLoadRow, kLoadColumn);
    announce(platform::AnnouncementKind::Prompt, "Load a game. " + spokenText(kFileNamePrompt));
    const std::string fileName = savedGameFileName(inputText(kFileNamePrompt));
    if (fileName.empty() || !readGame(state, fileNameInAnyCase(fileName))) {
        writeMessage(kLoadRow, kLoadColumn, kCannotLoad);
        return Entry::runMainMenu;
    }
    state.returnScreen = ScreenId::Standings;
    tellPlayers(playerTurn(state, -1));
    hidePointer();
    return Entry::showStandings;
}

// A saved game is a plain file in the game folder, named in upper case as on the PC, where
// names knew no case: a load finds it whatever the case typed or on disk. The name is stored in
// UTF-8, its accented letters upper-cased too ("ñandé" gives ÑANDÉ.GL!). A typed name holding
// a path separator is illegal, and so is an empty one, which names nothing. Dots stay in the
// name ("A.B" gives A.B.GL!, "ab..cd" gives AB..CD.GL!, ".." gives ...GL!): with the extension
// always added, no name without a separator can be a folder's own "." or "..".
std::string savedGameFileName(const std::string& typed) {
    const std::string stem = fileNameUpperCase(typed.substr(0, kNameLength));
    if (stem.empty()) return "";
    if (stem.find_first_of(kPathSeparators) != std::string::npos) return "";
    return utf8FileName(stem) + kExtension;
}
