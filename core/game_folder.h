// The game folder: the one folder where the game reads its five screen images and reads and
// writes GLID.CFG and the saved games, all by their bare names, as it always did in the current
// folder. Which folder that is:
//   1. --dir DIR, when given;
//   2. else the current folder, when it holds GLID1.SCN (everything beside it, the old way);
//   3. else the per-user folder, $XDG_DATA_HOME/mudglider (~/.local/share/mudglider), made on
//      first use.
// In every case an image the folder lacks is read from the installed images, and all five must
// be found in one of the two before anything is shown or written; so is one taken out of the
// folder while a game is on.
// A program run from its build tree counts as installed in the build's run/ folder, which is
// then also its per-user folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The program's surroundings the choice is made from.
struct GamePlaces {
    std::string currentFolder;             // absolute; "" when it cannot be found
    std::string perUserFolder;             // "" when the user has no home folder
    std::vector<std::string> dataFolders;  // the installed images, in the order searched
};

struct GameFolder {
    std::string folder;                 // absolute
    std::string imageFallback;          // where the images the folder lacks are read; "" for none
    std::vector<std::string> searched;  // the folders an image is looked for in, for the message
    bool create = false;                // made, with its parents, before it is entered
};

// A choice that either names the folder or, in error, says why there is none.
struct FolderChoice {
    GameFolder gameFolder;
    std::string error;           // "" when the choice was made; else the text for standard error
    bool missingImages = false;  // the error is the missing-file message
};

// This program's places: the current folder, the per-user folder from XDG_DATA_HOME, HOME or
// the password database, and the installed images beside the program (the build-time data
// folder taken relative to where the program runs, then as built).
GamePlaces gamePlaces();
// $XDG_DATA_HOME/mudglider when the variable holds an absolute path, else
// ~/.local/share/mudglider from HOME or the password database; "" without a home folder.
std::string perUserGameFolder();
// Chooses the game folder; dirOption is --dir's value ("" when not given), taken relative to
// the current folder. Reads the file system and changes nothing: when no folder yields all five
// images, the error is the missing-file message naming the folders searched.
FolderChoice chooseGameFolder(const GamePlaces& places, std::string_view dirOption);
// Makes the folder when the choice asks it, changes into it and gives the image loader its
// fallback. Returns "" or the error text.
std::string enterGameFolder(const GameFolder& gameFolder);

// File names as the player types them, in code page 437, and as they stand on disk, in UTF-8.
// Upper case for a file name: the letters A to Z and the eight the code page has both cases
// of (é ñ ü ä ö å æ ç become É Ñ Ü Ä Ö Å Æ Ç); every other byte as it is.
std::string fileNameUpperCase(std::string_view cp437Name);
// The name's characters in UTF-8: each byte's glyph, byte 255 as the no-break space it is.
std::string utf8FileName(std::string_view cp437Name);
// The name of a file in the current folder that matches the UTF-8 name in any case, as on the
// PC: the name itself when it exists, else the matching name that sorts first, else the name
// as given. A name on disk matches as UTF-8 or, as the game once wrote them, as raw
// code-page-437 bytes; one that reads as UTF-8 comes before one that reads only as raw bytes.
std::string fileNameInAnyCase(const std::string& name);
