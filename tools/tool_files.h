// Reading and writing the image tools' whole files: a failed write leaves no half-written file.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/scn_format.h"

namespace scn {

inline std::string readWhole(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw SourceError(fileName, 0, 0, "cannot be opened for reading");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw SourceError(fileName, 0, 0, "cannot be read");
    return bytes.str();
}

// Writes beside the target first, then renames.
inline void writeWhole(const std::string& fileName, const std::string& bytes) {
    const std::string temporary = fileName + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw SourceError(fileName, 0, 0, "cannot be created");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            throw SourceError(fileName, 0, 0, "cannot be written");
        }
    }
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw SourceError(fileName, 0, 0, "cannot be written");
    }
}

}  // namespace scn
