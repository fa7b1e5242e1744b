// Fuzz target: any keys typed at a line input, then Enter, read as text and as a number. The
// line never holds more than 255 characters, nothing is written outside the screen, a number
// that comes back is finite, and the only way out besides Enter is Ctrl+C's *Break* ending.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/line_input.h"
#include "console/program_end.h"
#include "console/screen.h"
#include "platform/keys.h"
#include "tests/script_steps.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

// Byte 0 takes the next byte as a scan code (arrows, Home, End, Ins, Del, F-keys); a pointer
// byte 0xFF presses or lets go at a cell the next two bytes pick; any other byte is its key.
std::vector<headless::Step> keysFrom(const std::uint8_t* data, std::size_t size) {
    std::vector<headless::Step> steps;
    bool held = false;
    for (std::size_t at = 0; at < size; ++at) {
        if (data[at] == 0 && at + 1 < size) {
            steps.push_back(keyStep(platform::extendedKey(static_cast<char>(data[++at]))));
        } else if (data[at] == 0xFF && at + 2 < size) {
            held = !held;
            steps.push_back(pointerStep(held, false, 1 + data[at + 1] % 25, 1 + data[at + 2] % 80));
            at += 2;
        } else if (data[at] != '\r') {
            steps.push_back(keyStep(std::string(1, static_cast<char>(data[at]))));
        }
    }
    steps.push_back(keyStep("\r"));
    return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool asNumber = size > 0 && (data[0] & 1) != 0;
    const int row = size > 1 ? 1 + data[1] % 25 : 1;
    const int column = size > 2 ? 1 + data[2] % 80 : 1;
    const std::size_t skip = std::min<std::size_t>(size, 3);
    freshConsoleAndInput();
    moveCursor(row, column);
    std::vector<headless::Step> steps = keysFrom(data + skip, size - skip);
    // A number that cannot be read asks again: answer the next prompt with a plain 0.
    if (asNumber) {
        steps.push_back(keyStep("0"));
        steps.push_back(keyStep("\r"));
    }
    headless::setScript(std::move(steps));
    try {
        if (asNumber) {
            require(std::isfinite(inputNumber("? ")));
        } else {
            require(inputText("NAME: ").size() <= 255);
        }
        require(theConsole.cursorRow >= 1 && theConsole.cursorRow <= kScreenRows);
    } catch (const ProgramEnd& end) {
        require(end.finalText == "*Break*" && end.status == 130);
    } catch (const headless::ScriptEnd&) {
        // Asked again more often than the script answers (a bad number, then a bad 0 line).
    }
    return 0;
}
