// Finding the game folder and entering it, and file names matched in any case.
#include "core/game_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "console/screen_image.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace fs = std::filesystem;

// Where the installed images live: as built, and relative to the installed program, so that a
// tree installed under another root (DESTDIR, a package unpacked anywhere) finds its own.
#ifndef MG_DATA_DIR
#define MG_DATA_DIR "/usr/local/share/games/mudglider"
#endif
#ifndef MG_DATA_FROM_PROGRAM
#define MG_DATA_FROM_PROGRAM "../share/games/mudglider"
#endif
// The build tree the program was built in; a program run from there plays in its run/ folder.
#ifndef MG_BUILD_TREE
#define MG_BUILD_TREE ""
#endif

namespace {

constexpr const char* kImageNames[] = {"GLID1.SCN", "GLID2.SCN", "GLID3.SCN", "GLID4.SCN", "GLID5.SCN"};
constexpr const char* kOldWayImage = "GLID1.SCN";
constexpr const char* kFolderName = "mudglider";

bool holds(const std::string& folder, const char* name) {
    std::error_code ignored;
    return !folder.empty() && fs::exists(fs::path(folder) / name, ignored);
}

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (isAbsolute(home)) return home;
    const passwd* entry = ::getpwuid(::getuid());
    if (entry != nullptr && isAbsolute(entry->pw_dir)) return entry->pw_dir;
    return "";
}

}  // namespace

std::string perUserGameFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (isAbsolute(dataHome)) return (fs::path(dataHome) / kFolderName).string();
    const std::string home = homeFolder();
    if (home.empty()) return "";
    return (fs::path(home) / ".local" / "share" / kFolderName).string();
}

namespace {

std::string programFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? "" : program.parent_path().string();
}

bool sameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, error) && !error;
}

void addOnce(std::vector<std::string>& folders, const std::string& folder) {
    if (folder.empty()) return;
    for (const std::string& known : folders) {
        if (known == folder || sameFolder(known, folder)) return;
    }
    folders.push_back(folder);
}

// The game folder with the first data folder that holds every image it lacks; when none does,
// the missing-file error naming the folder and every data folder. The folders searched are
// those the images are then looked for in: the game folder, and the data folder taken. A
// folder that lacks none still takes the first data folder with all five, for an image taken
// out of it while a game is on.
FolderChoice withImages(GameFolder gameFolder, const std::vector<std::string>& dataFolders) {
    gameFolder.searched = {gameFolder.folder};
    std::vector<const char*> lacking;
    for (const char* name : kImageNames) {
        if (!holds(gameFolder.folder, name)) lacking.push_back(name);
    }
    const bool lacksNone = lacking.empty();
    if (lacksNone) lacking.assign(std::begin(kImageNames), std::end(kImageNames));
    for (const std::string& data : dataFolders) {
        if (sameFolder(data, gameFolder.folder)) continue;
        if (std::all_of(lacking.begin(), lacking.end(),
                        [&](const char* name) { return holds(data, name); })) {
            gameFolder.imageFallback = data;
            gameFolder.searched.push_back(data);
            return {gameFolder, "", false};
        }
    }
    if (lacksNone) return {gameFolder, "", false};
    for (const std::string& data : dataFolders) addOnce(gameFolder.searched, data);
    return {gameFolder, missingFileText(gameFolder.searched), true};
}

}  // namespace

GamePlaces gamePlaces() {
    GamePlaces places;
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (!error) places.currentFolder = current.string();
    const std::string program = programFolder();
    const std::string buildTree = MG_BUILD_TREE;
    if (!buildTree.empty() && sameFolder(program, buildTree)) {
        const std::string run = (fs::path(buildTree) / "run").string();
        places.perUserFolder = run;
        places.dataFolders.push_back(run);
        return places;
    }
    places.perUserFolder = perUserGameFolder();
    if (!program.empty()) {
        addOnce(places.dataFolders, (fs::path(program) / MG_DATA_FROM_PROGRAM).lexically_normal().string());
    }
    addOnce(places.dataFolders, MG_DATA_DIR);
    return places;
}

