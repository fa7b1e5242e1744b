// Reads the terminal's capabilities through ncursesw's terminfo layer (no curses window layer:
// the back end keeps its own front buffer so that a frame leaves in one write).
#include "platform/terminal/terminal_terminfo.h"

#include <cstdlib>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/terminal/terminal_keys.h"

namespace terminal {
namespace {

// Without the padding delays ("$<5>") some descriptions ask for: they are meant for tputs,
// which pads slow serial lines; the game writes its strings itself, to terminals that need none.
std::string unpadded(const char* value) {
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        // A marker is dropped only when it is complete: "\x1b[J$<50/>" becomes "\x1b[J", while a
        // "$<" whose digits, points and flags do not run up to a ">" is copied through as ordinary
        // text.
        if (p[0] == '$' && p[1] == '<') {
            const char* end = p + 2;
            while ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/') ++end;
            if (*end == '>') {
                // Leaves p on the ">", so the loop's own ++p moves on to the character after the
                // marker.
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// tigetstr answers null for a capability the description lacks and (char*)-1 for a name that is no
// string capability; both become an empty string here, so callers test only for empty. It needs
// the description setupterm has loaded.
std::string text(const char* capability) {
    char* value = tigetstr(capability);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

// A capability to be written as it stands.
std::string output(const char* capability) { return unpadded(text(capability).c_str()); }

// Set by loadCapabilities once it has found a usable cup; until then it is empty and cursorTo
// returns an empty string.
std::string cursorPattern;  // cup, for cursorTo

// How a capability is kept: written as it stands, or a pattern filled in when it is used.
enum class Kind { Output, Pattern };

struct StringCapability {
    const char* name;
    std::string Capabilities::*member;
    Kind kind;
};

// Patterns keep their padding markers at this stage: parameterised strips them after tiparm has
// filled in the numbers.
constexpr StringCapability kStrings[] = {
    {"smcup", &Capabilities::enterScreen, Kind::Output},
    {"rmcup", &Capabilities::leaveScreen, Kind::Output},
    {"smkx", &Capabilities::keypadOn, Kind::Output},
    {"rmkx", &Capabilities::keypadOff, Kind::Output},
    {"civis", &Capabilities::hideCursor, Kind::Output},
    {"cnorm", &Capabilities::showCursor, Kind::Output},
    {"cvvis", &Capabilities::blockCursor, Kind::Output},
    {"Se", &Capabilities::cursorShapeReset, Kind::Output},
    {"sgr0", &Capabilities::resetAttributes, Kind::Output},
    {"op", &Capabilities::originalColours, Kind::Output},
    {"bold", &Capabilities::bold, Kind::Output},
    {"clear", &Capabilities::clearScreen, Kind::Output},
    {"bel", &Capabilities::beepSound, Kind::Output},
    {"cuf1", &Capabilities::right, Kind::Output},
    {"cub1", &Capabilities::left, Kind::Output},
    {"cud1", &Capabilities::down, Kind::Output},
    {"cuu1", &Capabilities::up, Kind::Output},
    {"cr", &Capabilities::carriageReturn, Kind::Output},
    {"el", &Capabilities::eraseLine, Kind::Output},
    {"cup", &Capabilities::cursorPattern, Kind::Pattern},
    {"cuf", &Capabilities::rightPattern, Kind::Pattern},
    {"cub", &Capabilities::leftPattern, Kind::Pattern},
    {"cud", &Capabilities::downPattern, Kind::Pattern},
    {"cuu", &Capabilities::upPattern, Kind::Pattern},
    {"hpa", &Capabilities::columnPattern, Kind::Pattern},
    {"vpa", &Capabilities::rowPattern, Kind::Pattern},
    {"ech", &Capabilities::erasePattern, Kind::Pattern},
};

struct FlagCapability {
    const char* name;
    bool Capabilities::*member;
};

constexpr FlagCapability kFlags[] = {
    {"am", &Capabilities::autoMargins},
    {"xenl", &Capabilities::lateWrap},
    {"bce", &Capabilities::backColourErase},
};

// The keys the description names, with the game's key text of each.
constexpr std::pair<const char*, char> kNamedKeys[] = {
    {"kcuu1", scan::kUp},      {"kcud1", scan::kDown},       {"kcub1", scan::kLeft},
    {"kcuf1", scan::kRight},   {"khome", scan::kHome},       {"kend", scan::kEnd},
    {"kpp", scan::kPageUp},    {"knp", scan::kPageDown},     {"kich1", scan::kInsert},
    {"kdch1", scan::kDelete},  {"kLFT5", scan::kCtrlLeft},   {"kRIT5", scan::kCtrlRight},
    {"kEND5", scan::kCtrlEnd}, {"kHOM5", scan::kCtrlHome},   {"kUP5", scan::kCtrlUp},
    {"kDN5", scan::kCtrlDown}, {"kPRV5", scan::kCtrlPageUp}, {"kNXT5", scan::kCtrlPageDown},
    {"kcbt", scan::kShiftTab}, {"kf11", scan::kF11},         {"kf12", scan::kF12},
};

// Builds each colour's sequence in advance. The setaf/setab pair is preferred, setf/setb comes
// second, and a pair counts only when both halves are present, since the two number their colours
// differently and must not be mixed.
void loadColours(Capabilities& caps) {
    int colours = tigetnum("colors");
    std::string setaf = text("setaf");
    std::string setab = text("setab");
    std::string setf = text("setf");
    std::string setb = text("setb");
    caps.colours = 0;
    caps.dosColourOrder = false;
    const std::string* foreground = nullptr;
    const std::string* background = nullptr;
    // tigetnum gives a negative number when the count is absent, which fails this test like any
    // count below 8.
    if (colours >= 8 && !setaf.empty() && !setab.empty()) {
        foreground = &setaf;
        background = &setab;
    } else if (colours >= 8 && !setf.empty() && !setb.empty()) {
        caps.dosColourOrder = true;
        foreground = &setf;
        background = &setb;
    }
    if (foreground == nullptr) return;
    caps.colours = colours;
    // With 8 colours only entries 0 to 7 are written and 8 to 15 stay as they were; with 256 the
    // loop stops at 16, the size of the array.
    for (int c = 0; c < 16 && c < colours; ++c) caps.foreground[c] = parameterised(*foreground, c);
    for (int c = 0; c < 8; ++c) caps.background[c] = parameterised(*background, c);
}

void loadKeys(Capabilities& caps) {
    caps.keys.clear();
    for (const auto& [name, code] : kNamedKeys) {
        std::string bytes = text(name);
        // Only sequences that start with Esc and go on are kept. A key described as a single byte,
        // such as 0x7F for kdch1, gets no entry, nor does a missing one.
        if (bytes.size() > 1 && bytes[0] == '\x1b')
            caps.keys.emplace_back(bytes, extendedKey(code));
    }
    for (int f = 1; f <= 10; ++f) {
        std::string bytes = text(("kf" + std::to_string(f)).c_str());
        if (bytes.size() > 1 && bytes[0] == '\x1b') {
            // The ten codes run on from kF1: f = 1 gives kF1 itself and f = 10 gives kF1 + 9.
            caps.keys.emplace_back(bytes, extendedKey(static_cast<char>(scan::kF1 + f - 1)));
        }
    }
}

}  // namespace

std::string parameterised(const std::string& pattern, int a, int b) {
    if (pattern.empty()) return {};
    // A pattern that takes one number ignores b. The result lies in the library's own buffer,
    // which a later call may overwrite, so it is copied into a string at once.
    const char* out = tiparm(pattern.c_str(), a, b);
    return out == nullptr ? std::string() : unpadded(out);
}

bool loadCapabilities(int fd, Capabilities& caps, std::string& error) {
    // Without a type the library only says that it found no database, which sends the player
    // looking in the wrong place.
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        error = "the terminal type is not set (set TERM)";
        return false;
    }
    int status = 0;
    // Passing a status pointer makes setupterm return on failure; with null it would print a
    // message and exit the program. Every tigetstr, tigetnum and tigetflag call below depends on
    // this one having succeeded.
    if (setupterm(nullptr, fd, &status) != OK) {
        error = status == 0 ? "this terminal type is not known here (check TERM)"
                            : "the terminal database could not be found";
        return false;
    }
    for (const StringCapability& capability : kStrings) {
        caps.*capability.member = capability.kind == Kind::Output ? output(capability.name)
                                                                  : text(capability.name);
    }
    // tigetflag gives 0 for an absent flag and -1 for a name that is no flag, so only a positive
    // answer counts as true.
    for (const FlagCapability& flag : kFlags) caps.*flag.member = tigetflag(flag.name) > 0;
    // The strings and flags in caps are already filled in when this fails; the colours, keys and
    // cursor shapes are not.
    if (caps.cursorPattern.empty()) {
        error = "this terminal cannot place its cursor";
        return false;
    }
    cursorPattern = caps.cursorPattern;
    std::string shape = text("Ss");
    // Without Ss the pattern is empty, and so are both shapes.
    caps.underlineShape = parameterised(shape, 3);
    caps.blockShape = parameterised(shape, 1);
    caps.mouse = !text("kmous").empty();
    loadColours(caps);
    loadKeys(caps);
    return true;
}

// The usual cup pattern adds one to both numbers itself (%i), so 0-based cells are passed as they
// are: row 4, column 9 gives "\x1b[5;10H" on an ANSI terminal.
std::string cursorTo(int row, int column) { return parameterised(cursorPattern, row, column); }

}  // namespace terminal
