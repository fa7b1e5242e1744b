// The screen image loader: copies a whole-screen image file into the console's cells, or ends
// the program with the missing-file message when the file cannot be loaded.
#include "console/screen_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/program_end.h"
#include "console/screen.h"

namespace {

constexpr int kHeaderBytes = 7;
constexpr long kCellBufferAddress = 0xB8000;  // segment B800h, offset 0: the first cell

std::string imageFallback;
std::vector<std::string> imageSearched;

struct LoadedImage {
    long destination = 0;  // byte of the cell buffer where the data goes
    std::array<std::uint8_t, kScreenBytes> data{};
    long length = 0;
};

unsigned word(const std::array<char, kHeaderBytes>& header, int at) {
    return static_cast<unsigned>(static_cast<unsigned char>(header[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(header[at + 1])) << 8;
}

// The open file, closed on every way out.
struct OpenFile {
    int fd = -1;
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

bool readExactly(int fd, char* into, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, into, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The image file of that name in the game folder, else in the fallback folder.
int openImage(const std::string& fileName) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(fileName.c_str(), kFlags);
    if (fd >= 0 || errno != ENOENT || imageFallback.empty()) return fd;
    return ::open((imageFallback + "/" + fileName).c_str(), kFlags);
}

// Reads the header and its data; the file is closed when this returns. Nothing when the file
// cannot be opened, is not a plain file (a named pipe would wait for a writer for ever), is
// short, or names a place outside the cell buffer: an image may only ever write the screen.
// An image the game folder holds is used even when it is bad: the player's artwork comes first.
std::optional<LoadedImage> readImage(const std::string& fileName) {
    OpenFile file(openImage(fileName));
    if (file.fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::array<char, kHeaderBytes> header{};
    if (!readExactly(file.fd, header.data(), kHeaderBytes)) return std::nullopt;
    LoadedImage image;
    image.destination = static_cast<long>(word(header, 1)) * 16 + word(header, 3) - kCellBufferAddress;
    image.length = word(header, 5);
    if (image.destination < 0 || image.destination + image.length > kScreenBytes) {
        return std::nullopt;
    }
    if (!readExactly(file.fd, reinterpret_cast<char*>(image.data.data()),
                     static_cast<std::size_t>(image.length))) {
        return std::nullopt;
    }
    return image;
}

}  // namespace

void loadScreenImage(std::string_view fileName) {
    std::optional<LoadedImage> image = readImage(std::string(fileName));
    if (!image) {
        resetTextMode();
        writeLine(kMissingFileMessage);
        endProgramFailed(1, missingFileText(imageSearched));
    }
    for (long i = 0; i < image->length; ++i) {
        theConsole.cells[image->destination + i] = image->data[i];
    }
}

void setImageFolders(std::string fallbackFolder, std::vector<std::string> searchedFolders) {
    imageFallback = std::move(fallbackFolder);
    imageSearched = std::move(searchedFolders);
}

std::string missingFileText(const std::vector<std::string>& searchedFolders) {
    std::string text = kMissingFileMessage;
    if (searchedFolders.empty()) return text;
    text += "\nLooked for GLID1.SCN to GLID5.SCN in:";
    for (const std::string& folder : searchedFolders) text += "\n  " + folder;
    return text;
}
