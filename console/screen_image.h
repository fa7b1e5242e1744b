// Screen images: a 7-byte header and the cells of a whole text screen, copied straight into the
// console. A file that cannot be loaded ends the program with the missing-file message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kMissingFileMessage = "It seems you are missing a vital file (GLID?.SCN).";

// Loads an image by its bare name from the current folder (the game folder), or, when the
// current folder has no file of that name, from the fallback folder (the installed images).
void loadScreenImage(std::string_view fileName);
// The fallback folder ("" for none) and the folders the missing-file ending names as searched
// (none: the ending is the game's one line).
void setImageFolders(std::string fallbackFolder, std::vector<std::string> searchedFolders);
// The missing-file ending's text: the game's line, then the folders searched, if any.
std::string missingFileText(const std::vector<std::string>& searchedFolders);
