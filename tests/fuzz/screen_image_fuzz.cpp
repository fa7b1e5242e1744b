// Fuzz target: any file bytes through the screen image loader. It either loads the whole screen
// or ends the program with the missing-file message on a blank screen; it never writes outside
// the cell buffer (the address sanitizer watches that).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/program_end.h"
#include "console/screen.h"
#include "console/screen_image.h"
#include "tests/fuzz/scratch_folder.h"

namespace {
void require(bool holds) {
    if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = scratchFolder() + "/F.SCN";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    theConsole = Console{};
    setColor(14, 1);
    try {
        loadScreenImage(path);
        // A load changes the cells only; the colours stay.
        require(theConsole.attribute == 0x1E);
    } catch (const ProgramEnd& end) {
        require(!end.isError && end.status == 1 && end.finalText == kMissingFileMessage);
        require(rowText(1, 1, 50) == kMissingFileMessage);
        for (int row = 2; row <= kScreenRows; ++row) require(rowText(row) == std::string(80, ' '));
    }
    return 0;
}
