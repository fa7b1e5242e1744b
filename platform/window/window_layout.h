// Where the VGA picture stands in the window: the largest 4:3 rectangle of the window's pixels,
// centred between black bars, each of its pixels showing the nearest picture pixel; and which
// cell a point of the window lies on. Sizes are in the surface's own pixels, which on a high-DPI
// display are more than the window's points. Pure arithmetic, tested without a display.
#pragma once

namespace window {

struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PictureRect&) const = default;
};

// The picture's rectangle in a surface of the given size (at least one pixel).
PictureRect pictureRect(int surfaceWidth, int surfaceHeight);

// Along one axis of `shown` surface pixels showing `source` picture pixels: the picture pixel
// that surface pixel `at` shows (nearest neighbour), and the first surface pixel showing picture
// pixel `s` (for s = source, the end of the rectangle).
int sourcePixel(int at, int shown, int source);
int firstShownPixel(int s, int shown, int source);

struct CellAt {
    int row = 1;
    int column = 1;
    bool inside = false;  // false in the bars; row and column are then past the screen's edge
};

// The cell under a window point, in the window's points, where each point is pixelsPerPoint
// surface pixels.
CellAt cellAtPoint(int x, int y, const PictureRect& picture, double pixelsPerPointX, double pixelsPerPointY);

}  // namespace window
