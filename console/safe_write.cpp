// The safe write: a temporary file renamed over the target, or, in a folder that takes no new
// files, the target written over with its old bytes kept until the new ones are safe.
#include "console/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

namespace {

constexpr std::string_view kTemporaryPrefix = ".mudglider-";
constexpr std::string_view kTemporarySuffix = ".tmp";

bool hasNulByte(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// Writes all the bytes, at the file's own position or, given an offset, from that offset on;
// false with the error when any is not written.
bool writeAll(int fd, std::string_view bytes, int& error, off_t offset = -1) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const char* from = bytes.data() + done;
        const std::size_t left = bytes.size() - done;
        const ssize_t wrote = offset < 0 ? ::write(fd, from, left)
                                         : ::pwrite(fd, from, left, offset + static_cast<off_t>(done));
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
    bool written = writeAll(fd, contents, error, 0) && ::fsync(fd) == 0;
    if (!written && error == 0) error = errno;
    if (written && contents.size() < oldLength) {
        written = ::ftruncate(fd, static_cast<off_t>(contents.size())) == 0 && ::fsync(fd) == 0;
        if (!written) error = errno;
    }
    if (written) return FileResult::Ok;
    // The old bytes back over whatever part of the new ones got in, and the old length (a
    // longer new file grew it). These stay within the old file's room, so they can be written.
    int ignored = 0;
    writeAll(fd, under, ignored, 0);
    [[maybe_unused]] const bool shortened = contents.size() <= oldLength ||
                                            ::ftruncate(fd, static_cast<off_t>(oldLength)) == 0;
    ::fsync(fd);
    return writeFailure(error);
}

// Creates a fresh temporary file in the directory with the ordinary permissions of a new file:
// .mudglider-PID-COUNT-STAMP.tmp, locked (flock) for as long as its writer has it open, which
// is what tells a clearing that the write is still going on.
int createTemporary(const std::string& directory, std::string& path) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        char name[64];
        std::snprintf(name, sizeof name, "%.*s%ld-%u-%lx%.*s",
                      static_cast<int>(kTemporaryPrefix.size()), kTemporaryPrefix.data(),
                      static_cast<long>(::getpid()), ++counter, static_cast<unsigned long>(now.tv_nsec),
                      static_cast<int>(kTemporarySuffix.size()), kTemporarySuffix.data());
        path = directory + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            // A fresh file no one else has open: the lock is had at once (a file system
            // without locks leaves the young file to the clearing's age rule).
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST) return fd;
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

// The process that made a temporary file, from its name, or -1 when the name is not one of ours.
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

// Whether the process runs: one we may not signal runs all the same. The number alone tells
// nothing of a file older than a moment: it may have been given to another process since.
// This program's own writes hold their locks, so a file under its number is an earlier run's.
bool processRuns(long pid) {
    if (pid == static_cast<long>(::getpid())) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A file its writer may have only just made, before it took the lock on it.
constexpr time_t kJustMadeSeconds = 60;

// Whether the temporary file is a leftover: no writer holds its lock, and either the process
// of its name is gone or it was last written longer ago than a write takes. A leftover is
// removed while the clearing holds its lock, so that no writer can be on it meanwhile.
void removeIfLeftOver(const std::string& path, long owner) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    const bool plainFile = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (plainFile && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const bool old = ::time(nullptr) - info.st_mtime > kJustMadeSeconds;
        if (old || !processRuns(owner)) ::unlink(path.c_str());
    }
    ::close(fd);
}

}  // namespace

// A write past the file size limit fails as a full disk does instead of ending the program,
// and a signal that ends the program waits until the write is over.
SafeWrite::SignalHold::SignalHold() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previousSizeAction);
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previousMask);
}

SafeWrite::SignalHold::~SignalHold() {
    ::sigaction(SIGXFSZ, &previousSizeAction, nullptr);
    ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);  // a signal held meanwhile acts now
}

SafeWrite::~SafeWrite() {
    discard();
    hold_.reset();  // the hold outlives the file it covers
}

void SafeWrite::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

FileResult SafeWrite::open(std::string_view fileName) {
    discard();
    hold_.reset();
    inPlace_ = false;
    pending_.clear();
    failure_ = FileResult::NotOpen;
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
    hold_.emplace();
    int fd = createTemporary(directory, temporary);
    bool inPlace = false;
    if (fd < 0 && (errno == EACCES || errno == EPERM) && replacing) {
        // A folder that takes no new files, holding a file we may write (a shared install's
        // GLID.CFG): the file itself is written over at the commit, as there is no other way
        // to keep the new bytes. It must be readable too, so that its old bytes can be put
        // back if that write fails.
        fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
        inPlace = fd >= 0;
        if (!inPlace) errno = EACCES;
    }
    if (fd < 0) {
        const int error = errno;
        hold_.reset();
        if (error == ENOSPC || error == EDQUOT) return FileResult::DiskFull;
        return nameFailure(error) == FileResult::BadFileName ? FileResult::BadFileName
                                                             : FileResult::PathFileAccessError;
    }
    // The new file keeps the permissions of the one it replaces.
    if (replacing && !inPlace) ::fchmod(fd, old.st_mode & 07777);
    fd_ = fd;
    temporaryPath_ = temporary;
    inPlace_ = inPlace;
    targetPath_ = target;
    directory_ = directory;
    failure_ = FileResult::Ok;
    return FileResult::Ok;
}

FileResult SafeWrite::write(std::string_view bytes) {
    if (failure_ != FileResult::Ok) return failure_;
    if (inPlace_) {
        pending_ += bytes;
        return FileResult::Ok;
    }
    int error = 0;
    if (!writeAll(fd_, bytes, error)) {
        failure_ = writeFailure(error);
        discard();
    }
    return failure_;
}

FileResult SafeWrite::commit() {
    FileResult result = failure_;
    if (result == FileResult::Ok && inPlace_) result = writeOver(fd_, pending_);
    if (result == FileResult::Ok && !inPlace_ && ::fsync(fd_) != 0) result = writeFailure(errno);
    if (result == FileResult::Ok) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) result = writeFailure(errno);
    }
    if (result == FileResult::Ok && !inPlace_ && ::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
        const int error = errno;
        if (error == ENOSPC || error == EDQUOT) result = FileResult::DiskFull;
        else if (nameFailure(error) == FileResult::BadFileName) result = FileResult::BadFileName;
        else result = FileResult::PathFileAccessError;
    }
    if (result == FileResult::Ok) {
        temporaryPath_.clear();  // it is the target now
        syncDirectory(directory_);
    }
    discard();  // removes the temporary file if it is still there
    hold_.reset();
    failure_ = result == FileResult::Ok ? FileResult::NotOpen : result;
    return result;
}

void removeAbandonedTemporaryFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const long owner = temporaryFileOwner(name);
        if (owner >= 0) removeIfLeftOver(folder + "/" + name, owner);
    }
    ::closedir(dir);
}
