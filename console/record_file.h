// Record files: lines of comma-separated items (integers, doubles, quoted texts) ended by
// CR LF, as the configuration file and saved games keep them. One file is open at a time.
// Writing goes to a temporary file in the same folder that replaces the target only when
// closeFile has written and flushed every byte; only a folder that takes no new files has an
// existing target the player may read and write written over in place, and then only once
// every byte is at hand: a failure puts its old bytes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class FileResult {
    Ok,
    FileNotFound,         // openForReading of a missing file
    BadFileName,          // a name the file system refuses
    PathFileAccessError,  // cannot be created or opened
    PastEnd,              // "Input past end of file"
    Overflow,             // readInteger outside -32768 to 32767
    NotOpen,              // "Bad file name or number": no file open in that direction
    DiskFull,             // the disk filled while writing
    WriteError,           // any other failure while writing or committing
    ItemTooLong,          // an item longer than any the game writes: the file is not read on
};

// The longest item a record file may hold, as many bytes as the longest text there can be.
// A longer item (or run of blanks before one) is not read to its end: it and every later
// read give ItemTooLong.
constexpr std::size_t kLongestItem = 32767;

using RecordItem = std::variant<std::int16_t, double, std::string>;

FileResult openForReading(std::string_view fileName);
FileResult openForWriting(std::string_view fileName);
FileResult writeRecord(const std::vector<RecordItem>& items);
FileResult readInteger(std::int16_t& value);
FileResult readDouble(double& value);
FileResult readText(std::string& value);
// Closes the open file. For a written file this flushes, syncs and renames the temporary file
// over the target; a failure leaves the old file untouched and is returned. Closing when no
// file is open does nothing and returns Ok. If the program ends with a file open for writing,
// the temporary file is removed and the target is left as it was.
FileResult closeFile();

// Removes the temporary files that writes of processes no longer running left in the folder
// (a game killed in the middle of a save). Files of a running process, and every other file,
// stay.
void removeAbandonedTemporaryFiles(const std::string& folder);

// The message a result stands for ("Disk full", "Input past end of file", ...).
std::string fileResultText(FileResult result);
