// The key texts every back end produces: the scan codes are the PC keyboard's own numbers, so a
// key means the same to the game whichever back end read it.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include "console/keyboard.h"

namespace {

namespace scan = platform::scan;

// Pins the scan code constants to fixed numbers, then checks that the letter lookup and the
// console's key texts agree with them. A special key's text is a zero byte followed by its scan
// code, so a changed constant would change the text the game compares against.
TEST(Keys, ScanCodesAreThePcKeyboards) {
    const struct {
        char code;
        int pc;
        const char* key;
    } cases[] = {
        {scan::kShiftTab, 15, "Shift+Tab"},
        {scan::kAltQ, 16, "Alt+Q"},
        {scan::kAltP, 25, "Alt+P"},
        {scan::kAltA, 30, "Alt+A"},
        {scan::kAltL, 38, "Alt+L"},
        {scan::kAltZ, 44, "Alt+Z"},
        {scan::kAltM, 50, "Alt+M"},
        {scan::kF1, 59, "F1"},
        {scan::kF10, 68, "F10"},
        {scan::kHome, 71, "Home"},
        {scan::kUp, 72, "Up"},
        {scan::kPageUp, 73, "PgUp"},
        {scan::kLeft, 75, "Left"},
        {scan::kRight, 77, "Right"},
        {scan::kEnd, 79, "End"},
        {scan::kDown, 80, "Down"},
        {scan::kPageDown, 81, "PgDn"},
        {scan::kInsert, 82, "Ins"},
        {scan::kDelete, 83, "Del"},
        {scan::kShiftF1, 84, "Shift+F1"},
        {scan::kCtrlF1, 94, "Ctrl+F1"},
        {scan::kAltF1, 104, "Alt+F1"},
        {scan::kCtrlLeft, 115, "Ctrl+Left"},
        {scan::kCtrlRight, 116, "Ctrl+Right"},
        {scan::kCtrlEnd, 117, "Ctrl+End"},
        {scan::kCtrlPageDown, 118, "Ctrl+PgDn"},
        {scan::kCtrlHome, 119, "Ctrl+Home"},
        {scan::kCtrlPageUp, 132, "Ctrl+PgUp"},
        {scan::kF11, 133, "F11"},
        {scan::kF12, 134, "F12"},
        {scan::kShiftF11, 135, "Shift+F11"},
        {scan::kCtrlF12, 138, "Ctrl+F12"},
        {scan::kAltF12, 140, "Alt+F12"},
        {scan::kCtrlUp, 141, "Ctrl+Up"},
        {scan::kCtrlDown, 145, "Ctrl+Down"},
        {scan::kCtrlInsert, 146, "Ctrl+Ins"},
        {scan::kCtrlDelete, 147, "Ctrl+Del"},
        {scan::kCtrlTab, 148, "Ctrl+Tab"},
    };
    // The codes are stored as char, which may be signed: without the cast, 132 for Ctrl+PgUp would
    // compare as -124 on such platforms.
    for (const auto& c : cases) EXPECT_EQ(static_cast<unsigned char>(c.code), c.pc) << c.key;
}

TEST(Keys, AltLettersAndTheConsolesNamesUseTheSameCodes) {
    EXPECT_EQ(platform::altLetterScan('x'), 45);
    EXPECT_EQ(platform::altLetterScan('X'), 45);
    EXPECT_EQ(platform::altLetterScan('q'), 16);
    // Zero is the answer for a character that is not a letter, including bytes above 127, which
    // may arrive as negative char values.
    EXPECT_EQ(platform::altLetterScan('1'), 0);
    EXPECT_EQ(platform::altLetterScan('\x82'), 0);
    // The length 2 is needed because a string built from the bare literal would end at its leading
    // zero byte and be empty. 'H' is 72, the code of Up.
    EXPECT_EQ(keys::kUp, std::string("\0H", 2));
    // The second byte is again the scan code as a character: ';' is 59 for F1, 'D' is 68 for F10
    // and 'u' is 117 for Ctrl+End.
    EXPECT_EQ(keys::functionKey(1), std::string("\0;", 2));
    EXPECT_EQ(keys::functionKey(10), std::string("\0D", 2));
    EXPECT_EQ(keys::kCtrlEnd, std::string("\0u", 2));
}

}  // namespace
