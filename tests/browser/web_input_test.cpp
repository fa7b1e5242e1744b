// The browser page's input: key presses as the browser reports them to key texts, and mouse
// reports in picture pixels to the pointer changes the game is told of. Pure code, compiled in
// here (the test programs link the headless back end).
#include "platform/browser/web_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using web::kAlt;
using web::kCtrl;
using web::kMeta;
using web::kShift;

// The braces pick the constructor that takes a list of characters, so the leading zero byte is
// kept and the text is always two bytes long. Codes above 127, such as 141 for Ctrl+Up, keep their
// byte value through the cast even where char is signed.
std::string ext(int code) { return std::string{'\0', static_cast<char>(code)}; }

// One press and the text it must give. The expected text is a std::string because an extended key
// begins with a zero byte, at which a comparison of C strings would stop.
struct KeyCase {
    const char* what;
    const char* code;
    const char* key;
    int modifiers;
    std::string text;
};

// The physical key and the character it produced are given apart, because which of them decides
// depends on the modifiers: "KeyQ" with "a" under Alt must give Q's scan code 16, while without
// modifiers the character itself counts. An empty expected text means that the press is not passed
// on.
TEST(WebKeys, EachPressGivesThePcKeyText) {
    const KeyCase cases[] = {
        {"letter", "KeyA", "a", 0, "a"},
        {"shifted letter", "KeyA", "A", kShift, "A"},
        {"space", "Space", " ", 0, " "},
        {"digit", "Digit7", "7", 0, "7"},
        {"accented letter as its code-page byte", "KeyE", "\xC3\xA9", 0, "\x82"},
        {"no-break space", "Space", "\xC2\xA0", 0, "\xFF"},
        {"a character the code page lacks", "KeyE", "\xE2\x82\xAC", 0, ""},
        {"Enter", "Enter", "Enter", 0, "\r"},
        {"keypad Enter", "NumpadEnter", "Enter", 0, "\r"},
        {"Tab", "Tab", "Tab", 0, "\t"},
        {"Shift+Tab", "Tab", "Tab", kShift, ext(15)},
        {"Ctrl+Tab is Tab", "Tab", "Tab", kCtrl, "\t"},
        {"Backspace", "Backspace", "Backspace", 0, "\b"},
        {"Ctrl+Backspace is Backspace", "Backspace", "Backspace", kCtrl, "\b"},
        {"Esc", "Escape", "Escape", 0, "\x1b"},
        {"Up", "ArrowUp", "ArrowUp", 0, ext(72)},
        {"Shift+Up is Up", "ArrowUp", "ArrowUp", kShift, ext(72)},
        {"Ctrl+Up", "ArrowUp", "ArrowUp", kCtrl, ext(141)},
        {"Alt+Up is Up", "ArrowUp", "ArrowUp", kAlt, ext(72)},
        {"Ctrl+Left", "ArrowLeft", "ArrowLeft", kCtrl, ext(115)},
        {"Ctrl+End", "End", "End", kCtrl, ext(117)},
        {"PgDn", "PageDown", "PageDown", 0, ext(81)},
        {"Ctrl+PgUp", "PageUp", "PageUp", kCtrl, ext(132)},
        {"Ins", "Insert", "Insert", 0, ext(82)},
        {"Del", "Delete", "Delete", 0, ext(83)},
        {"Ctrl+Del is Del", "Delete", "Delete", kCtrl, ext(83)},
        {"keypad 7 without NumLock is Home", "Numpad7", "Home", 0, ext(71)},
        {"keypad 7 with NumLock is 7", "Numpad7", "7", 0, "7"},
        {"keypad Del without NumLock", "NumpadDecimal", "Delete", 0, ext(83)},
        {"keypad 5 without NumLock is nothing", "Numpad5", "Clear", 0, ""},
        {"F1", "F1", "F1", 0, ext(59)},
        {"F10", "F10", "F10", 0, ext(68)},
        {"Shift+F1 is F1", "F1", "F1", kShift, ext(59)},
        {"Ctrl+F10 is F10", "F10", "F10", kCtrl, ext(68)},
        {"F11", "F11", "F11", 0, ext(133)},
        {"Alt+F12 is F12", "F12", "F12", kAlt, ext(134)},
        {"F13 is nothing", "F13", "F13", 0, ""},
        {"Ctrl+A", "KeyA", "a", kCtrl, "\x01"},
        {"Ctrl+Shift+C", "KeyC", "C", kCtrl | kShift, "\x03"},
        {"Ctrl+[ is Esc", "BracketLeft", "[", kCtrl, "\x1b"},
        {"Ctrl with another layout's letter goes by the key", "KeyA", "\xD1\x84", kCtrl, "\x01"},
        {"Ctrl+digit is nothing", "Digit1", "1", kCtrl, ""},
        {"Alt+Q", "KeyQ", "q", kAlt, ext(16)},
        {"Alt+M", "KeyM", "m", kAlt, ext(50)},
        {"Alt goes by the key's place, not its letter", "KeyQ", "a", kAlt, ext(16)},
        {"Alt with a letter that the system composed", "KeyO", "\xC3\xB8", kAlt, ext(24)},
        {"Alt with a digit is nothing", "Digit1", "1", kAlt, ""},
        {"AltGr (Ctrl+Alt) types its character", "Digit2", "@", kCtrl | kAlt, "@"},
        {"Meta belongs to the system", "KeyA", "a", kMeta, ""},
        {"a modifier on its own", "ShiftLeft", "Shift", kShift, ""},
        {"a dead key", "BracketLeft", "Dead", 0, ""},
        {"an unidentified key", "", "Unidentified", 0, ""},
        {"two characters at once", "KeyA", "ab", 0, ""},
        {"a broken UTF-8 key", "KeyA", "\xC3", 0, ""},
    };
    for (const KeyCase& c : cases) {
        // An expectation that fails does not stop the loop, so one run names each row that is
        // wrong.
        EXPECT_EQ(web::keyText(c.code, c.key, c.modifiers), c.text) << c.what;
    }
}

