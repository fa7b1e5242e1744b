// What every program of the game (the game on each back end, the terminal test card) prints
// before any display starts: its version text, written so that a failed write is told.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// "mudglider (MudGlider) 1.0.0", then the copyright and licence lines.
std::string versionText(std::string_view program);
// Writes the text on the stream and flushes it: false when any of it could not be written (a
// full disk, a closed pipe, /dev/full), so that the program can end with status 1.
bool writeAll(std::FILE* stream, const std::string& text);

}  // namespace platform