FolderChoice chooseGameFolder(const GamePlaces& places, std::string_view dirOption) {
    if (!dirOption.empty()) {
        fs::path dir(dirOption);
        if (dir.is_relative()) {
            if (places.currentFolder.empty()) {
                return {{}, "Cannot find the current folder, so --dir " + dir.string() + " names no folder", false};
            }
            dir = fs::path(places.currentFolder) / dir;
        }
        dir = dir.lexically_normal();
        std::string folder = dir.string();
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0) {
            return {{}, "Cannot use " + folder + " as the game folder: " + std::strerror(errno), false};
        }
        if (!S_ISDIR(info.st_mode)) {
            return {{}, "Cannot use " + folder + " as the game folder: " + std::strerror(ENOTDIR), false};
        }
        return withImages({folder, "", {}, false}, places.dataFolders);
    }
    if (holds(places.currentFolder, kOldWayImage)) {
        return withImages({places.currentFolder, "", {}, false}, places.dataFolders);
    }
    if (places.perUserFolder.empty()) {
        return {{}, "Cannot find a folder for the game: no home folder (HOME) is set", false};
    }
    return withImages({places.perUserFolder, "", {}, true}, places.dataFolders);
}

std::string enterGameFolder(const GameFolder& gameFolder) {
    if (gameFolder.create) {
        // Made private to the player, as the user's data folders are.
        fs::path made;
        for (const fs::path& part : fs::path(gameFolder.folder)) {
            made /= part;
            if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
                return "Cannot create the game folder " + gameFolder.folder + ": " + std::strerror(errno);
            }
        }
    }
    if (::chdir(gameFolder.folder.c_str()) != 0) {
        return "Cannot enter the game folder " + gameFolder.folder + ": " + std::strerror(errno);
    }
    setImageFolders(gameFolder.imageFallback, gameFolder.searched);
    return "";
}

namespace {

// The letters of code page 437 that have both cases there: lower case, upper case.
// The pairs four to a row, each row with its letters.
// clang-format off
constexpr std::pair<unsigned char, unsigned char> kAccentedCases[] = {
    {0x82, 0x90}, {0xA4, 0xA5}, {0x81, 0x9A}, {0x84, 0x8E},  // é ñ ü ä
    {0x94, 0x99}, {0x86, 0x8F}, {0x91, 0x92}, {0x87, 0x80},  // ö å æ ç
};
// clang-format on

constexpr unsigned char kNoBreakSpace = 0xFF;

// The code-page-437 bytes of a UTF-8 name; none when the name is not UTF-8 or holds a
// character the code page lacks.
std::optional<std::string> cp437FromUtf8(std::string_view name) {
    std::string bytes;
    while (!name.empty()) {
        const platform::Utf8Step step = platform::decodeUtf8(name);
        if (step.status != platform::Utf8::Whole) return std::nullopt;
        const int byte = platform::cp437FromUnicode(step.value);
        if (byte < 0) return std::nullopt;
        bytes += static_cast<char>(byte);
        name.remove_prefix(step.length);
    }
    return bytes;
}

}  // namespace

std::string fileNameUpperCase(std::string_view cp437Name) {
    std::string result{cp437Name};
    for (char& c : result) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 'a' && byte <= 'z') c = static_cast<char>(byte - 'a' + 'A');
        for (const auto& [lower, upper] : kAccentedCases) {
            if (byte == lower) c = static_cast<char>(upper);
        }
    }
    return result;
}

std::string utf8FileName(std::string_view cp437Name) {
    std::string name;
    for (const char c : cp437Name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            name += c;  // ASCII as itself: a byte 0 stays a name the file system refuses
        } else {
            platform::appendUtf8(name, byte == kNoBreakSpace ? U'\u00A0' : platform::kCp437Glyphs[byte]);
        }
    }
    return name;
}

std::string fileNameInAnyCase(const std::string& name) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0) return name;
    const std::string wanted = fileNameUpperCase(cp437FromUtf8(name).value_or(name));
    std::string found;
    bool foundAsUtf8 = false;
    std::error_code error;
    for (fs::directory_iterator entry(".", error), end; !error && entry != end; entry.increment(error)) {
        const std::string candidate = entry->path().filename().string();
        const std::optional<std::string> decoded = cp437FromUtf8(candidate);
        const bool asUtf8 = decoded && fileNameUpperCase(*decoded) == wanted;
        if (!asUtf8 && fileNameUpperCase(candidate) != wanted) continue;
        const bool better = found.empty() || (asUtf8 && !foundAsUtf8) ||
                            (asUtf8 == foundAsUtf8 && candidate < found);
        if (better) {
            found = candidate;
            foundAsUtf8 = asUtf8;
        }
    }
    return found.empty() ? name : found;
}
