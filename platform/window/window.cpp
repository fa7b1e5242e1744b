// The window back end: the VGA text screen drawn with SDL2 into the window's own surface, at
// 4:3 with sharp pixels and black bars, keys from SDL's key events and text input, the mouse
// as a DOS mouse driver showed it, and the PC speaker's beep as a square wave. Only the cells
// that changed since the last frame are drawn and sent to the display.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cell_look.h"
#include "platform/platform.h"
#include "platform/pointer_tracker.h"
#include "platform/raster.h"
#include "platform/system_clock.h"
#include "platform/window/window_font.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_layout.h"
#include "platform/window/window_png.h"
#include "platform/window/window_settings.h"
#include "platform/window/window_stats.h"
#include "platform/window/window_trophy.h"
#include "platform/window/window_x11.h"

namespace window {
namespace {

using platform::CursorMark;
using platform::InputEvent;

constexpr const char* kTitle = "Mud Glider";
// The PC speaker's beep: 800 Hz for a quarter of a second.
constexpr int kBeepHertz = 800;
constexpr int kBeepMilliseconds = 250;
constexpr int kAudioRate = 48000;
constexpr int kBeepsQueued = 4;  // beeps beyond these, while they still sound, are dropped
// The size the window opens at when the desktop has room (4:3, as the monitor showed it).
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr int kPreferredWidth = 960;
constexpr int kPreferredHeight = 720;

struct SdlLibrary {
    SdlLibrary() {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            throw std::runtime_error(std::string("the window cannot be opened: ") + SDL_GetError());
        }
    }
    ~SdlLibrary() { SDL_Quit(); }
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;
};

struct WindowCloser {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct SurfaceFreer {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// Standard error sent to /dev/null while it lives: the sound libraries print their own
// complaints there (ALSA eight lines where there is no sound card), which are not the player's.
struct QuietStandardError {
    int saved = -1;
    QuietStandardError() {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && nothing >= 0) ::dup2(nothing, STDERR_FILENO);
        if (nothing >= 0) ::close(nothing);
    }
    ~QuietStandardError() {
        if (saved < 0) return;
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};

// The audio device, opened at the first beep.
struct Speaker {
    SDL_AudioDeviceID device = 0;
    bool tried = false;
    std::vector<std::int16_t> tone;
    Speaker() = default;
    ~Speaker() {
        if (device != 0) SDL_CloseAudioDevice(device);
        if (tried) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;
};

struct Window {
    std::string fontFile;  // --font, else the system's console font
    platform::Font font;

    std::unique_ptr<SdlLibrary> library;
    std::unique_ptr<SDL_Window, WindowCloser> window;
    SDL_Surface* surface = nullptr;  // the window's own, valid until the next resize
    std::unique_ptr<SDL_Surface, SurfaceFreer> canvas;  // drawn into when the window's is not 32-bit RGB
    std::unique_ptr<Speaker> speaker;

    // Where the picture stands in the surface, and which picture pixel each surface pixel shows.
    window::PictureRect picture{0, 0, platform::kFrameWidth, platform::kFrameHeight};
    std::vector<int> sourceX;  // for each of picture.width columns
    std::vector<int> sourceY;
    std::vector<window::SmoothTap> smoothX;  // in the smooth scaling, for each column and row
    std::vector<window::SmoothTap> smoothY;
    std::array<int, platform::kFrameWidth + 1> firstColumn{};  // surface column of picture column
    std::array<int, platform::kFrameHeight + 1> firstRow{};
    double pixelsPerPointX = 1;  // surface pixels per window coordinate (high-DPI displays)
    double pixelsPerPointY = 1;

    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(platform::kFrameWidth * platform::kFrameHeight);
    platform::PresentedScreen presented;
    bool blinkVisible = true;
    bool frameBlinks = false;  // something on the screen blinks: wake at each phase
    platform::CellLooks shown{};  // what each cell shows on the surface
    bool needFullRedraw = true;

    platform::PointerTracker tracker;
    bool mouseOverPicture = false;
    int mouseRow = 1;
    int mouseColumn = 1;
    std::deque<InputEvent> ready;
    bool swallowText = false;  // the typed text of the key just handled is not for the game
    int windowedWidth = 0;  // the size and place to come back to from full screen
    int windowedHeight = 0;
    int windowedX = 0;
    int windowedY = 0;
    bool windowedPlaced = false;

