// The terminal test card: all 256 glyphs, the 16 x 8 colour grid and a blinking sample, and an
// echo of every key text and pointer change the back end delivers. Esc twice leaves (and, on a
// terminal too small for the card, whatever the back end takes as its quit).
//
// Keys of its own (they are echoed too): F2 cycles the cursor mark (hidden, underline, block),
// F3 switches the pointer mark on and off.
// For the end-to-end tests only: with MUDGLIDER_TERMCHECK_TEST=1 in the environment, F9 writes a
// line to standard error (which must not reach the screen), F11 makes the card abort (SIGABRT)
// and F12 makes it fault (SIGSEGV), so that a test can check the terminal is given back even
// then. Without that variable they are ordinary keys.
#include <getopt.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/program_text.h"

namespace {

constexpr std::uint8_t kTitle = 0x1F;       // bright white on blue
constexpr std::uint8_t kLabel = 0x0B;       // bright cyan on black
constexpr std::uint8_t kText = 0x07;        // white on black
constexpr std::uint8_t kValue = 0x0E;       // yellow on black
constexpr std::uint8_t kBlinkGreen = 0x8A;  // blinking bright green on black (the menus' arrow)
constexpr std::uint8_t kBlinkOnRed = 0xCF;  // blinking bright white on red

constexpr int kGlyphTop = 3;    // rows 3 to 10: glyphs 0 to 255, 32 a row
constexpr int kGlyphLeft = 5;   // glyph n at column 5 + 2 x (n mod 32)
constexpr int kColourTop = 12;  // rows 12 to 19: backgrounds 0 to 7
constexpr int kColourLeft = 5;  // foreground f at columns 5 + 3f to 7 + 3f
constexpr int kSideLeft = 55;   // the column of the notes beside the colour grid
constexpr int kKeyRow = 21;
constexpr int kHistoryRow = 22;
constexpr int kPointerRow = 23;
constexpr int kHelpRow = 25;

std::array<std::uint8_t, platform::kCellBytes> cells{};

void put(int row, int column, const std::string& text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        int c = column + static_cast<int>(i);
        if (row < 1 || row > platform::kRows || c < 1 || c > platform::kColumns) continue;
        auto at = static_cast<std::size_t>(platform::cellOffset(row, c));
        cells[at] = static_cast<std::uint8_t>(text[i]);
        cells[at + 1] = attribute;
    }
}

// Writes the text and blanks the rest of the row in the same colours.
void putLine(int row, int column, const std::string& text, std::uint8_t attribute) {
    std::string padded = text;
    if (static_cast<int>(padded.size()) < platform::kColumns - column + 1) {
        padded.resize(static_cast<std::size_t>(platform::kColumns - column + 1), ' ');
    }
    put(row, column, padded, attribute);
}

std::string padLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A key text as the player reads it: its byte values, "0,72" for the Up arrow.
std::string keyCodes(const std::string& key) {
    std::string codes;
    for (unsigned char byte : key) {
        if (!codes.empty()) codes += ',';
        codes += std::to_string(byte);
    }
    return codes;
}

const char* shapeName(platform::CursorShape shape) {
    switch (shape) {
    case platform::CursorShape::Hidden: return "hidden";
    case platform::CursorShape::Underline: return "underline";
    case platform::CursorShape::Block: return "block";
    }
    return "";
}

struct Card {
    platform::CursorMark cursor;
    bool pointerMark = false;
    long keyCount = 0;
    long pointerCount = 0;
    std::deque<std::string> history;
    bool escPending = false;
    bool testKeys = false;
};

void drawFixed() {
    cells.fill(0);
    for (std::size_t i = 1; i < cells.size(); i += 2) cells[i] = kText;
    putLine(1, 1, " Mud Glider terminal test card", kTitle);
    for (int n = 0; n < 256; ++n) {
        int row = kGlyphTop + n / 32;
        if (n % 32 == 0) put(row, 1, padLeft(std::to_string(n), 3), kLabel);
        put(row, kGlyphLeft + 2 * (n % 32), std::string(1, static_cast<char>(n)), kText);
    }
    put(kColourTop - 1, 1, "Colours: a row per background 0 to 7, a column per foreground 0 to F", kLabel);
    for (int background = 0; background < 8; ++background) {
        int row = kColourTop + background;
        put(row, 1, "bg" + std::to_string(background), kLabel);
        for (int foreground = 0; foreground < 16; ++foreground) {
            std::string sample = {' ', "0123456789ABCDEF"[foreground], ' '};
            put(row, kColourLeft + 3 * foreground, sample,
                static_cast<std::uint8_t>(background << 4 | foreground));
        }
    }
    put(kColourTop, kSideLeft, "Blink:", kLabel);
    put(kColourTop, kSideLeft + 7, "\x10 Blinking", kBlinkGreen);
    put(kColourTop + 1, kSideLeft + 7, " On red ", kBlinkOnRed);
    put(kHelpRow, 1, "Esc twice leaves.  F2: cursor mark.  F3: pointer mark.", kLabel);
}

