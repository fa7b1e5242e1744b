// Record files: the one open file of the game, read a chunk at a time by the record syntax's
// reader, or written through the safe write.
#include "console/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "console/record_syntax.h"
#include "console/safe_write.h"

namespace {

// A file open for reading, handed to the reader through a small buffer.
struct FileReader {
    int fd = -1;
    char buffer[4096];
    RecordReader items{[this](std::string_view& chunk) { return fill(chunk); }};

    FileReader() = default;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader() {
        if (fd >= 0) ::close(fd);
    }

    bool fill(std::string_view& chunk) {
        while (true) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got >= 0) {
                chunk = std::string_view(buffer, static_cast<std::size_t>(got));
                return true;
            }
            if (errno != EINTR) return false;
        }
    }
};

// The one open file of the game.
std::optional<FileReader> reader;
std::optional<SafeWrite> writer;

void abandonOpenFile() {
    reader.reset();
    writer.reset();
}

bool hasNulByte(std::string_view name) { return name.find('\0') != std::string_view::npos; }

}  // namespace

FileResult openForReading(std::string_view fileName) {
    abandonOpenFile();
    if (fileName.empty() || hasNulByte(fileName)) return FileResult::BadFileName;
    const std::string path{fileName};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nameFailure(errno);
    struct stat info {};
    // Only a plain file: a directory cannot be read and a pipe would wait for ever.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileResult::PathFileAccessError;
    }
    reader.emplace();
    reader->fd = fd;
    return FileResult::Ok;
}

FileResult openForWriting(std::string_view fileName) {
    abandonOpenFile();
    writer.emplace();
    const FileResult result = writer->open(fileName);
    if (result != FileResult::Ok) writer.reset();
    return result;
}

FileResult writeRecord(const std::vector<RecordItem>& items) {
    if (!writer) return FileResult::NotOpen;
    return writer->write(recordBytes(items));
}

FileResult readInteger(std::int16_t& value) {
    return reader ? reader->items.readInteger(value) : FileResult::NotOpen;
}

FileResult readDouble(double& value) {
    return reader ? reader->items.readDouble(value) : FileResult::NotOpen;
}

FileResult readText(std::string& value) {
    return reader ? reader->items.readText(value) : FileResult::NotOpen;
}

FileResult closeFile() {
    if (reader) {
        reader.reset();
        return FileResult::Ok;
    }
    if (!writer) return FileResult::Ok;
    const FileResult result = writer->commit();
    writer.reset();
    return result;
}
