// Where the VGA picture stands in the window: the largest 4:3 rectangle of the window's pixels
// or the largest whole multiple of the picture, centred between black bars, each of its pixels
// showing the nearest picture pixel; and which cell a point of the window lies on. Sizes are in
// the surface's own pixels, which on a high-DPI display are more than the window's points. Pure
// arithmetic, tested without a display.
#pragma once

namespace window {

struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PictureRect&) const = default;
};

// How the picture is scaled to the window. Fill: the largest 4:3 rectangle, as the monitor
// showed it, each pixel the nearest picture pixel (at factors that are not whole, some picture
// columns and rows are one pixel wider than others). WholePixels: the largest whole multiple of
// 720 x 400 that fits (square pixels, every stroke the same width), with bars around; where not
// even 720 x 400 fits, as Fill. Smooth: where Fill puts it, but sharp-bilinear: the picture
// enlarged by the whole factor at or above the window's, each pixel kept square, then scaled
// down smoothly, so that every stroke has the same weight and only its edges are blended.
enum class Scaling : unsigned char { Fill, WholePixels, Smooth };

// The picture's rectangle in a surface of the given size (at least one pixel).
PictureRect pictureRect(int surfaceWidth, int surfaceHeight, Scaling scaling = Scaling::Fill);

// Along one axis of `shown` surface pixels showing `source` picture pixels: the picture pixel
// that surface pixel `at` shows (nearest neighbour), and the first surface pixel showing picture
// pixel `s` (for s = source, the end of the rectangle).
int sourcePixel(int at, int shown, int source);
int firstShownPixel(int s, int shown, int source);

// One surface pixel of a smooth scale along one axis: a blend of picture pixels first and
// second (the same where nothing is blended), second weighing weight / 256.
struct SmoothTap {
    int first = 0;
    int second = 0;
    int weight = 0;
    bool operator==(const SmoothTap&) const = default;
};
// Surface pixel at of `shown` showing `source` picture pixels, sharp-bilinear; at a whole
// multiple, the nearest picture pixel unblended.
SmoothTap smoothTap(int at, int shown, int source);

struct CellAt {
    int row = 1;
    int column = 1;
    bool inside = false;  // false in the bars; row and column are then past the screen's edge
};

// The cell under a window point, in the window's points, where each point is pixelsPerPoint
// surface pixels.
CellAt cellAtPoint(int x, int y, const PictureRect& picture, double pixelsPerPointX, double pixelsPerPointY);

}  // namespace window
