// Record files: the one open file, written atomically through a temporary file and read back
// item by item by a tolerant reader.
#include "console/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>

#include "console/number_text.h"
#include "console/reading.h"

namespace {

constexpr int kEndOfFile = -1;
constexpr int kCtrlZ = 26;

// A file open for reading, taken a byte at a time through a small buffer.
struct Reader {
    int fd = -1;
    char buffer[4096];
    std::size_t position = 0;
    std::size_t length = 0;
    bool atEnd = false;      // the end of the file, or a read error, was met
    bool readError = false;
    bool tooLong = false;    // an item ran past kLongestItem: nothing more is read

    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() {
        if (fd >= 0) ::close(fd);
    }

    // The next byte without taking it, or kEndOfFile. Byte 26 is passed through here: whether
    // it ends the file depends on where it stands (see collectQuoted).
    int peek() {
        if (position == length && !atEnd) fill();
        if (position == length) return kEndOfFile;
        return static_cast<unsigned char>(buffer[position]);
    }
    int get() {
        const int c = peek();
        if (c != kEndOfFile) ++position;
        return c;
    }
    // As peek, but byte 26 outside a quoted text is the end of the file, and stays so.
    int peekOutside() {
        const int c = peek();
        if (c == kCtrlZ) {
            atEnd = true;
            position = length = 0;
            return kEndOfFile;
        }
        return c;
    }
    int getOutside() {
        const int c = peekOutside();
        if (c != kEndOfFile) ++position;
        return c;
    }

private:
    void fill() {
        position = length = 0;
        while (true) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                length = static_cast<std::size_t>(got);
                return;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) readError = true;
            atEnd = true;
            return;
        }
    }
};

// A file open for writing: every byte goes to a temporary file beside the target, which
// replaces the target only in closeFile(). Destroying it uncommitted removes the temporary
// file, so a program that ends with the file open leaves the old file as it was. Only in a
// folder that refuses new files is an existing, writable target written in place.
struct Writer {
    int fd = -1;
    std::string temporaryPath;
    std::string targetPath;
    std::string directory;
    bool inPlace = false;  // writing the target itself: the folder takes no temporary file
    std::string pending;   // in place: every record, written over the file only when closed
    FileResult failure = FileResult::Ok;  // the first failure; every later call returns it

    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { discard(); }

    void discard() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!temporaryPath.empty()) ::unlink(temporaryPath.c_str());
        temporaryPath.clear();
    }
};

// Held from the temporary file's creation until it is renamed or removed. A write past the
// file size limit then fails as a full disk does instead of ending the program, and a signal
// that ends the program waits until the save is over, so no temporary file is left behind.
struct WriteGuard {
    struct sigaction previousSizeAction {};
    sigset_t previousMask{};

    WriteGuard() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &previousSizeAction);
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previousMask);
    }
    ~WriteGuard() {
        ::sigaction(SIGXFSZ, &previousSizeAction, nullptr);
        ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);  // a signal held meanwhile acts now
    }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
};

// The one open file of the game. The guard outlives the writer it covers.
std::optional<WriteGuard> writeGuard;
std::optional<Reader> reader;
std::optional<Writer> writer;

void abandonOpenFile() {
    reader.reset();
    writer.reset();
    writeGuard.reset();
}

FileResult writeFailure(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FileResult::DiskFull;
    default:
        return FileResult::WriteError;
    }
}

FileResult nameFailure(int error) {
    switch (error) {
    case ENOENT:
        return FileResult::FileNotFound;
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
        return FileResult::BadFileName;
    default:
        return FileResult::PathFileAccessError;
    }
}

bool hasNulByte(std::string_view name) { return name.find('\0') != std::string_view::npos; }

