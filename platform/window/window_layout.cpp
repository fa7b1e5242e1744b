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

PictureRect pictureRect(int surfaceWidth, int surfaceHeight) {
    int width = surfaceWidth;
    int height = surfaceWidth * kAspectHeight / kAspectWidth;
    if (height > surfaceHeight) {
        height = surfaceHeight;
        width = surfaceHeight * kAspectWidth / kAspectHeight;
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    return {(surfaceWidth - width) / 2, (surfaceHeight - height) / 2, width, height};
}

int sourcePixel(int at, int shown, int source) { return static_cast<int>(std::int64_t{at} * source / shown); }

// The smallest x with x * source / shown >= s.
int firstShownPixel(int s, int shown, int source) {
    return static_cast<int>((std::int64_t{s} * shown + source - 1) / source);
}

CellAt cellAtPoint(int x, int y, const PictureRect& picture, double pixelsPerPointX, double pixelsPerPointY) {
    const double px = x * pixelsPerPointX - picture.x;
    const double py = y * pixelsPerPointY - picture.y;
    CellAt cell;
    cell.inside = px >= 0 && py >= 0 && px < picture.width && py < picture.height;
    cell.column = static_cast<int>(std::floor(px * platform::kFrameWidth / picture.width / platform::kCellWidth)) + 1;
    cell.row = static_cast<int>(std::floor(py * platform::kFrameHeight / picture.height / platform::kCellHeight)) + 1;
    return cell;
}

}  // namespace window