using Kind = web::MouseReport::Kind;

// A report at the middle of a cell (row and column from 1); a move gives the buttons held.
web::MouseReport at(Kind kind, int row, int column, int button = 0, int buttons = 0) {
    // Cells are 9 pixels wide and 16 high. Row 3, column 10 gives x = 9 * 9 + 4 = 85 and y = 2 *
    // 16 + 8 = 40, well inside the cell, so a small error at a cell's edge does not show here; the
    // tests use atPixel for the edges.
    return {kind, button, buttons, (column - 1) * 9 + 4, (row - 1) * 16 + 8};
}
// The changed button is fixed at 0, so this suits moves, where only the held buttons and the place
// matter.
web::MouseReport atPixel(Kind kind, int x, int y, int buttons = 0) {
    return {kind, 0, buttons, x, y};
}

// The four values of a pointer change that the tests compare; the defaulted comparison lets whole
// lists be checked at once, order and length included.
struct Seen {
    bool left;
    bool right;
    int row;
    int column;
    bool operator==(const Seen&) const = default;
};

// The tracker is the caller's and keeps its state between calls, so a test can feed reports in
// parts and look at it in between. A report that yields no event adds nothing, which is how the
// lists show that a report was swallowed.
std::vector<Seen> track(web::PointerTracker& tracker, const std::vector<web::MouseReport>& reports) {
    std::vector<Seen> seen;
    for (const web::MouseReport& report : reports) {
        if (auto event = web::trackPointer(tracker, report)) {
            seen.push_back({event->left, event->right, event->row, event->column});
        }
    }
    return seen;
}