std::string quoted(std::string_view text) {
    // A quote inside the text is written twice; the reader takes two quotes inside a quoted
    // text as one. Texts without quotes are written exactly as before: quote, bytes, quote.
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

std::string itemBytes(const RecordItem& item) {
    if (const auto* integer = std::get_if<std::int16_t>(&item)) return std::to_string(*integer);
    if (const auto* number = std::get_if<double>(&item)) return numberDigits(*number);
    return quoted(std::get<std::string>(item));
}

bool writeAll(int fd, const std::string& bytes, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            error = wrote < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Writes all the bytes from the given offset on; false with the error when any is not written.
bool writeAllAt(int fd, std::string_view bytes, off_t offset, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                       offset + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            error = wrote < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Reads up to `length` bytes from the start of the file.
bool readStart(int fd, std::size_t length, std::string& bytes, int& error) {
    bytes.assign(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes.data() + done, length - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            return false;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

// Writes the new contents over the file itself without ever leaving it empty or cut short:
// its old bytes under the new ones are kept first, the new ones written and synced, and only
// then is the file cut to the new length. Any failure puts the old bytes and length back, so
// the file is as it was, as after a failed replacement.
FileResult writeOver(int fd, const std::string& contents) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return writeFailure(errno);
    const std::size_t oldLength = static_cast<std::size_t>(info.st_size);
    std::string under;
    int error = 0;
    if (!readStart(fd, contents.size() < oldLength ? contents.size() : oldLength, under, error)) {
        return writeFailure(error);
    }
    bool written = writeAllAt(fd, contents, 0, error) && ::fsync(fd) == 0;
    if (!written && error == 0) error = errno;
    if (written && contents.size() < oldLength) {
        written = ::ftruncate(fd, static_cast<off_t>(contents.size())) == 0 && ::fsync(fd) == 0;
        if (!written) error = errno;
    }
    if (written) return FileResult::Ok;
    // The old bytes back over whatever part of the new ones got in, and the old length (a
    // longer new file grew it). These stay within the old file's room, so they can be written.
    int ignored = 0;
    writeAllAt(fd, under, 0, ignored);
    if (contents.size() > oldLength) ::ftruncate(fd, static_cast<off_t>(oldLength));
    ::fsync(fd);
    return writeFailure(error);
}

// Creates a fresh temporary file in the directory with the ordinary permissions of a new file.
int createTemporary(const std::string& directory, std::string& path) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        char name[64];
        std::snprintf(name, sizeof name, ".mudglider-%ld-%u-%lx.tmp", static_cast<long>(::getpid()),
                      ++counter, static_cast<unsigned long>(now.tv_nsec));
        path = directory + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

void syncDirectory(const std::string& directory) {
    // After the rename, so that the new name survives a crash; a file system that cannot sync
    // a directory has already done all it can.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Takes the next item's raw text (step 2 of reading an item). Returns false when nothing is
// left at all. `quotedText` tells whether it was a text between quotes.
bool collectItem(Reader& in, bool isNumber, std::string& raw, bool& quotedText) {
    raw.clear();
    quotedText = false;
    // Takes a run of spaces, unless it is longer than any item may be.
    auto skipBlanks = [&in] {
        std::size_t blanks = 0;
        while (in.peekOutside() == ' ') {
            in.get();
            if (++blanks > kLongestItem) {
                in.tooLong = true;
                return false;
            }
        }
        return true;
    };
    if (!skipBlanks()) return false;
    int c = in.peekOutside();
    if (c == kEndOfFile) return false;
    // Keeps one more byte of the item, unless that makes it longer than any item may be.
    auto keep = [&in, &raw](int byte) {
        if (raw.size() == kLongestItem) {
            in.tooLong = true;
            return false;
        }
        raw += static_cast<char>(byte);
        return true;
    };

    auto consumeSeparator = [&in, &skipBlanks] {
        if (!skipBlanks()) return;
        const int next = in.peekOutside();
        if (next == ',') {
            in.get();
        } else if (next == '\r') {
            in.get();
            if (in.peekOutside() == '\n') in.get();
        }
    };

    if (!isNumber && c == '"') {
        // Inside quotes every byte is kept, line ends and byte 26 included, so any name the
        // game writes reads back; two quotes stand for one. The end of the file ends the item.
        in.get();
        quotedText = true;
        while ((c = in.get()) != kEndOfFile) {
            if (c == '"') {
                if (in.peek() != '"') break;
                in.get();
            }
            if (!keep(c)) return false;
        }
        consumeSeparator();
        return !in.tooLong;
    }
    while ((c = in.peekOutside()) != kEndOfFile) {
        if (c == ',') {
            in.get();
            break;
        }
        if (c == '\r') {
            in.get();
            if (in.peekOutside() == '\n') in.get();
            break;
        }
        if (isNumber && c == ' ') {
            consumeSeparator();
            if (in.tooLong) return false;
            break;
        }
        in.get();
        if (!isNumber && c == '\n') continue;
        if (!keep(c)) return false;
    }
    return true;
}

// Step 1 to 3 of reading one item: the raw text, or why there is none.
FileResult nextItem(bool isNumber, std::string& raw, bool& quotedText) {
    if (!reader) return FileResult::NotOpen;
    if (reader->tooLong) return FileResult::ItemTooLong;
    const bool found = collectItem(*reader, isNumber, raw, quotedText);
    if (reader->readError) return FileResult::PathFileAccessError;
    if (reader->tooLong) return FileResult::ItemTooLong;
    return found ? FileResult::Ok : FileResult::PastEnd;
}

FileResult readNumberItem(double& value) {
    std::string raw;
    bool quotedText = false;
    const FileResult result = nextItem(true, raw, quotedText);
    if (result != FileResult::Ok) return result;
    const NumberReading reading = readNumberPrefix(raw);
    if (reading.failure == ReadFailure::Overflow) return FileResult::Overflow;
    value = reading.value;
    return FileResult::Ok;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

namespace {

constexpr std::string_view kTemporaryPrefix = ".mudglider-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// The process that made a temporary file, from its name (.mudglider-PID-COUNT-STAMP.tmp), or
// -1 when the name is not one of ours.
long temporaryFileOwner(std::string_view name) {
    if (name.size() <= kTemporaryPrefix.size() + kTemporarySuffix.size() ||
        name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix) {
        return -1;
    }
    name.remove_prefix(kTemporaryPrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    long pid = 0;
    std::size_t at = 0;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && pid < 1'000'000'000) {
        pid = pid * 10 + (name[at] - '0');
        ++at;
    }
    if (at == 0 || at == name.size() || name[at] != '-' || pid <= 0) return -1;
    return pid;
}

// Whether the process runs: one we may not signal runs all the same. This program's own
// files are never open when the folder is cleared, so they count as left behind.
bool processRuns(long pid) {
    if (pid == static_cast<long>(::getpid())) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

void removeAbandonedTemporaryFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const long owner = temporaryFileOwner(name);
        if (owner < 0 || processRuns(owner)) continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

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
    if (fileName.empty() || hasNulByte(fileName)) return FileResult::BadFileName;
    const std::string target{fileName};
    const std::size_t slash = target.rfind('/');
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return FileResult::BadFileName;
    const long nameMax = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    if (base.size() > static_cast<std::size_t>(nameMax > 0 ? nameMax : NAME_MAX)) {
        return FileResult::BadFileName;
    }

    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    struct stat link {};
    if (replacing) {
        // A directory or a device is not ours to replace, nor is a file we may not write.
        if (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0) {
            return FileResult::PathFileAccessError;
        }
    } else if (errno == ELOOP && ::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // A link that leads round in a circle is broken, as one that leads nowhere: the new
        // file takes the link's place.
    } else if (errno != ENOENT) {
        const FileResult failure = nameFailure(errno);
        return failure == FileResult::FileNotFound ? FileResult::PathFileAccessError : failure;
    }

    std::string temporary;
    writeGuard.emplace();
    int fd = createTemporary(directory, temporary);
    bool inPlace = false;
    if (fd < 0 && (errno == EACCES || errno == EPERM) && replacing) {
        // A folder that takes no new files, holding a file we may write (a shared install's
        // GLID.CFG): the file itself is written over when it is closed, as there is no other
        // way to keep the new record. It must be readable too, so that its old bytes can be put
        // back if that write fails.
        fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
        inPlace = fd >= 0;
        if (!inPlace) errno = EACCES;
    }
    if (fd < 0) {
        const int error = errno;
        writeGuard.reset();
        if (error == ENOSPC || error == EDQUOT) return FileResult::DiskFull;
        return nameFailure(error) == FileResult::BadFileName ? FileResult::BadFileName
                                                             : FileResult::PathFileAccessError;
    }
    // The new file keeps the permissions of the one it replaces.
    if (replacing && !inPlace) ::fchmod(fd, old.st_mode & 07777);
    writer.emplace();
    writer->fd = fd;
    writer->temporaryPath = temporary;
    writer->inPlace = inPlace;
    writer->targetPath = target;
    writer->directory = directory;
    return FileResult::Ok;
}

FileResult writeRecord(const std::vector<RecordItem>& items) {
    if (!writer) return FileResult::NotOpen;
    if (writer->failure != FileResult::Ok) return writer->failure;
    std::string bytes;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) bytes += ',';
        bytes += itemBytes(items[i]);
    }
    bytes += "\r\n";
    if (writer->inPlace) {
        writer->pending += bytes;
        return FileResult::Ok;
    }
    int error = 0;
    if (!writeAll(writer->fd, bytes, error)) {
        writer->failure = writeFailure(error);
        writer->discard();
    }
    return writer->failure;
}

FileResult readInteger(std::int16_t& value) {
    double number = 0;
    const FileResult result = readNumberItem(number);
    if (result != FileResult::Ok) return result;
    const double whole = roundHalfEven(number);
    if (whole < -32768 || whole > 32767) return FileResult::Overflow;
    value = static_cast<std::int16_t>(whole);
    return FileResult::Ok;
}

FileResult readDouble(double& value) { return readNumberItem(value); }

FileResult readText(std::string& value) {
    std::string raw;
    bool quotedText = false;
    const FileResult result = nextItem(false, raw, quotedText);
    if (result != FileResult::Ok) return result;
    if (quotedText) {
        value = raw;
        return FileResult::Ok;
    }
    // Without quotes: leading blanks and trailing spaces go; a quote after the leading blanks
    // still opens a quoted text that runs to the next quote.
    std::size_t start = 0;
    while (start < raw.size() && isBlank(raw[start])) ++start;
    if (start < raw.size() && raw[start] == '"') {
        const std::size_t close = raw.find('"', start + 1);
        value = raw.substr(start + 1, close == std::string::npos ? std::string::npos
                                                                 : close - start - 1);
        return FileResult::Ok;
    }
    std::size_t end = raw.size();
    while (end > start && raw[end - 1] == ' ') --end;
    value = raw.substr(start, end - start);
    return FileResult::Ok;
}

FileResult closeFile() {
    if (reader) {
        reader.reset();
        return FileResult::Ok;
    }
    if (!writer) return FileResult::Ok;
    Writer& out = *writer;
    FileResult result = out.failure;
    if (result == FileResult::Ok && out.inPlace) result = writeOver(out.fd, out.pending);
    if (result == FileResult::Ok && !out.inPlace && ::fsync(out.fd) != 0) result = writeFailure(errno);
    if (result == FileResult::Ok) {
        const int fd = out.fd;
        out.fd = -1;
        if (::close(fd) != 0) result = writeFailure(errno);
    }
    if (result == FileResult::Ok && !out.inPlace &&
        ::rename(out.temporaryPath.c_str(), out.targetPath.c_str()) != 0) {
        const int error = errno;
        if (error == ENOSPC || error == EDQUOT) result = FileResult::DiskFull;
        else if (nameFailure(error) == FileResult::BadFileName) result = FileResult::BadFileName;
        else result = FileResult::PathFileAccessError;
    }
    if (result == FileResult::Ok) {
        out.temporaryPath.clear();  // it is the target now
        syncDirectory(out.directory);
    }
    writer.reset();  // removes the temporary file if it is still there
    writeGuard.reset();
    return result;
}

std::string fileResultText(FileResult result) {
    switch (result) {
    case FileResult::Ok:
        return "";
    case FileResult::FileNotFound:
        return "File not found";
    case FileResult::BadFileName:
        return "Bad file name";
    case FileResult::PathFileAccessError:
        return "Path/File access error";
    case FileResult::PastEnd:
        return "Input past end of file";
    case FileResult::Overflow:
        return "Overflow";
    case FileResult::NotOpen:
        return "Bad file name or number";
    case FileResult::DiskFull:
        return "Disk full";
    case FileResult::WriteError:
        return "Device I/O error";
    case FileResult::ItemTooLong:
        return "String too long";
    }
    return "Unknown file error";
}
