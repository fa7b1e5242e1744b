// The safe write of one of the game's files: every byte goes to a temporary file beside the
// target, which replaces the target only when commit() has written and synced it all, so a
// failure, or a program that ends in the middle, leaves the old file as it was. Only in a
// folder that takes no new files is an existing target the player may read and write written
// over in place, and then only once every byte is at hand: a failure puts its old bytes back.
// From open() until the write is over, a file size limit fails a write as a full disk does,
// and a signal that ends the program waits, so no temporary file is left behind.
#pragma once

#include <signal.h>

#include <optional>
#include <string>
#include <string_view>

#include "console/file_result.h"

class SafeWrite {
public:
    SafeWrite() = default;
    SafeWrite(const SafeWrite&) = delete;
    SafeWrite& operator=(const SafeWrite&) = delete;
    // Uncommitted: the temporary file is removed and the target left as it was.
    ~SafeWrite();

    // Starts the write of a file: BadFileName, PathFileAccessError or DiskFull when it cannot.
    FileResult open(std::string_view fileName);
    // Adds bytes; after the first failure every call returns it (NotOpen before open()).
    FileResult write(std::string_view bytes);
    // Syncs the bytes and puts them in the target's place; a failure leaves the old file.
    // The write is over either way: open() starts the next one.
    FileResult commit();

private:
    // Held from the temporary file's creation until it is renamed or removed.
    struct SignalHold {
        SignalHold();
        ~SignalHold();
        SignalHold(const SignalHold&) = delete;
        SignalHold& operator=(const SignalHold&) = delete;
        struct sigaction previousSizeAction {};
        sigset_t previousMask{};
    };

    void discard();

    std::optional<SignalHold> hold_;
    int fd_ = -1;
    std::string temporaryPath_;
    std::string targetPath_;
    std::string directory_;
    bool inPlace_ = false;  // writing the target itself: the folder takes no temporary file
    std::string pending_;   // in place: every byte, written over the file only at the commit
    FileResult failure_ = FileResult::NotOpen;
};

// Removes the temporary files that writes no longer going on left in the folder (a game killed
// in the middle of a save): a file whose writer holds its lock stays, and so does one just made
// by a process that runs; every other file stays too.
void removeAbandonedTemporaryFiles(const std::string& folder);