// Nine reports make six events. The second move lands on x = 89, y = 47, the last pixel of column
// 10 and row 3, and so changes nothing. The middle button's press and release are dropped too,
// although they come from another cell.
TEST(WebPointer, ChangesReachTheGameOnceEach) {
    web::PointerTracker tracker;
    const std::vector<Seen> seen = track(tracker, {
                                                      at(Kind::Move, 3, 10),
                                                      atPixel(Kind::Move, 9 * 9 + 8, 2 * 16 + 15),  // the same cell's far corner
                                                      at(Kind::Press, 3, 10),
                                                      at(Kind::Move, 4, 10, 0, 1),
                                                      at(Kind::Press, 4, 10, 2),
                                                      at(Kind::Release, 4, 10),
                                                      at(Kind::Release, 4, 10, 2),
                                                      at(Kind::Press, 25, 80, 1),  // the middle button
                                                      at(Kind::Release, 25, 80, 1),
                                                  });
    const std::vector<Seen> expected = {
        {false, false, 3, 10}, {true, false, 3, 10}, {true, false, 4, 10},
        {true, true, 4, 10},   {false, true, 4, 10}, {false, false, 4, 10},
    };
    EXPECT_EQ(seen, expected);
}

// The picture is 80 * 9 = 720 pixels wide and 25 * 16 = 400 high, so x = -30, -1, 800 and 900 all
// lie outside it. The same tracker serves both halves, so a press over the bars that left a button
// held would spoil the second list.
TEST(WebPointer, OutsideThePictureOnlyAReleaseOrADragCounts) {
    web::PointerTracker tracker;
    // A press over the bars is no click; moves there with no button held say nothing.
    EXPECT_TRUE(track(tracker, {{Kind::Press, 0, 0, -30, 100},
                                {Kind::Release, 0, 0, -30, 100},
                                atPixel(Kind::Move, 800, 100),
                                atPixel(Kind::Move, -1, 100)})
                    .empty());
    EXPECT_FALSE(tracker.over);
    // A press inside held while leaving the picture follows to the nearest cell and its release
    // over the bars still reaches the game.
    const std::vector<Seen> seen = track(
        tracker, {at(Kind::Press, 25, 79), atPixel(Kind::Move, 900, 500, 1), {Kind::Release, 0, 0, 900, 500}});
    // The drag to (900, 500) is pulled back to row 25, column 80, one column on from the press, so
    // it counts as a change. The release then changes only the button.
    const std::vector<Seen> expected = {{true, false, 25, 79}, {true, false, 25, 80}, {false, false, 25, 80}};
    EXPECT_EQ(seen, expected);
}

// The held buttons reported with a move overrule what the tracker remembers: the move says 0 while
// left is still down there, and a single event carries both the release and the new cell.
TEST(WebPointer, AMoveWithNoButtonHeldLetsGoOfAReleaseTheBrowserNeverSent) {
    web::PointerTracker tracker;
    const std::vector<Seen> seen = track(tracker, {at(Kind::Press, 2, 2), at(Kind::Move, 2, 3)});
    const std::vector<Seen> expected = {{true, false, 2, 2}, {false, false, 2, 3}};
    EXPECT_EQ(seen, expected);
}

TEST(WebPointer, TheMarkShowsOnlyWhileTheMouseIsOverThePicture) {
    web::PointerTracker tracker;
    track(tracker, {at(Kind::Move, 1, 1)});
    EXPECT_TRUE(tracker.over);
    track(tracker, {{Kind::Leave, 0, 0, -1, -1}});
    EXPECT_FALSE(tracker.over);
    // The last pixel inside: 719 / 9 + 1 = 80 and 399 / 16 + 1 = 25 in whole numbers. One pixel
    // further right, at 720, the mouse counts as outside again.
    track(tracker, {atPixel(Kind::Move, 719, 399)});
    EXPECT_TRUE(tracker.over);
    EXPECT_EQ(tracker.game.row, 25);
    EXPECT_EQ(tracker.game.column, 80);
    track(tracker, {atPixel(Kind::Move, 720, 399)});
    EXPECT_FALSE(tracker.over);
}

}  // namespace
