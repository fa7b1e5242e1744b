// The words of each file result, as the game reports them, and what error numbers mean.
#include "console/file_result.h"

#include <cerrno>

// Maps each FileResult to its message, and the errno value of a failed call to a FileResult, with
// one mapping for writes and another for names.
std::string fileResultText(FileResult result) {
    switch (result) {
    case FileResult::Ok: return "";
    case FileResult::FileNotFound: return "File not found";
    case FileResult::BadFileName: return "Bad file name";
    case FileResult::PathFileAccessError: return "Path/File access error";
    case FileResult::PastEnd: return "Input past end of file";
    case FileResult::Overflow: return "Overflow";
    case FileResult::NotOpen: return "Bad file name or number";
    case FileResult::DiskFull: return "Disk full";
    case FileResult::WriteError: return "Device I/O error";
    case FileResult::ItemTooLong: return "String too long";
    }
    // Reached only by a value that is none of the enumerators, since each has its case above.
    return "Unknown file error";
}

// A used-up quota and a file at its size limit count as a full disk, like ENOSPC.
FileResult writeFailure(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileResult::DiskFull;
    default: return FileResult::WriteError;
    }
}

FileResult nameFailure(int error) {
    switch (error) {
    case ENOENT: return FileResult::FileNotFound;
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL: return FileResult::BadFileName;
    // Any other number, such as EACCES, lands here.
    default: return FileResult::PathFileAccessError;
    }
}
