/*
 * Works out where the picture sits on the window's surface, which source pixels make up each shown
 * pixel, and which text cell lies under a point of the window. The rectangle from pictureRect is
 * what cellAtPoint measures the mouse against, so both must go by the same layout. It is
 * arithmetic on the arguments alone, with no state kept, and the sizes divided by must be above
 * zero.
 */
#include "platform/window/window_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/raster.h"

namespace window {

namespace {
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
}  // namespace

// On a 1920 x 1080 surface, whole pixels give 2 times 720 x 400, so 1440 x 800 at (240, 140); the
// other modes give 1440 x 1080 at (240, 0). A surface smaller than one frame cannot hold whole
// pixels and gets the 4:3 fit instead.
PictureRect pictureRect(int surfaceWidth, int surfaceHeight, Scaling scaling) {
    if (scaling == Scaling::WholePixels) {
        const int times = std::min(surfaceWidth / platform::kFrameWidth, surfaceHeight / platform::kFrameHeight);
        if (times >= 1) {
            const int width = times * platform::kFrameWidth;
            const int height = times * platform::kFrameHeight;
            return {(surfaceWidth - width) / 2, (surfaceHeight - height) / 2, width, height};
        }
    }
    int width = surfaceWidth;
    int height = surfaceWidth * kAspectHeight / kAspectWidth;
    if (height > surfaceHeight) {
        height = surfaceHeight;
        width = surfaceHeight * kAspectWidth / kAspectHeight;
    }
    // A tiny surface could round a side down to 0, which later divisions by the picture's size
    // could not take.
    width = std::max(width, 1);
    height = std::max(height, 1);
    return {(surfaceWidth - width) / 2, (surfaceHeight - height) / 2, width, height};
}

int sourcePixel(int at, int shown, int source) {
    return static_cast<int>(std::int64_t{at} * source / shown);
}

// The smallest x with x * source / shown >= s.
int firstShownPixel(int s, int shown, int source) {
    return static_cast<int>((std::int64_t{s} * shown + source - 1) / source);
}

// Acts as if the source were first enlarged by a whole factor, then blended linearly down to the
// shown size, so only pixels at the borders mix. The weight is second's share in 256ths. From 720
// to 1080 the factor is 2: shown pixel 0 is source 0, pixel 1 mixes 0 and 1 with weight 128, pixel
// 2 is source 1.
SmoothTap smoothTap(int at, int shown, int source) {
    const int times = std::max(1, (shown + source - 1) / source);  // the whole factor at or above
    // The pixel's centre in the enlarged picture, less half a pixel: between the centres of the
    // enlarged pixels `left` and left + 1.
    const std::int64_t twice = (std::int64_t{2} * at + 1) * source * times - shown;  // 2 * shown * that
    const std::int64_t span = std::int64_t{2} * shown;
    const std::int64_t left = twice >= 0 ? twice / span : -1;
    const std::int64_t last = std::int64_t{source} * times - 1;
    SmoothTap tap;
    tap.first = static_cast<int>(std::clamp<std::int64_t>(left, 0, last) / times);
    tap.second = static_cast<int>(std::clamp<std::int64_t>(left + 1, 0, last) / times);
    if (tap.first != tap.second) {
        tap.weight = static_cast<int>(((twice - left * span) * 256 + span / 2) / span);
        if (tap.weight == 0) tap.second = tap.first;
        // Rounding to the nearest 256th can reach a full 256, which is second alone.
        if (tap.weight >= 256) {
            tap.first = tap.second;
            tap.weight = 0;
        }
    }
    return tap;
}

CellAt cellAtPoint(int x, int y, const PictureRect& picture, double pixelsPerPointX, double pixelsPerPointY) {
    const double px = x * pixelsPerPointX - picture.x;
    const double py = y * pixelsPerPointY - picture.y;
    CellAt cell;
    cell.inside = px >= 0 && py >= 0 && px < picture.width && py < picture.height;
    // Cells count from 1. Rounding down, not towards zero, puts a point just left of the picture
    // in column 0 instead of column 1.
    cell.column =
        static_cast<int>(std::floor(px * platform::kFrameWidth / picture.width / platform::kCellWidth)) + 1;
    cell.row = static_cast<int>(std::floor(py * platform::kFrameHeight / picture.height / platform::kCellHeight)) + 1;
    return cell;
}

}  // namespace window
