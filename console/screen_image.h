// Screen images: a 7-byte header and the cells of a whole text screen, copied straight into the
// console. A file that cannot be loaded ends the program with the missing-file message.
#pragma once

#include <string_view>

inline constexpr const char* kMissingFileMessage =
    "It seems you are missing a vital file (GLID?.SCN).";

void loadScreenImage(std::string_view fileName);
