// What an operation on one of the game's files came to, and the words each result stands for.
#pragma once

#include <string>

enum class FileResult {
    Ok,
    FileNotFound,         // opening a missing file for reading
    BadFileName,          // a name the file system refuses
    PathFileAccessError,  // cannot be created or opened
    PastEnd,              // "Input past end of file"
    Overflow,             // an integer item outside -32768 to 32767
    NotOpen,              // "Bad file name or number": no file open in that direction
    DiskFull,             // the disk filled while writing
    WriteError,           // any other failure while writing or committing
    ItemTooLong,          // an item longer than any the game writes: the file is not read on
};

// The message a result stands for ("Disk full", "Input past end of file", ...).
std::string fileResultText(FileResult result);

// What a failed call's error number means: for a write (DiskFull or WriteError), and for an
// open or a look-up of a name (FileNotFound, BadFileName or PathFileAccessError).
FileResult writeFailure(int error);
FileResult nameFailure(int error);
