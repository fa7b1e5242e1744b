// The folder a fuzz target writes its files in: one scratch folder (tests/scratch_folder.h)
// made once per process and removed at its exit. make fuzz points TMPDIR at memory, where the
// saves' fsync costs nothing.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/scratch_folder.h"

inline const std::string& scratchFolder() {
    // Never destroyed: the exit handler below still needs it after static destructors ran.
    static const std::string& folder = *new std::string([] {
        std::string made;
        try {
            made = scratch::makeFolder("fuzz").string();
        } catch (const std::exception&) {
            std::abort();
        }
        std::atexit([] { scratch::removeFolder(scratchFolder()); });
        return made;
    }());
    return folder;
}

// For targets that drive the game, which reads and writes its files in the current folder.
inline void enterScratchFolder() {
    if (chdir(scratchFolder().c_str()) != 0) std::abort();
}
