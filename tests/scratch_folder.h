// A test's private scratch folder: a fresh one under $TMPDIR (or /tmp) with a name no other run
// can take (mkdtemp, mode 700), never inside the checkout, so several suites run side by side
// and a checkout of mode 700 stays out of the way. It is removed with everything in it when the
// object goes, however the test ended, even where the test took write permission away from a
// folder inside (which only root could remove as it is).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace scratch {

// A fresh folder named after what it is for ("/tmp/mudglider-records-a1B2c3"), as its full path
// without links, so that a test can compare it with the paths the game makes of it.
inline std::filesystem::path makeFolder(std::string_view purpose) {
    std::error_code noTemp;
    std::filesystem::path base = std::filesystem::temp_directory_path(noTemp);
    if (noTemp) base = "/tmp";
    std::string pattern = (base / ("mudglider-" + std::string(purpose) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder like " + pattern);
    }
    return std::filesystem::canonical(pattern);
}

// Gives the owner every permission on the folder and the folders inside it (links are not
// followed), so that what they hold can be removed by any user.
inline void allowRemoval(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::directory_iterator entry(folder, ignored), end; entry != end; entry.increment(ignored)) {
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored))
            allowRemoval(entry->path());
    }
}

// Removes the folder and everything in it; a folder already gone is no fault.
inline void removeFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ignored))) return;
    allowRemoval(folder);
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace scratch

class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view purpose = "test")
        : path_(scratch::makeFolder(purpose)) {}
    ~ScratchFolder() { scratch::removeFolder(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The place of a name inside the folder.
    std::string at(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