    window::Scaling scaling = window::Scaling::Fill;
    bool scalingGiven = false;  // --whole-pixels, --fill or --smooth: it wins over the remembered one
    bool titleHasNote = false;  // the title says where a screenshot went, until the next key

    window::FrameStats stats;
};

Window windowState;  // the window, its picture and its input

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
        windowState.sourceX[static_cast<std::size_t>(x)] = window::sourcePixel(x, windowState.picture.width, platform::kFrameWidth);
    }
    for (int y = 0; y < windowState.picture.height; ++y) {
        windowState.sourceY[static_cast<std::size_t>(y)] = window::sourcePixel(y, windowState.picture.height, platform::kFrameHeight);
    }
    windowState.smoothX.clear();
    windowState.smoothY.clear();
    if (windowState.scaling == window::Scaling::Smooth) {
        for (int x = 0; x < windowState.picture.width; ++x) windowState.smoothX.push_back(window::smoothTap(x, windowState.picture.width, platform::kFrameWidth));
        for (int y = 0; y < windowState.picture.height; ++y) windowState.smoothY.push_back(window::smoothTap(y, windowState.picture.height, platform::kFrameHeight));
    }
    for (int s = 0; s <= platform::kFrameWidth; ++s) {
        windowState.firstColumn[static_cast<std::size_t>(s)] = window::firstShownPixel(s, windowState.picture.width, platform::kFrameWidth);
    }
    for (int s = 0; s <= platform::kFrameHeight; ++s) {
        windowState.firstRow[static_cast<std::size_t>(s)] = window::firstShownPixel(s, windowState.picture.height, platform::kFrameHeight);
    }
}

// The surface drawn into: the window's own when its pixels are 0x00RRGGBB words, else a canvas
// of that kind copied over to it.
SDL_Surface* target() { return windowState.canvas ? windowState.canvas.get() : windowState.surface; }

void takeSurface() {
    windowState.surface = SDL_GetWindowSurface(windowState.window.get());
    if (windowState.surface == nullptr) throw std::runtime_error(std::string("the window has no surface: ") + SDL_GetError());
    windowState.canvas.reset();
    const Uint32 format = windowState.surface->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
        windowState.canvas.reset(SDL_CreateRGBSurfaceWithFormat(0, windowState.surface->w, windowState.surface->h, 32, SDL_PIXELFORMAT_RGB888));
        if (!windowState.canvas) throw std::runtime_error(std::string("the window cannot be drawn: ") + SDL_GetError());
    }
    layOut();
    windowState.needFullRedraw = true;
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
        auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(into->pixels) +
                                                      static_cast<std::ptrdiff_t>(windowState.picture.y + y) * into->pitch) +
                     windowState.picture.x;
        for (int x = left; x < right; ++x) {
            const window::SmoothTap& across = windowState.smoothX[static_cast<std::size_t>(x)];
            const std::uint32_t above = blend(upper[across.first], upper[across.second], across.weight);
            const std::uint32_t below = down.weight == 0 ? above : blend(lower[across.first], lower[across.second], across.weight);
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
            windowState.frame.data() + static_cast<std::ptrdiff_t>(windowState.sourceY[static_cast<std::size_t>(y)]) * platform::kFrameWidth;
        auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(into->pixels) +
                                                      static_cast<std::ptrdiff_t>(windowState.picture.y + y) * into->pitch) +
                     windowState.picture.x;
        for (int x = left; x < right; ++x) line[x] = source[windowState.sourceX[static_cast<std::size_t>(x)]] | alpha;
    }
    return {windowState.picture.x + left, windowState.picture.y + top, right - left, bottom - top};
}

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
    const platform::RasterScene scene = platform::sceneOf(windowState.presented, windowState.blinkVisible, windowState.mouseOverPicture,
                                                          windowState.mouseRow, windowState.mouseColumn);
    const platform::ChangedCells changed = platform::drawChangedCells(windowState.font, scene, windowState.shown, windowState.frame.data());
    std::array<SDL_Rect, platform::kRows> rects{};
    for (int i = 0; i < changed.spanCount; ++i) rects[static_cast<std::size_t>(i)] = scaleSpan(changed.spans[static_cast<std::size_t>(i)]);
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

