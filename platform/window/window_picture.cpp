// The window's picture: the 720 x 400 frame laid out in the window's surface at 4:3 or in whole
// pixels between black bars, scaled sharp or smooth, and only the cells that changed since the
// last frame drawn and sent to the display.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/raster.h"
#include "platform/system_clock.h"
#include "platform/window/window_layout.h"
#include "platform/window/window_state.h"
#include "platform/window/window_x11.h"

namespace window {

// The largest 4:3 rectangle in the surface, centred, and the nearest-neighbour mapping to it.
// Where the X server keeps the window smaller than the surface SDL made for it (full screen
// without a window manager), the picture is laid out for the window as it really is.
void layOut() {
    int width = windowState.surface->w;
    int height = windowState.surface->h;
    int pointsWide = 0;
    int pointsHigh = 0;
    SDL_GetWindowSize(windowState.window.get(), &pointsWide, &pointsHigh);
    windowState.pixelsPerPointX = pointsWide > 0 ? static_cast<double>(width) / pointsWide : 1.0;
    windowState.pixelsPerPointY = pointsHigh > 0 ? static_cast<double>(height) / pointsHigh : 1.0;
    int realWidth = 0;
    int realHeight = 0;
    if (window::realWindowSize(windowState.window.get(), realWidth, realHeight)) {
        width = std::min(width, realWidth);
        height = std::min(height, realHeight);
    }
    windowState.picture = window::pictureRect(width, height, windowState.scaling);
    windowState.sourceX.resize(static_cast<std::size_t>(windowState.picture.width));
    windowState.sourceY.resize(static_cast<std::size_t>(windowState.picture.height));
    for (int x = 0; x < windowState.picture.width; ++x) {
        windowState.sourceX[static_cast<std::size_t>(x)] =
            window::sourcePixel(x, windowState.picture.width, platform::kFrameWidth);
    }
    for (int y = 0; y < windowState.picture.height; ++y) {
        windowState.sourceY[static_cast<std::size_t>(y)] =
            window::sourcePixel(y, windowState.picture.height, platform::kFrameHeight);
    }
    windowState.smoothX.clear();
    windowState.smoothY.clear();
    if (windowState.scaling == window::Scaling::Smooth) {
        for (int x = 0; x < windowState.picture.width; ++x)
            windowState.smoothX.push_back(window::smoothTap(x, windowState.picture.width, platform::kFrameWidth));
        for (int y = 0; y < windowState.picture.height; ++y)
            windowState.smoothY.push_back(window::smoothTap(y, windowState.picture.height, platform::kFrameHeight));
    }
    for (int s = 0; s <= platform::kFrameWidth; ++s) {
        windowState.firstColumn[static_cast<std::size_t>(s)] =
            window::firstShownPixel(s, windowState.picture.width, platform::kFrameWidth);
    }
    for (int s = 0; s <= platform::kFrameHeight; ++s) {
        windowState.firstRow[static_cast<std::size_t>(s)] =
            window::firstShownPixel(s, windowState.picture.height, platform::kFrameHeight);
    }
}

void takeSurface() {
    windowState.surface = SDL_GetWindowSurface(windowState.window.get());
    if (windowState.surface == nullptr)
        throw std::runtime_error(std::string("the window has no surface: ") + SDL_GetError());
    windowState.canvas.reset();
    const Uint32 format = windowState.surface->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
        windowState.canvas.reset(SDL_CreateRGBSurfaceWithFormat(
            0, windowState.surface->w, windowState.surface->h, 32, SDL_PIXELFORMAT_RGB888));
        if (!windowState.canvas)
            throw std::runtime_error(std::string("the window cannot be drawn: ") + SDL_GetError());
    }
    layOut();
    windowState.needFullRedraw = true;
}

namespace {

// The surface drawn into: the window's own when its pixels are 0x00RRGGBB words, else a canvas
// of that kind copied over to it.
SDL_Surface* target() {
    return windowState.canvas ? windowState.canvas.get() : windowState.surface;
}

// a + (b - a) * weight / 256 in each colour.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
    if (weight == 0) return a;
    const std::uint32_t w = static_cast<std::uint32_t>(weight);
    const std::uint32_t redBlue = ((a & 0xFF00FF) * (256 - w) + (b & 0xFF00FF) * w) >> 8;
    const std::uint32_t green = ((a & 0x00FF00) * (256 - w) + (b & 0x00FF00) * w) >> 8;
    return (redBlue & 0xFF00FF) | (green & 0x00FF00);
}

// The smooth scaling's pixels from left to right, top to bottom of the picture's surface area.
void scaleSmooth(SDL_Surface* into, int left, int right, int top, int bottom, std::uint32_t alpha) {
    const std::uint32_t* frame = windowState.frame.data();
    for (int y = top; y < bottom; ++y) {
        const window::SmoothTap& down = windowState.smoothY[static_cast<std::size_t>(y)];
        const std::uint32_t* upper = frame + static_cast<std::ptrdiff_t>(down.first) * platform::kFrameWidth;
        const std::uint32_t* lower = frame + static_cast<std::ptrdiff_t>(down.second) * platform::kFrameWidth;
        auto* line = reinterpret_cast<std::uint32_t*>(
                         static_cast<std::uint8_t*>(into->pixels) +
                         static_cast<std::ptrdiff_t>(windowState.picture.y + y) * into->pitch) +
                     windowState.picture.x;
        for (int x = left; x < right; ++x) {
            const window::SmoothTap& across = windowState.smoothX[static_cast<std::size_t>(x)];
            const std::uint32_t above = blend(upper[across.first], upper[across.second], across.weight);
            const std::uint32_t below =
                down.weight == 0 ? above : blend(lower[across.first], lower[across.second], across.weight);
            line[x] = blend(above, below, down.weight) | alpha;
        }
    }
}

