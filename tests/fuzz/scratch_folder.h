// The folder a fuzz target writes its files in: a fresh one under $TMPDIR (or /tmp), made
// once per process and removed at its exit. make fuzz points TMPDIR at memory, where the
// saves' fsync costs nothing.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& scratchFolder() {
    // Never destroyed: the exit handler below still needs it after static destructors ran.
    static const std::string& folder = *new std::string([] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/mudglider-fuzz.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return pattern;
    }());
    return folder;
}

// For targets that drive the game, which reads and writes its files in the current folder.
inline void enterScratchFolder() {
    if (chdir(scratchFolder().c_str()) != 0) std::abort();
}