void drawState(const Card& card, const std::string& lastKey) {
    put(kColourTop + 3, kSideLeft, "Mouse: ", kLabel);
    putLine(kColourTop + 3, kSideLeft + 7, platform::pointerPresent() ? "reported" : "none", kValue);
    put(kColourTop + 4, kSideLeft, "Pointer mark: ", kLabel);
    putLine(kColourTop + 4, kSideLeft + 14, card.pointerMark ? "on" : "off", kValue);
    put(kColourTop + 6, kSideLeft, "Cursor: ", kLabel);
    putLine(kColourTop + 6, kSideLeft + 8, shapeName(card.cursor.shape), kValue);

    put(kKeyRow, 1, "Key ", kLabel);
    std::string key = "#" + std::to_string(card.keyCount) + ": " + keyCodes(lastKey);
    if (lastKey.size() == 1) key += std::string("  ") + lastKey;  // its glyph
    putLine(kKeyRow, 5, key, kValue);
    std::string history;
    for (const std::string& text : card.history) history += keyCodes(text) + " ";
    put(kHistoryRow, 1, "Keys ", kLabel);
    putLine(kHistoryRow, 6, history, kText);
}

void drawPointer(const Card& card, const platform::InputEvent& event) {
    std::string text = "#" + std::to_string(card.pointerCount) + ": left " +
                       (event.left ? "down" : "up") + ", right " + (event.right ? "down" : "up") +
                       ", row " + std::to_string(event.row) + ", column " +
                       std::to_string(event.column) + " (x " + std::to_string(8 * (event.column - 1)) +
                       ", y " + std::to_string(8 * (event.row - 1)) + ")";
    put(kPointerRow, 1, "Pointer ", kLabel);
    putLine(kPointerRow, 9, text, kValue);
}

void testKeyAction(const Card& card, const std::string& key) {
    if (!card.testKeys) return;
    if (key == platform::extendedKey(platform::scan::kF1 + 8)) {  // F9
        std::fprintf(stderr, "termcheck: a line on standard error\n");
    }
    if (key == platform::extendedKey(platform::scan::kF11)) std::abort();
    if (key == platform::extendedKey(platform::scan::kF12)) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
}

// Handles one key; returns false when the card should close.
bool onKey(Card& card, const std::string& key) {
    testKeyAction(card, key);
    ++card.keyCount;
    card.history.push_back(key);
    while (card.history.size() > 12) card.history.pop_front();
    if (key == "\x1b") {
        if (card.escPending) return false;
        card.escPending = true;
        putLine(kHelpRow, 1, "Esc again leaves.", kLabel);
    } else if (card.escPending) {
        card.escPending = false;
        put(kHelpRow, 1, "Esc twice leaves.", kLabel);
    }
    if (key == platform::extendedKey(platform::scan::kF1 + 1)) {  // F2
        card.cursor.shape = card.cursor.shape == platform::CursorShape::Hidden ? platform::CursorShape::Underline
                            : card.cursor.shape == platform::CursorShape::Underline
                                ? platform::CursorShape::Block
                                : platform::CursorShape::Hidden;
    }
    if (key == platform::extendedKey(platform::scan::kF1 + 2))
        card.pointerMark = !card.pointerMark;  // F3
    drawState(card, key);
    return true;
}

int misuse(const char* program, const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
    std::fprintf(stderr, "Try '%s --help' for more information.\n", program);
    return 2;
}

// The card's command line: -h/--help and -V/--version (getopt_long, as the game reads its own),
// nothing else. Returns the exit status when the card is not to be shown.
std::optional<int> readArguments(int argc, char** argv) {
    static char program[] = "mudglider-termcheck";
    const std::string usage = std::string("Usage: ") + program +
                              "\n"
                              "       " +
                              program +
                              " -h | --help | -V | --version\n"
                              "Mud Glider's terminal test card: every glyph and colour of the game's screen, and\n"
                              "the keys and mouse reports the terminal sends. Esc twice leaves.\n"
                              "\n"
                              "  -h, --help     show this text and exit\n"
                              "  -V, --version  show the version and exit\n";
    const option options[] = {{"help", no_argument, nullptr, 'h'},
                              {"version", no_argument, nullptr, 'V'},
                              {nullptr, 0, nullptr, 0}};
    if (argc > 0) argv[0] = program;  // getopt_long's messages name the program so
    bool help = false;
    bool version = false;
    for (int found; (found = getopt_long(argc, argv, "hV", options, nullptr)) != -1;) {
        if (found == 'h') help = true;
        else if (found == 'V') version = true;
        else return misuse(program, "");
    }
    if (optind < argc)
        return misuse(program, std::string("unexpected argument '") + argv[optind] + "'");
    if (!help && !version) return std::nullopt;
    if (platform::writeAll(stdout, help ? usage : platform::versionText(program))) return 0;
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = readArguments(argc, argv)) return *status;
    Card card;
    const char* test = std::getenv("MUDGLIDER_TERMCHECK_TEST");
    card.testKeys = test != nullptr && std::strcmp(test, "1") == 0;
    card.cursor.row = kColourTop + 6;
    card.cursor.column = kSideLeft + 20;
    try {
        platform::start();
        drawFixed();
        drawState(card, "");
        put(kPointerRow, 1, "Pointer ", kLabel);
        putLine(kPointerRow, 9, "none yet", kValue);
        for (;;) {
            platform::present(cells.data(), card.cursor, card.pointerMark);
            platform::InputEvent event = platform::nextEvent(platform::kWaitForever);
            if (event.kind == platform::EventKind::Key) {
                if (!onKey(card, event.key)) break;
            } else if (event.kind == platform::EventKind::Pointer) {
                ++card.pointerCount;
                drawPointer(card, event);
            } else if (event.kind == platform::EventKind::Quit) {
                break;  // a quit key on the terminal's "too small" message
            }
        }
    } catch (const std::exception& error) {
        platform::stop();
        std::fprintf(stderr, "mudglider-termcheck: %s\n", error.what());
        return 1;
    }
    platform::stop();
    std::printf("Test card closed after %ld keys and %ld pointer changes.\n", card.keyCount, card.pointerCount);
    return 0;
}
