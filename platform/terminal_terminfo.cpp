// Reads the terminal's capabilities through ncursesw's terminfo layer (no curses window layer:
// the back end keeps its own front buffer so that a frame leaves in one write).
#include "platform/terminal_terminfo.h"

#include <cstdlib>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/terminal_keys.h"

namespace terminal {
namespace {

// Without the padding delays ("$<5>") some descriptions ask for: they are meant for tputs,
// which pads slow serial lines; the game writes its strings itself, to terminals that need none.
std::string unpadded(const char* value) {
    // Copies the text and drops each complete padding mark, so "ab$<5/>c" comes out as "abc". The
    // mark can sit anywhere in the string, and several may occur.
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            // The scan needs no length check, because the closing zero byte is not among the
            // accepted characters and stops it.
            const char* end = p + 2;
            while ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/') ++end;
            // Only a closed mark is skipped: p moves to the '>' and the loop's ++p steps past it.
            // An unclosed "$<5" is kept as ordinary text.
            if (*end == '>') {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

std::string text(const char* capability) {
    char* value = tigetstr(capability);
    // tigetstr gives null for a capability the terminal lacks and -1 for a name that is not a
    // string capability. Both become an empty string, which callers test for.
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

std::string formatted(const std::string& pattern, int a) {
    // Padding is removed after the parameters are filled in, so tiparm sees the pattern as the
    // description wrote it.
    if (pattern.empty()) return {};
    const char* out = tiparm(pattern.c_str(), a);
    return out == nullptr ? std::string() : unpadded(out);
}

// A capability to be written as it stands.
std::string output(const char* capability) { return unpadded(text(capability).c_str()); }

// Set by loadCapabilities and read by cursorTo, so one terminal is served at a time. It stays
// unexpanded, padding included.
std::string cursorPattern;  // cup

}  // namespace

bool loadCapabilities(int fd, Capabilities& caps, std::string& error) {
    // Without a type the library only says that it found no database, which sends the player
    // looking in the wrong place.
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        error = "the terminal type is not set (set TERM)";
        return false;
    }
    int status = 0;
    // A null name makes setupterm use TERM. Passing the status pointer makes it return an error
    // here, where otherwise it would print a message and end the program.
    if (setupterm(nullptr, fd, &status) != OK) {
        error = status == 0 ? "this terminal type is not known here (check TERM)"
                            : "the terminal database could not be found";
        return false;
    }
    // Checked before any field of caps is written, so every failure return leaves caps as it was.
    cursorPattern = text("cup");
    if (cursorPattern.empty()) {
        error = "this terminal cannot place its cursor";
        return false;
    }
    caps.enterScreen = output("smcup");
    caps.leaveScreen = output("rmcup");
    caps.keypadOn = output("smkx");
    caps.keypadOff = output("rmkx");
    caps.hideCursor = output("civis");
    caps.showCursor = output("cnorm");
    caps.blockCursor = output("cvvis");
    caps.cursorShapeReset = output("Se");
    std::string shape = text("Ss");
    caps.underlineShape = formatted(shape, 3);
    caps.blockShape = formatted(shape, 1);
    caps.resetAttributes = output("sgr0");
    caps.originalColours = output("op");
    caps.bold = output("bold");
    caps.clearScreen = output("clear");
    caps.beepSound = output("bel");
    // tigetflag can also return -1, for a name that is not a flag, hence the comparison with zero.
    caps.autoMargins = tigetflag("am") > 0;
    caps.lateWrap = tigetflag("xenl") > 0;
    caps.mouse = !text("kmous").empty();

    // A missing number comes back negative, fails both tests below and leaves colours at 0.
    int colours = tigetnum("colors");
    std::string setaf = text("setaf");
    std::string setab = text("setab");
    std::string setf = text("setf");
    std::string setb = text("setb");
    caps.colours = 0;
    if (colours >= 8 && !setaf.empty() && !setab.empty()) {
        caps.colours = colours;
        // With 8 colours, foreground 8 to 15 are not filled in; the background loop needs no such
        // limit, since colours is at least 8 here.
        for (int c = 0; c < 16 && c < colours; ++c) caps.foreground[c] = formatted(setaf, c);
        for (int c = 0; c < 8; ++c) caps.background[c] = formatted(setab, c);
    } else if (colours >= 8 && !setf.empty() && !setb.empty()) {
        caps.colours = colours;
        caps.dosColourOrder = true;
        for (int c = 0; c < 16 && c < colours; ++c) caps.foreground[c] = formatted(setf, c);
        for (int c = 0; c < 8; ++c) caps.background[c] = formatted(setb, c);
    }

    const std::pair<const char*, char> named[] = {
        {"kcuu1", scan::kUp},      {"kcud1", scan::kDown},      {"kcub1", scan::kLeft},
        {"kcuf1", scan::kRight},   {"khome", scan::kHome},      {"kend", scan::kEnd},
        {"kpp", scan::kPageUp},    {"knp", scan::kPageDown},    {"kich1", scan::kInsert},
        {"kdch1", scan::kDelete},  {"kLFT5", scan::kCtrlLeft},  {"kRIT5", scan::kCtrlRight},
        {"kEND5", scan::kCtrlEnd}, {"kHOM5", scan::kCtrlHome},  {"kUP5", scan::kCtrlUp},
        {"kDN5", scan::kCtrlDown}, {"kPRV5", scan::kCtrlPageUp}, {"kNXT5", scan::kCtrlPageDown},
        {"kcbt", scan::kShiftTab}, {"kf11", scan::kF11},        {"kf12", scan::kF12},
    };
    // A second load would otherwise list each key twice.
    caps.keys.clear();
    for (const auto& [name, code] : named) {
        std::string bytes = text(name);
        // A key that sends a single byte, or no escape first, is left out, since it could not be
        // told from typed characters.
        if (bytes.size() > 1 && bytes[0] == '\x1b') caps.keys.emplace_back(bytes, extendedKey(code));
    }
    for (int f = 1; f <= 10; ++f) {
        std::string bytes = text(("kf" + std::to_string(f)).c_str());
        if (bytes.size() > 1 && bytes[0] == '\x1b') {
            // Relies on the scan codes of F1 to F10 being consecutive: f = 10 gives kF1 + 9.
            caps.keys.emplace_back(bytes, extendedKey(static_cast<char>(scan::kF1 + f - 1)));
        }
    }
    return true;
}

std::string cursorTo(int row, int column) {
    // Needs a successful loadCapabilities first. The pattern itself turns 0-based numbers into the
    // terminal's own: with an ANSI-style cup, row 0 and column 0 give "ESC[1;1H".
    const char* out = tiparm(cursorPattern.c_str(), row, column);
    return out == nullptr ? std::string() : unpadded(out);
}

}  // namespace terminal
