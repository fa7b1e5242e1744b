// Browser key presses and mouse reports to the game's key texts and pointer changes. The keys
// without a character give the key texts the terminal and the window give (byte 0 and the PC's
// scan code, Ctrl forms where the terminal has them); characters give their code-page-437 bytes.
#include "platform/browser/web_input.h"

#include <array>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/raster.h"
#include "platform/utf8.h"

namespace web {
namespace {

namespace scan = platform::scan;

// The cursor and editing keys (the keypad's too, which KeyboardEvent.key names so when NumLock
// is off), with their Ctrl forms where the terminal gives one (0 where Ctrl changes nothing).
// Shift and Alt leave them as they are.
struct EditingKey {
    std::string_view name;  // KeyboardEvent.key
    char plain;
    char ctrl;
};

constexpr std::array<EditingKey, 10> kEditingKeys = {{
    {"ArrowUp", scan::kUp, scan::kCtrlUp},
    {"ArrowDown", scan::kDown, scan::kCtrlDown},
    {"ArrowLeft", scan::kLeft, scan::kCtrlLeft},
    {"ArrowRight", scan::kRight, scan::kCtrlRight},
    {"Home", scan::kHome, scan::kCtrlHome},
    {"End", scan::kEnd, scan::kCtrlEnd},
    {"PageUp", scan::kPageUp, scan::kCtrlPageUp},
    {"PageDown", scan::kPageDown, scan::kCtrlPageDown},
    {"Insert", scan::kInsert, 0},
    {"Delete", scan::kDelete, 0},
}};

// F1 to F12; as in the terminal, Shift, Ctrl and Alt leave them as they are.
std::string functionKey(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return {};
    int n = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9') return {};
        n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return platform::extendedKey(static_cast<char>(scan::kF1 + n - 1));
    if (n == 11) return platform::extendedKey(scan::kF11);
    if (n == 12) return platform::extendedKey(scan::kF12);
    return {};
}

// The one code point `key` holds, or -1 when it holds none or more than one (a key name).
long singleCodePoint(std::string_view key) {
    const platform::Utf8Step step = platform::decodeUtf8(key);
    if (step.status != platform::Utf8::Whole || step.length != key.size()) return -1;
    return static_cast<long>(step.value);
}

// Ctrl with a letter or [ \ ] gives the control code the PC gave (Ctrl+A is 1, Ctrl+[ is Esc).
std::string controlKey(std::string_view code, long c) {
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (!(c >= 'A' && c <= 'Z') && c != '[' && c != '\\' && c != ']') {
        // Another layout's letter: the key's place says which letter Ctrl goes with.
        if (code.size() != 4 || code.substr(0, 3) != "Key") return {};
        c = code[3];
    }
    return std::string(1, static_cast<char>(c - '@'));
}

// Alt with a letter goes by the key's place on the keyboard, so Alt+Q is Alt+Q on any layout;
// Alt with any other key gives nothing.
std::string altKey(std::string_view code) {
    if (code.size() != 4 || code.substr(0, 3) != "Key") return {};
    const char scan = platform::altLetterScan(code[3]);
    return scan != 0 ? platform::extendedKey(scan) : std::string();
}

std::string typedCharacter(long c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return {};  // controls are no glyphs
    int byte = platform::cp437FromUnicode(static_cast<char32_t>(c));
    if (byte <= 0) return {};
    return std::string(1, static_cast<char>(byte));
}

}  // namespace

std::string keyText(std::string_view code, std::string_view key, int modifiers) {
    if ((modifiers & kMeta) != 0) return {};  // the system's and the browser's keys
    const bool shift = (modifiers & kShift) != 0;
    const bool ctrl = (modifiers & kCtrl) != 0;
    const bool alt = (modifiers & kAlt) != 0;
    for (const EditingKey& editing : kEditingKeys) {
        if (editing.name == key)
            return platform::extendedKey(ctrl && editing.ctrl != 0 ? editing.ctrl : editing.plain);
    }
    if (std::string text = functionKey(key); !text.empty()) return text;
    if (key == "Enter") return "\r";
    if (key == "Escape") return "\x1b";
    if (key == "Backspace") return "\b";
    if (key == "Tab") return shift ? platform::extendedKey(scan::kShiftTab) : "\t";
    const long c = singleCodePoint(key);
    if (c < 0) return {};  // a modifier on its own, a dead key, any other key name
    // Ctrl and Alt together are AltGr on some systems: the character it gives is typed.
    if (ctrl && !alt) return controlKey(code, c);
    if (alt && !ctrl) return altKey(code);
    return typedCharacter(c);
}

std::optional<platform::InputEvent> trackPointer(PointerTracker& tracker, const MouseReport& report) {
    using Kind = MouseReport::Kind;
    tracker.over = report.kind != Kind::Leave && report.x >= 0 && report.x < platform::kFrameWidth &&
                   report.y >= 0 && report.y < platform::kFrameHeight;
    if (report.kind == Kind::Leave) return std::nullopt;
    // The cell the point is in, counted on past the picture's edges (cells 0 and below, 81 and
    // beyond are outside).
    const auto cell = [](int pixel, int size) {
        return (pixel < 0 ? (pixel + 1) / size - 1 : pixel / size) + 1;
    };
    platform::MouseReport mouse;
    mouse.x = cell(report.x, platform::kCellWidth);
    mouse.y = cell(report.y, platform::kCellHeight);
    if (report.kind == Kind::Move) {
        mouse.motion = true;
        mouse.button = (report.buttons & 1) != 0 ? 0 : (report.buttons & 2) != 0 ? 2 : 3;
    } else {
        mouse.release = report.kind == Kind::Release;
        mouse.button = report.button;
    }
    return platform::trackPointer(tracker.game, mouse, 0, 0, true);
}

}  // namespace web
