// The window's files: its size, place and modes remembered between runs in the configuration
// folder, and screenshots as PNG files in the desktop's pictures folder.
#include <fcntl.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/raster.h"
#include "platform/window/window_png.h"
#include "platform/window/window_settings.h"
#include "platform/window/window_state.h"

namespace window {

std::string readSmallFile(const std::string& path) {
    constexpr std::streamsize kLargest = 1 << 16;  // no file of settings or folder names is near it
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(static_cast<std::size_t>(kLargest), '\0');
    in.read(text.data(), kLargest);
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

namespace {

std::string configFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? std::string(home) + "/.config" : std::string();
}

// Writes bytes as a new file at path; false with the reason when it cannot. An existing file
// of that name is never touched.
bool writeNewFile(const std::string& path, const std::string& bytes, std::string& problem) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    const bool whole = done == bytes.size() && ::fsync(fd) == 0;
    if (!whole) problem = std::strerror(errno != 0 ? errno : EIO);
    if (::close(fd) != 0 && whole) {
        problem = std::strerror(errno);
        ::unlink(path.c_str());
        return false;
    }
    if (!whole) ::unlink(path.c_str());
    return whole;
}

}  // namespace

// The picture as the window shows it, 720 x 400, as a PNG in the desktop's pictures folder;
// the window's title says where (or why not) until the next key.
void saveScreenshot() {
    if (!windowState.presented.have) return;
    const std::string config = configFolder();
    const std::string folder = window::picturesFolder(
        config.empty() ? std::string() : readSmallFile(config + "/user-dirs.dirs"), std::getenv("HOME"));
    if (folder.empty()) {
        showNote("no screenshot: there is no home folder to put it in");
        return;
    }
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    const std::string png =
        window::encodePng(windowState.frame.data(), platform::kFrameWidth, platform::kFrameHeight);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string problem;
    for (int n = 1; n <= 99; ++n) {
        const std::string path = folder + "/mudglider-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".png";
        errno = 0;
        if (writeNewFile(path, png, problem)) {
            showNote("screenshot saved as " + path);
            return;
        }
        if (errno != EEXIST) break;
    }
    showNote("no screenshot in " + folder + ": " + problem);
}

std::string settingsPath() {
    return window::settingsFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

// The window's size, place, full-screen state and scaling, for the next run. Written to a new
// file renamed over the old one, so a failure leaves the old settings whole.
void saveSettings() {
    const std::string path = settingsPath();
    if (path.empty()) return;
    SDL_Window* shown = windowState.window.get();
    window::WindowSettings settings = window::parseWindowSettings(readSmallFile(path));
    settings.fullScreen = (SDL_GetWindowFlags(shown) & SDL_WINDOW_FULLSCREEN) != 0;
    settings.scaling = windowState.scaling;
    if (!settings.fullScreen) {
        SDL_GetWindowSize(shown, &settings.width, &settings.height);
        framePlace(shown, settings.x, settings.y);
        settings.placed = true;
    } else {
        if (windowState.windowedWidth > 0) {
            settings.width = windowState.windowedWidth;
            settings.height = windowState.windowedHeight;
        }
        if (windowState.windowedPlaced) {
            settings.x = windowState.windowedX;
            settings.y = windowState.windowedY;
            settings.placed = true;
        }
    }
    const std::filesystem::path file(path);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    const std::string temporary = path + ".new";
    std::string problem;
    ::unlink(temporary.c_str());
    if (!writeNewFile(temporary, window::formatWindowSettings(settings), problem)) {
        std::fprintf(stderr, "%s: the window's size is not remembered: %s: %s\n",
                     program_invocation_short_name, temporary.c_str(), problem.c_str());
        return;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "%s: the window's size is not remembered: %s: %s\n",
                     program_invocation_short_name, path.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
    }
}

}  // namespace window