// The cell under a point of the window, which may lie outside the screen (in the bars).
void cellAt(int x, int y, int& row, int& column, bool& inside) {
    const window::CellAt cell = window::cellAtPoint(x, y, windowState.picture, windowState.pixelsPerPointX, windowState.pixelsPerPointY);
    row = cell.row;
    column = cell.column;
    inside = cell.inside;
}

void mouseAt(int x, int y) {
    int row = 1;
    int column = 1;
    bool inside = false;
    cellAt(x, y, row, column, inside);
    const bool wasOver = windowState.mouseOverPicture;
    windowState.mouseOverPicture = inside;
    if (inside) {
        windowState.mouseRow = row;
        windowState.mouseColumn = column;
    }
    if (inside != wasOver) SDL_ShowCursor(inside ? SDL_DISABLE : SDL_ENABLE);
}

void report(const platform::MouseReport& mouse) {
    auto event = platform::trackPointer(windowState.tracker, mouse, 0, 0, true);
    if (event) windowState.ready.push_back(*event);
}

platform::MouseReport mouseReport(int x, int y) {
    int row = 1;
    int column = 1;
    bool inside = false;
    cellAt(x, y, row, column, inside);
    platform::MouseReport mouse;
    mouse.x = column;
    mouse.y = row;
    return mouse;
}

void pushKey(std::string text) {
    InputEvent event;
    event.kind = platform::EventKind::Key;
    event.key = std::move(text);
    windowState.ready.push_back(std::move(event));
}

// Closing the window is quitting: the game ends as a confirmed quit does.
void closeWindow() {
    InputEvent event;
    event.kind = platform::EventKind::Quit;
    windowState.ready.push_back(event);
}

