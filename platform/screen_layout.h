// The PC's colour text screen as every back end and tool sees it: 25 rows of 80 cells, each a
// character byte and an attribute byte, and what the attribute's bits mean.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kCellCount = kRows * kColumns;
constexpr int kRowBytes = kColumns * 2;        // 160: character and attribute per cell
constexpr int kCellBytes = kRows * kRowBytes;  // 4000: the whole screen
static_assert(kCellBytes == 4000, "the screen is the PC's 4000-byte text page");

// The offset of a cell's character byte (its attribute follows), row and column from 1.
constexpr int cellOffset(int row, int column) { return (row - 1) * kRowBytes + (column - 1) * 2; }

// Attribute bits: foreground colour 0-15, background colour 0-7, and the blink bit, which
// blinks the foreground (the screen shows no bright backgrounds).
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kForegroundMask = 0x0F;
constexpr std::uint8_t kBackgroundMask = 0x70;

constexpr int foreground(std::uint8_t attribute) { return attribute & kForegroundMask; }
constexpr int background(std::uint8_t attribute) { return (attribute & kBackgroundMask) >> 4; }
constexpr bool blinks(std::uint8_t attribute) { return (attribute & kBlinkBit) != 0; }

// The mouse pointer's mark: the cell under the pointer with its colours inverted, as the PC's
// mouse driver drew it (the blink bit stays as it was).
constexpr std::uint8_t kPointerInversion = 0x77;
constexpr std::uint8_t pointerMarked(std::uint8_t attribute) {
    return static_cast<std::uint8_t>(attribute ^ kPointerInversion);
}

// Blinking text and the cursor mark show for one phase and hide for the next.
constexpr int kBlinkPhaseMilliseconds = 500;

// Whether blinking things are shown at this time of a steady clock.
constexpr bool blinkPhaseVisible(std::int64_t steadyMicroseconds) {
    return (steadyMicroseconds / 1000 / kBlinkPhaseMilliseconds) % 2 == 0;
}

// The steady time the current blink phase ends, when something blinking must be drawn anew.
constexpr std::int64_t nextBlinkPhase(std::int64_t steadyMicroseconds) {
    constexpr std::int64_t phase = std::int64_t{kBlinkPhaseMilliseconds} * 1000;
    return (steadyMicroseconds / phase + 1) * phase;
}

}  // namespace platform
