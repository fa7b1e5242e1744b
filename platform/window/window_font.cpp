// Reading the console font file; zlib reads gzipped and plain files alike.
#include "platform/window/window_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/psf_font.h"

namespace window {
namespace {

// No console font comes near this; a bigger file is not one.
constexpr std::size_t kLargestFont = 1 << 20;

// Ends the gzFile with the unique_ptr, so each early return in readFile closes it too. The result
// of gzclose is dropped, since by then the bytes are read or a problem is already noted.
struct GzCloser {
    void operator()(gzFile_s* file) const { gzclose(file); }
};

// The file's bytes, decompressed when gzipped, or nothing with the reason in problem.
std::optional<std::string> readFile(const std::string& path, std::string& problem) {
    // gzopen can return null without setting errno, so it is cleared first; otherwise a value left
    // by some earlier call would be reported as the reason.
    errno = 0;
    std::unique_ptr<gzFile_s, GzCloser> file(gzopen(path.c_str(), "rb"));
    if (!file) {
        problem = errno != 0 ? std::strerror(errno) : "it cannot be opened";
        return std::nullopt;
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const int got = gzread(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            int code = 0;
            const char* message = gzerror(file.get(), &code);
            // Z_ERRNO means the file system failed and errno holds the reason; for other codes
            // zlib's own message says what was wrong with the data.
            problem = code == Z_ERRNO ? std::strerror(errno) : std::string("it is not readable: ") + message;
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        // Checked after each block, so a small gzipped file that expands enormously is stopped at
        // most one buffer past the limit.
        if (bytes.size() > kLargestFont) {
            problem = "it is far too big for a console font";
            return std::nullopt;
        }
    }
    return bytes;
}

std::optional<platform::Font> tryFont(const std::string& path, std::string& problem) {
    std::optional<std::string> bytes = readFile(path, problem);
    if (!bytes) return std::nullopt;
    return platform::parsePsfFont(*bytes, problem);
}

}  // namespace

platform::Font loadConsoleFont(const std::string& file) {
    std::string problem;
    if (!file.empty()) {
        // A file asked for by name has no fallback: if it fails, the system fonts are not tried.
        if (auto font = tryFont(file, problem)) return *font;
        throw std::runtime_error("the console font " + file + " cannot be used: " + problem);
    }
    std::string tried;
    for (const char* path : kSystemFonts) {
        if (auto font = tryFont(path, problem)) return *font;
        // The next attempt may overwrite problem, so each reason is copied into the list before
        // the loop goes on.
        tried += std::string("\n  ") + path + ": " + problem;
    }
    throw std::runtime_error("no usable console font was found; tried:" + tried +
                             "\nInstall the console-data package, or name a PSF font with --font FILE.");
}

}  // namespace window