// Full screen on the desktop as it is (no mode change), and back to the size the window had:
// some window systems leave the window at the desktop's size, so it is asked for again.
void toggleFullScreen() {
    SDL_Window* shown = windowState.window.get();
    const Uint32 flags = SDL_GetWindowFlags(shown);
    if ((flags & SDL_WINDOW_FULLSCREEN) == 0) {
        SDL_GetWindowSize(shown, &windowState.windowedWidth, &windowState.windowedHeight);
        SDL_GetWindowPosition(shown, &windowState.windowedX, &windowState.windowedY);
        windowState.windowedPlaced = true;
        if ((flags & SDL_WINDOW_MAXIMIZED) != 0) windowState.windowedWidth = 0;  // the window system restores that
        SDL_SetWindowFullscreen(shown, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(shown, 0);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(shown, &width, &height);
    if (windowState.windowedWidth > 0 && (width != windowState.windowedWidth || height != windowState.windowedHeight)) {
        SDL_SetWindowSize(shown, windowState.windowedWidth, windowState.windowedHeight);
    }
}

// Filling the window, whole pixels, filling it smoothly, in turn.
void toggleScaling() {
    switch (windowState.scaling) {
    case window::Scaling::Fill: windowState.scaling = window::Scaling::WholePixels; break;
    case window::Scaling::WholePixels: windowState.scaling = window::Scaling::Smooth; break;
    case window::Scaling::Smooth: windowState.scaling = window::Scaling::Fill; break;
    }
    layOut();
    windowState.needFullRedraw = true;
    render();
}

void showNote(const std::string& note) {
    SDL_SetWindowTitle(windowState.window.get(), (std::string(kTitle) + " - " + note).c_str());
    windowState.titleHasNote = true;
}

void clearNote() {
    if (!windowState.titleHasNote) return;
    SDL_SetWindowTitle(windowState.window.get(), kTitle);
    windowState.titleHasNote = false;
}

std::string readSmallFile(const std::string& path) {
    constexpr std::streamsize kLargest = 1 << 16;  // no file of settings or folder names is near it
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(static_cast<std::size_t>(kLargest), '\0');
    in.read(text.data(), kLargest);
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::string configFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? std::string(home) + "/.config" : std::string();
}

// Writes bytes as a new file at path; false with the reason when it cannot. An existing file
// of that name is never touched.
bool writeNewFile(const std::string& path, const std::string& bytes, std::string& problem) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    const bool whole = done == bytes.size() && ::fsync(fd) == 0;
    if (!whole) problem = std::strerror(errno != 0 ? errno : EIO);
    if (::close(fd) != 0 && whole) {
        problem = std::strerror(errno);
        ::unlink(path.c_str());
        return false;
    }
    if (!whole) ::unlink(path.c_str());
    return whole;
}

// The picture as the window shows it, 720 x 400, as a PNG in the desktop's pictures folder;
// the window's title says where (or why not) until the next key.
void saveScreenshot() {
    if (!windowState.presented.have) return;
    const std::string config = configFolder();
    const std::string folder =
        window::picturesFolder(config.empty() ? std::string() : readSmallFile(config + "/user-dirs.dirs"), std::getenv("HOME"));
    if (folder.empty()) {
        showNote("no screenshot: there is no home folder to put it in");
        return;
    }
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    const std::string png = window::encodePng(windowState.frame.data(), platform::kFrameWidth, platform::kFrameHeight);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string problem;
    for (int n = 1; n <= 99; ++n) {
        const std::string path = folder + "/mudglider-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".png";
        errno = 0;
        if (writeNewFile(path, png, problem)) {
            showNote("screenshot saved as " + path);
            return;
        }
        if (errno != EEXIST) break;
    }
    showNote("no screenshot in " + folder + ": " + problem);
}

void handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: closeWindow(); break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closeWindow(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            takeSurface();
            render();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            windowState.needFullRedraw = true;
            render();
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (windowState.mouseOverPicture) {
                windowState.mouseOverPicture = false;
                SDL_ShowCursor(SDL_ENABLE);
                render();
            }
            break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        windowState.swallowText = false;
        const window::WindowKey own = window::windowKey(key.sym, key.mod);
        if (own != window::WindowKey::None) {
            if (event.key.repeat != 0) break;
            if (own == window::WindowKey::FullScreen) toggleFullScreen();
            if (own == window::WindowKey::Screenshot) saveScreenshot();
            if (own == window::WindowKey::Scaling) toggleScaling();
            break;
        }
        clearNote();
        std::string text = window::keyDownText(key.sym, key.mod);
        if (!text.empty()) {
            // Alt or Ctrl with a letter may come with the letter as typed text as well.
            windowState.swallowText = true;
            pushKey(std::move(text));
        }
        break;
    }
    case SDL_TEXTINPUT: {
        if (windowState.swallowText) {
            windowState.swallowText = false;
            break;
        }
        std::vector<std::string> typed;
        window::typedKeys(event.text.text, typed);
        for (std::string& key : typed) pushKey(std::move(key));
        break;
    }
    case SDL_MOUSEMOTION: {
        const bool wasOver = windowState.mouseOverPicture;
        const int wasRow = windowState.mouseRow;
        const int wasColumn = windowState.mouseColumn;
        mouseAt(event.motion.x, event.motion.y);
        platform::MouseReport mouse = mouseReport(event.motion.x, event.motion.y);
        mouse.motion = true;
        const Uint32 held = event.motion.state;
        mouse.button = (held & SDL_BUTTON_LMASK) != 0 ? 0 : (held & SDL_BUTTON_RMASK) != 0 ? 2 : 3;
        report(mouse);
        if (windowState.presented.pointerWanted && (wasOver != windowState.mouseOverPicture || wasRow != windowState.mouseRow || wasColumn != windowState.mouseColumn)) {
            render();
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        mouseAt(event.button.x, event.button.y);
        platform::MouseReport mouse = mouseReport(event.button.x, event.button.y);
        mouse.release = event.type == SDL_MOUSEBUTTONUP;
        if (event.button.button == SDL_BUTTON_LEFT) {
            mouse.button = 0;
        } else if (event.button.button == SDL_BUTTON_RIGHT) {
            mouse.button = 2;
        } else {
            mouse.button = 1;  // the middle and extra buttons: not the game's
        }
        report(mouse);
        break;
    }
    default: break;
    }
}

void drainEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
}

// A display to open the window on: X11 or Wayland, or a video driver asked for by name.
void checkDisplay() {
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return;
    }
    throw std::runtime_error("there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
}