// Copies the picture's pixels of one row's span of cells to the surface, scaled.
SDL_Rect scaleSpan(const platform::CellSpan& span) {
    SDL_Surface* into = target();
    int left = windowState.firstColumn[static_cast<std::size_t>((span.first - 1) * platform::kCellWidth)];
    int right = windowState.firstColumn[static_cast<std::size_t>(span.last * platform::kCellWidth)];
    int top = windowState.firstRow[static_cast<std::size_t>((span.row - 1) * platform::kCellHeight)];
    int bottom = windowState.firstRow[static_cast<std::size_t>(span.row * platform::kCellHeight)];
    const std::uint32_t alpha = into->format->format == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000 : 0;
    if (windowState.scaling == window::Scaling::Smooth) {
        // The blended pixels at the edges of the cells belong to both sides: a pixel more of
        // each neighbour is drawn again.
        left = std::max(0, left - 2);
        right = std::min(windowState.picture.width, right + 2);
        top = std::max(0, top - 2);
        bottom = std::min(windowState.picture.height, bottom + 2);
        scaleSmooth(into, left, right, top, bottom, alpha);
        return {windowState.picture.x + left, windowState.picture.y + top, right - left, bottom - top};
    }
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* source =
            windowState.frame.data() +
            static_cast<std::ptrdiff_t>(windowState.sourceY[static_cast<std::size_t>(y)]) * platform::kFrameWidth;
        auto* line = reinterpret_cast<std::uint32_t*>(
                         static_cast<std::uint8_t*>(into->pixels) +
                         static_cast<std::ptrdiff_t>(windowState.picture.y + y) * into->pitch) +
                     windowState.picture.x;
        for (int x = left; x < right; ++x)
            line[x] = source[windowState.sourceX[static_cast<std::size_t>(x)]] | alpha;
    }
    return {windowState.picture.x + left, windowState.picture.y + top, right - left, bottom - top};
}

}  // namespace

// Draws what changed since the last frame and sends those pixels to the display.
void render() {
    if (windowState.surface == nullptr || !windowState.presented.have) return;
    const std::int64_t started = platform::monotonicMicroseconds();
    windowState.blinkVisible = platform::blinkPhaseVisible(started);
    SDL_Surface* into = target();
    const bool locked = SDL_MUSTLOCK(into) && SDL_LockSurface(into) == 0;
    bool whole = false;
    if (windowState.needFullRedraw) {
        SDL_FillRect(into, nullptr, 0);  // the bars
        platform::forgetLooks(windowState.shown);
        windowState.needFullRedraw = false;
        whole = true;
    }
    const platform::RasterScene scene =
        platform::sceneOf(windowState.presented, windowState.blinkVisible,
                          windowState.mouseOverPicture, windowState.mouseRow, windowState.mouseColumn);
    const platform::ChangedCells changed =
        platform::drawChangedCells(windowState.font, scene, windowState.shown, windowState.frame.data());
    std::array<SDL_Rect, platform::kRows> rects{};
    for (int i = 0; i < changed.spanCount; ++i)
        rects[static_cast<std::size_t>(i)] = scaleSpan(changed.spans[static_cast<std::size_t>(i)]);
    const long cellsDrawn = changed.cells;
    windowState.frameBlinks = changed.blinks;
    if (locked) SDL_UnlockSurface(into);
    if (cellsDrawn > 0 || whole) {
        if (windowState.canvas) {
            if (whole) {
                SDL_BlitSurface(windowState.canvas.get(), nullptr, windowState.surface, nullptr);
            } else {
                for (int i = 0; i < changed.spanCount; ++i) {
                    SDL_Rect rect = rects[static_cast<std::size_t>(i)];
                    SDL_Rect to = rect;
                    SDL_BlitSurface(windowState.canvas.get(), &rect, windowState.surface, &to);
                }
            }
        }
        if (whole) {
            SDL_UpdateWindowSurface(windowState.window.get());
        } else {
            SDL_UpdateWindowSurfaceRects(windowState.window.get(), rects.data(), changed.spanCount);
        }
        ++windowState.stats.frames;
        windowState.stats.cells += cellsDrawn;
        windowState.stats.microseconds += platform::monotonicMicroseconds() - started;
    }
}

FrameStats frameStats() { return windowState.stats; }

}  // namespace window

namespace platform {

void present(const std::uint8_t* cells, CursorMark cursor, bool pointerShown) {
    if (!window::windowState.window) return;
    keepPresented(window::windowState.presented, cells, cursor, pointerShown);
    window::render();
}

}  // namespace platform
