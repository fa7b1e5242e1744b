// Browser key presses and mouse reports to the game's key texts and pointer changes. The keys
// without a character give the PC's scan codes, in their Shift, Ctrl and Alt forms as the PC's
// keyboard gave them; characters give their code-page-437 bytes.
#include "platform/web_input.h"

#include <array>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/raster.h"

namespace web {
namespace {

using namespace platform::scan;

// A key without a character: its scan code alone and with Shift, Ctrl or Alt held (the PC
// gave the grey keys' Alt forms as 151 to 163, after the Ctrl forms).
struct NamedKey {
    std::string_view name;  // KeyboardEvent.key
    int plain;
    int shift;
    int ctrl;
    int alt;
};

constexpr int kAltHome = 151, kAltUp = 152, kAltPageUp = 153, kAltLeft = 155, kAltRight = 157,
              kAltEnd = 159, kAltDown = 160, kAltPageDown = 161, kAltInsert = 162,
              kAltDelete = 163;

constexpr std::array<NamedKey, 12> kGreyKeys = {{
    {"ArrowUp", kUp, kUp, kCtrlUp, kAltUp},
    {"ArrowDown", kDown, kDown, kCtrlDown, kAltDown},
    {"ArrowLeft", kLeft, kLeft, kCtrlLeft, kAltLeft},
    {"ArrowRight", kRight, kRight, kCtrlRight, kAltRight},
    {"Home", kHome, kHome, kCtrlHome, kAltHome},
    {"End", kEnd, kEnd, kCtrlEnd, kAltEnd},
    {"PageUp", kPageUp, kPageUp, kCtrlPageUp, kAltPageUp},
    {"PageDown", kPageDown, kPageDown, kCtrlPageDown, kAltPageDown},
    {"Insert", kInsert, kInsert, kCtrlInsert, kAltInsert},
    {"Delete", kDelete, kDelete, kCtrlDelete, kAltDelete},
    {"F11", kF11, kShiftF11, kCtrlF11, kAltF11},
    {"F12", kF12, kShiftF12, kCtrlF12, kAltF12},
}};

// F1 to F10: each form's ten codes run up from its F1.
int functionKeyNumber(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
    int n = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 10 ? n : 0;
}

// The scan codes of the top row's keys with Alt (Alt+1 to Alt+0, minus and equals).
struct PlacedKey {
    std::string_view code;  // KeyboardEvent.code
    int scan;
};

constexpr std::array<PlacedKey, 12> kAltTopRow = {{
    {"Digit1", 120}, {"Digit2", 121}, {"Digit3", 122}, {"Digit4", 123}, {"Digit5", 124},
    {"Digit6", 125}, {"Digit7", 126}, {"Digit8", 127}, {"Digit9", 128}, {"Digit0", 129},
    {"Minus", 130}, {"Equal", 131},
}};

constexpr int kAltEscape = 1;
constexpr int kAltBackspace = 14;

std::string extended(int scan) { return platform::extendedKey(static_cast<char>(scan)); }

// The one code point `key` holds, or -1 when it holds none or more than one (a key name).
long singleCodePoint(std::string_view key) {
    if (key.empty()) return -1;
    auto lead = static_cast<unsigned char>(key[0]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || key.size() != length) return -1;
    long c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        auto next = static_cast<unsigned char>(key[i]);
        if ((next & 0xC0) != 0x80) return -1;
        c = (c << 6) | (next & 0x3F);
    }
    return c;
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

// Alt with a letter goes by the key's place on the keyboard, so Alt+Q is Alt+Q on any layout.
std::string altKey(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key") {
        const char scan = platform::altLetterScan(code[3]);
        return scan != 0 ? extended(scan) : std::string();
    }
    for (const PlacedKey& placed : kAltTopRow) {
        if (placed.code == code) return extended(placed.scan);
    }
    return {};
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
    for (const NamedKey& grey : kGreyKeys) {
        if (grey.name != key) continue;
        return extended(alt ? grey.alt : ctrl ? grey.ctrl : shift ? grey.shift : grey.plain);
    }
    if (const int n = functionKeyNumber(key); n > 0) {
        const int first = alt ? kAltF1 : ctrl ? kCtrlF1 : shift ? kShiftF1 : kF1;
        return extended(first + n - 1);
    }
    if (key == "Enter") return alt ? std::string() : "\r";
    if (key == "Escape") return alt ? extended(kAltEscape) : "\x1b";
    if (key == "Backspace") return alt ? extended(kAltBackspace) : "\b";
    if (key == "Tab") {
        if (alt) return {};
        return ctrl ? extended(kCtrlTab) : shift ? extended(kShiftTab) : "\t";
    }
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
    const auto cell = [](int pixel, int size) { return (pixel < 0 ? (pixel + 1) / size - 1 : pixel / size) + 1; };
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