// SDL falls back by itself on its offscreen driver when no display answers (DISPLAY naming a
// server that is not running, say): a window nobody sees, with the game waiting in it for ever.
// That driver, and the dummy one, are taken only when SDL_VIDEODRIVER asks for them by name.
void checkDriverShows() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && *asked != '\0') return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return;
    std::string reached;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        reached += std::string(reached.empty() ? "" : " or ") + name + "=" + value;
    }
    throw std::runtime_error("there is no display to open the window on (" + reached + " cannot be reached)");
}

// The size the window opens at: the preferred one (in the desktop's pixels, scale of them to a
// normal desktop's pixel), or the largest 4:3 that fits the desktop.
void openingSize(double scale, int& width, int& height) {
    width = static_cast<int>(std::lround(kPreferredWidth * scale));
    height = static_cast<int>(std::lround(kPreferredHeight * scale));
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    const int roomWide = usable.w * 9 / 10;
    const int roomHigh = usable.h * 9 / 10;
    if (width <= roomWide && height <= roomHigh) return;
    width = std::min(roomWide, roomHigh * kAspectWidth / kAspectHeight);
    height = width * kAspectHeight / kAspectWidth;
}

// A remembered size that still fits the desktop: else, as when none is remembered.
void rememberedSize(const window::WindowSettings& settings, int& width, int& height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        (settings.width > usable.w || settings.height > usable.h)) {
        return;
    }
    width = settings.width;
    height = settings.height;
}

// Whether a remembered place still shows the window's top left corner on some display.
bool placeShown(const window::WindowSettings& settings) {
    constexpr int kCorner = 64;
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) != 0) continue;
        if (settings.x >= bounds.x && settings.y >= bounds.y && settings.x + kCorner <= bounds.x + bounds.w &&
            settings.y + kCorner <= bounds.y + bounds.h) {
            return true;
        }
    }
    return false;
}

// The main menu's trophy as the window's icon, its black left clear.
void setIcon() {
    std::array<std::uint8_t, platform::kCellBytes> cells{};
    for (int row = 0; row < kTrophyRows; ++row) {
        for (int column = 0; column < kTrophyColumns; ++column) {
            const std::size_t from = static_cast<std::size_t>((row * kTrophyColumns + column) * 2);
            const auto at = static_cast<std::size_t>(platform::cellOffset(row + 1, column + 1));
            cells[at] = kTrophyCells[from];
            cells[at + 1] = kTrophyCells[from + 1];
        }
    }
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(platform::kFrameWidth) * platform::kFrameHeight);
    platform::RasterScene scene;
    scene.cells = cells.data();
    for (int row = 1; row <= kTrophyRows; ++row) {
        for (int column = 1; column <= kTrophyColumns; ++column) platform::rasteriseCell(windowState.font, scene, row, column, frame.data(), platform::kFrameWidth);
    }
    const int width = kTrophyColumns * platform::kCellWidth;
    const int height = kTrophyRows * platform::kCellHeight;
    const int side = std::max(width, height);
    std::unique_ptr<SDL_Surface, SurfaceFreer> icon(SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!icon) return;
    SDL_FillRect(icon.get(), nullptr, 0);
    const int left = (side - width) / 2;
    const int top = (side - height) / 2;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(icon->pixels) + static_cast<std::ptrdiff_t>(top + y) * icon->pitch) + left;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = frame[static_cast<std::size_t>(y * platform::kFrameWidth + x)];
            line[x] = pixel == 0 ? 0 : 0xFF000000 | pixel;
        }
    }
    SDL_SetWindowIcon(windowState.window.get(), icon.get());
}

std::string settingsPath() { return window::settingsFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")); }

// The window's size, place, full-screen state and scaling, for the next run. Written to a new
// file renamed over the old one, so a failure leaves the old settings whole.
void saveSettings() {
    const std::string path = settingsPath();
    if (path.empty()) return;
    SDL_Window* shown = windowState.window.get();
    window::WindowSettings settings = window::parseWindowSettings(readSmallFile(path));
    settings.fullScreen = (SDL_GetWindowFlags(shown) & SDL_WINDOW_FULLSCREEN) != 0;
    settings.scaling = windowState.scaling;
    if (!settings.fullScreen) {
        SDL_GetWindowSize(shown, &settings.width, &settings.height);
        SDL_GetWindowPosition(shown, &settings.x, &settings.y);
        settings.placed = true;
    } else {
        if (windowState.windowedWidth > 0) {
            settings.width = windowState.windowedWidth;
            settings.height = windowState.windowedHeight;
        }
        if (windowState.windowedPlaced) {
            settings.x = windowState.windowedX;
            settings.y = windowState.windowedY;
            settings.placed = true;
        }
    }
    const std::filesystem::path file(path);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    const std::string temporary = path + ".new";
    std::string problem;
    ::unlink(temporary.c_str());
    if (!writeNewFile(temporary, window::formatWindowSettings(settings), problem)) {
        std::fprintf(stderr, "%s: the window's size is not remembered: %s: %s\n", program_invocation_short_name, temporary.c_str(), problem.c_str());
        return;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "%s: the window's size is not remembered: %s: %s\n", program_invocation_short_name, path.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
    }
}

}  // namespace

