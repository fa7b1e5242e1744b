// Key texts of the keys without a character, after the PC keyboard: byte 0, then the key's
// scan code. Every back end produces them and the console knows them by these names.
#pragma once

#include <string>

namespace platform {

namespace scan {
constexpr char kShiftTab = 15;
// Alt with a letter: the scan code of the letter's key.
constexpr char kAltQ = 16, kAltW = 17, kAltE = 18, kAltR = 19, kAltT = 20, kAltY = 21, kAltU = 22,
               kAltI = 23, kAltO = 24, kAltP = 25, kAltA = 30, kAltS = 31, kAltD = 32, kAltF = 33,
               kAltG = 34, kAltH = 35, kAltJ = 36, kAltK = 37, kAltL = 38, kAltZ = 44, kAltX = 45,
               kAltC = 46, kAltV = 47, kAltB = 48, kAltN = 49, kAltM = 50;
constexpr char kF1 = 59, kF10 = 68, kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77,
               kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83, kShiftF1 = 84,
               kCtrlF1 = 94, kAltF1 = 104,  // to F10: ten codes up from each
    kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPageDown = 118, kCtrlHome = 119,
               kCtrlPageUp = static_cast<char>(132), kF11 = static_cast<char>(133),
               kF12 = static_cast<char>(134), kShiftF11 = static_cast<char>(135),
               kShiftF12 = static_cast<char>(136), kCtrlF11 = static_cast<char>(137),
               kCtrlF12 = static_cast<char>(138), kAltF11 = static_cast<char>(139),
               kAltF12 = static_cast<char>(140), kCtrlUp = static_cast<char>(141),
               kCtrlDown = static_cast<char>(145), kCtrlInsert = static_cast<char>(146),
               kCtrlDelete = static_cast<char>(147), kCtrlTab = static_cast<char>(148);
}  // namespace scan

inline std::string extendedKey(char scanCode) { return std::string{'\0', scanCode}; }

// The scan code of Alt with the letter a to z (either case), or 0 for any other byte.
constexpr char altLetterScan(char letter) {
    constexpr char kCodes[26] = {scan::kAltA, scan::kAltB, scan::kAltC, scan::kAltD, scan::kAltE,
                                 scan::kAltF, scan::kAltG, scan::kAltH, scan::kAltI, scan::kAltJ,
                                 scan::kAltK, scan::kAltL, scan::kAltM, scan::kAltN, scan::kAltO,
                                 scan::kAltP, scan::kAltQ, scan::kAltR, scan::kAltS, scan::kAltT,
                                 scan::kAltU, scan::kAltV, scan::kAltW, scan::kAltX, scan::kAltY,
                                 scan::kAltZ};
    if (letter >= 'a' && letter <= 'z') return kCodes[letter - 'a'];
    if (letter >= 'A' && letter <= 'Z') return kCodes[letter - 'A'];
    return 0;
}

}  // namespace platform