FrameStats frameStats() { return windowState.stats; }

}  // namespace window

namespace platform {

using namespace window;

const char* optionUsage() {
    return "  --font FILE    read the console font from FILE (a PSF font, gzipped or not)\n"
           "  --whole-pixels  show the picture at the largest whole multiple of 720 x 400\n"
           "  --fill         show the picture filling the window at 4:3 (the first run's way)\n"
           "  --smooth       fill the window at 4:3 with even strokes, their edges blended;\n"
           "                 the choice is remembered, and Ctrl+F6 switches in play\n";
}

bool takeOption(std::string_view name, std::string_view value) {
    if (name == "--whole-pixels" || name == "--fill" || name == "--smooth") {
        windowState.scaling = name == "--fill"     ? window::Scaling::Fill
                              : name == "--smooth" ? window::Scaling::Smooth
                                                   : window::Scaling::WholePixels;
        windowState.scalingGiven = true;
        return true;
    }
    if (name != "--font") return false;
    // Read later, from the game folder: a relative path is the folder the command was typed in.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(value), error);
    windowState.fontFile = error ? std::string(value) : path.string();
    return true;
}

void start() {
    if (windowState.window) return;
    windowState.font = window::loadConsoleFont(windowState.fontFile);
    checkDisplay();
    // Signals keep their own actions (SDL would turn SIGINT and SIGTERM into a quit event), and
    // a game waiting at its menu lets the screen saver come on.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    windowState.library = std::make_unique<SdlLibrary>();
    try {
        checkDriverShows();
    } catch (...) {
        windowState.library.reset();
        throw;
    }
    // On X11 the window's surface goes to the display as a shared-memory image of the changed
    // rectangles. Left to itself SDL would back the surface with an OpenGL texture instead, which
    // loads the GL driver (a software rasteriser and its thread pool where there is no GPU) and
    // sends the whole window at every update, which at an idle menu with its arrow blinking cost
    // twenty to forty times the CPU. Wayland has no such surface and keeps the texture;
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
    if (x11) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window::endOnLostDisplay();
    }
    // The size, place and modes the window was last left with, else a first window of the same
    // apparent size on any desktop: X11 has no scaling of its own, so on a high-DPI desktop the
    // window opens at as many more pixels as the desktop's settings say its pixels are smaller.
    const window::WindowSettings remembered = window::parseWindowSettings(readSmallFile(settingsPath()));
    if (!windowState.scalingGiven) windowState.scaling = remembered.scaling;
    int width = 0;
    int height = 0;
    openingSize(x11 ? window::desktopScale(std::getenv("GDK_SCALE"), window::xftDpi()) : 1.0, width, height);
    if (remembered.width > 0) rememberedSize(remembered, width, height);
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    if (remembered.placed && placeShown(remembered)) {
        x = remembered.x;
        y = remembered.y;
    }
    windowState.window.reset(SDL_CreateWindow(kTitle, x, y, width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!windowState.window) {
        std::string error = SDL_GetError();
        windowState.library.reset();
        throw std::runtime_error("the window cannot be opened: " + error);
    }
    SDL_SetWindowMinimumSize(windowState.window.get(), platform::kFrameWidth / 4, platform::kFrameHeight / 4);
    setIcon();
    windowState.windowedWidth = 0;
    windowState.windowedPlaced = false;
    windowState.titleHasNote = false;
    if (remembered.fullScreen) {
        SDL_GetWindowSize(windowState.window.get(), &windowState.windowedWidth, &windowState.windowedHeight);
        SDL_GetWindowPosition(windowState.window.get(), &windowState.windowedX, &windowState.windowedY);
        windowState.windowedPlaced = true;
        SDL_SetWindowFullscreen(windowState.window.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    takeSurface();
    SDL_StartTextInput();
    windowState.tracker = {};
    windowState.mouseOverPicture = false;
    windowState.presented.have = false;
    windowState.ready.clear();
}

void stop() {
    if (!windowState.window) return;
    saveSettings();
    windowState.speaker.reset();
    windowState.canvas.reset();
    windowState.surface = nullptr;
    windowState.window.reset();
    windowState.library.reset();
    windowState.presented.have = false;
    windowState.ready.clear();
}

void present(const std::uint8_t* cells, CursorMark cursor, bool pointerShown) {
    if (!windowState.window) return;
    platform::keepPresented(windowState.presented, cells, cursor, pointerShown);
    render();
}

InputEvent nextEvent(int waitMilliseconds) {
    if (!windowState.window) return {};
    const std::int64_t deadline = platform::monotonicMicroseconds() + std::int64_t{std::max(waitMilliseconds, 0)} * 1000;
    for (;;) {
        drainEvents();
        if (!windowState.ready.empty()) {
            InputEvent event = std::move(windowState.ready.front());
            windowState.ready.pop_front();
            return event;
        }
        const std::int64_t now = platform::monotonicMicroseconds();
        if (windowState.frameBlinks && windowState.blinkVisible != platform::blinkPhaseVisible(now)) render();
        if (waitMilliseconds == 0) return {};
        // The longest sleep that misses nothing: the caller's bound and the next blink phase.
        std::int64_t until = -1;
        if (waitMilliseconds > 0) {
            if (now >= deadline) return {};
            until = deadline;
        }
        if (windowState.frameBlinks) {
            const std::int64_t phase = platform::nextBlinkPhase(now);
            if (until < 0 || phase < until) until = phase;
        }
        SDL_Event event;
        int got = 0;
        if (until < 0) {
            got = SDL_WaitEvent(&event);
        } else {
            got = SDL_WaitEventTimeout(&event, static_cast<int>(std::max<std::int64_t>(1, (until - now + 999) / 1000)));
        }
        if (got != 0) handle(event);
    }
}

double timeOfDay() { return platform::localTimeOfDay(); }

std::int64_t steadyMicroseconds() { return platform::monotonicMicroseconds(); }

bool pointerPresent() { return true; }
void readingLine(LineKind) {}

void beep() {
    if (!windowState.window) return;
    if (!windowState.speaker) {
        windowState.speaker = std::make_unique<Speaker>();
        Speaker& speaker = *windowState.speaker;
        speaker.tried = true;
        std::string problem;
        {
            const QuietStandardError quiet;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                problem = SDL_GetError();
            } else {
                SDL_AudioSpec want{};
                want.freq = kAudioRate;
                want.format = AUDIO_S16SYS;
                want.channels = 1;
                want.samples = 1024;
                speaker.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
                if (speaker.device == 0) problem = SDL_GetError();
            }
        }
        if (speaker.device == 0) {  // no sound here: the beep is silent, said once
            std::fprintf(stderr, "%s: no sound, the beep is silent (%s)\n", program_invocation_short_name, problem.c_str());
            return;
        }
        const int samples = kAudioRate * kBeepMilliseconds / 1000;
        const int halfPeriod = kAudioRate / kBeepHertz / 2;
        speaker.tone.resize(static_cast<std::size_t>(samples));
        for (int i = 0; i < samples; ++i) {
            speaker.tone[static_cast<std::size_t>(i)] = (i / halfPeriod) % 2 == 0 ? 6000 : -6000;
        }
        SDL_PauseAudioDevice(speaker.device, 0);
    }
    Speaker& speaker = *windowState.speaker;
    if (speaker.device == 0) return;
    const auto toneBytes = static_cast<Uint32>(speaker.tone.size() * sizeof(std::int16_t));
    if (SDL_GetQueuedAudioSize(speaker.device) >= toneBytes * kBeepsQueued) return;
    SDL_QueueAudio(speaker.device, speaker.tone.data(), toneBytes);
}
// One screen, one keyboard: every player plays at it.
void setTurn(const Turn&) {}

}  // namespace platform
