// The window back end: the VGA text screen drawn with SDL2 into the window's own surface, at
// 4:3 with sharp pixels and black bars, keys from SDL's key events and text input, the mouse
// as a DOS mouse driver showed it, and the PC speaker's beep as a square wave. Only the cells
// that changed since the last frame are drawn and sent to the display.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/pointer_tracker.h"
#include "platform/raster.h"
#include "platform/window_font.h"
#include "platform/window_keys.h"
#include "platform/window_layout.h"
#include "platform/window_stats.h"

namespace {

using platform::CursorMark;
using platform::CursorShape;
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
constexpr std::uint32_t kUnknownCell = 0xFFFFFFFF;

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
    std::array<int, platform::kFrameWidth + 1> firstColumn{};  // surface column of picture column
    std::array<int, platform::kFrameHeight + 1> firstRow{};
    double pixelsPerPointX = 1;  // surface pixels per window coordinate (high-DPI displays)
    double pixelsPerPointY = 1;

    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(platform::kFrameWidth * platform::kFrameHeight);
    std::array<std::uint8_t, platform::kCellBytes> cells{};
    bool haveFrame = false;
    CursorMark cursor;
    bool pointerShown = false;
    bool blinkVisible = true;
    bool frameBlinks = false;  // something on the screen blinks: wake at each phase
    std::array<std::uint32_t, platform::kCellCount> shown{};  // what each cell shows on the surface
    bool needFullRedraw = true;

    platform::PointerTracker tracker;
    bool mouseOverPicture = false;
    int mouseRow = 1;
    int mouseColumn = 1;
    std::deque<InputEvent> ready;
    bool swallowText = false;  // the typed text of the key just handled is not for the game
    int windowedWidth = 0;  // the size to come back to from full screen
    int windowedHeight = 0;

    window::FrameStats stats;
};

Window w;

std::int64_t monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The largest 4:3 rectangle in the surface, centred, and the nearest-neighbour mapping to it.
void layOut() {
    const int width = w.surface->w;
    const int height = w.surface->h;
    w.picture = window::pictureRect(width, height);
    w.sourceX.resize(static_cast<std::size_t>(w.picture.width));
    w.sourceY.resize(static_cast<std::size_t>(w.picture.height));
    for (int x = 0; x < w.picture.width; ++x) {
        w.sourceX[static_cast<std::size_t>(x)] = window::sourcePixel(x, w.picture.width, platform::kFrameWidth);
    }
    for (int y = 0; y < w.picture.height; ++y) {
        w.sourceY[static_cast<std::size_t>(y)] = window::sourcePixel(y, w.picture.height, platform::kFrameHeight);
    }
    for (int s = 0; s <= platform::kFrameWidth; ++s) {
        w.firstColumn[static_cast<std::size_t>(s)] = window::firstShownPixel(s, w.picture.width, platform::kFrameWidth);
    }
    for (int s = 0; s <= platform::kFrameHeight; ++s) {
        w.firstRow[static_cast<std::size_t>(s)] = window::firstShownPixel(s, w.picture.height, platform::kFrameHeight);
    }
    int pointsWide = 0;
    int pointsHigh = 0;
    SDL_GetWindowSize(w.window.get(), &pointsWide, &pointsHigh);
    w.pixelsPerPointX = pointsWide > 0 ? static_cast<double>(width) / pointsWide : 1.0;
    w.pixelsPerPointY = pointsHigh > 0 ? static_cast<double>(height) / pointsHigh : 1.0;
}

// The surface drawn into: the window's own when its pixels are 0x00RRGGBB words, else a canvas
// of that kind copied over to it.
SDL_Surface* target() { return w.canvas ? w.canvas.get() : w.surface; }

void takeSurface() {
    w.surface = SDL_GetWindowSurface(w.window.get());
    if (w.surface == nullptr) throw std::runtime_error(std::string("the window has no surface: ") + SDL_GetError());
    w.canvas.reset();
    const Uint32 format = w.surface->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
        w.canvas.reset(SDL_CreateRGBSurfaceWithFormat(0, w.surface->w, w.surface->h, 32, SDL_PIXELFORMAT_RGB888));
        if (!w.canvas) throw std::runtime_error(std::string("the window cannot be drawn: ") + SDL_GetError());
    }
    layOut();
    w.needFullRedraw = true;
}

// What a cell shows, as one word: glyph, attribute, and the marks and blink phase on it.
std::uint32_t cellLook(int row, int column) {
    const int offset = platform::cellOffset(row, column);
    const std::uint8_t glyph = w.cells[static_cast<std::size_t>(offset)];
    const std::uint8_t attribute = w.cells[static_cast<std::size_t>(offset + 1)];
    std::uint32_t look = glyph | std::uint32_t{attribute} << 8;
    if (platform::blinks(attribute) && !w.blinkVisible) look |= 1U << 16;
    if (w.pointerShown && w.mouseOverPicture && row == w.mouseRow && column == w.mouseColumn) look |= 1U << 17;
    const CursorMark& cursor = w.cursor;
    if (cursor.shape != CursorShape::Hidden && w.blinkVisible && std::clamp(cursor.row, 1, platform::kRows) == row &&
        std::clamp(cursor.column, 1, platform::kColumns) == column) {
        look |= static_cast<std::uint32_t>(cursor.shape) << 18;
    }
    return look;
}

// Copies the picture's pixels of one cell to the surface, scaled.
void scaleCell(int row, int column, SDL_Rect& drawn) {
    SDL_Surface* into = target();
    const int left = w.firstColumn[static_cast<std::size_t>((column - 1) * platform::kCellWidth)];
    const int right = w.firstColumn[static_cast<std::size_t>(column * platform::kCellWidth)];
    const int top = w.firstRow[static_cast<std::size_t>((row - 1) * platform::kCellHeight)];
    const int bottom = w.firstRow[static_cast<std::size_t>(row * platform::kCellHeight)];
    const std::uint32_t alpha = into->format->format == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000 : 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* source =
            w.frame.data() + static_cast<std::ptrdiff_t>(w.sourceY[static_cast<std::size_t>(y)]) * platform::kFrameWidth;
        auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(into->pixels) +
                                                      static_cast<std::ptrdiff_t>(w.picture.y + y) * into->pitch) +
                     w.picture.x;
        for (int x = left; x < right; ++x) line[x] = source[w.sourceX[static_cast<std::size_t>(x)]] | alpha;
    }
    drawn = {w.picture.x + left, w.picture.y + top, right - left, bottom - top};
}

// Draws what changed since the last frame and sends those pixels to the display.
void render() {
    if (w.surface == nullptr || !w.haveFrame) return;
    const std::int64_t started = monotonicMicroseconds();
    w.blinkVisible = platform::blinkPhaseVisible(started);
    SDL_Surface* into = target();
    const bool locked = SDL_MUSTLOCK(into) && SDL_LockSurface(into) == 0;
    bool whole = false;
    if (w.needFullRedraw) {
        SDL_FillRect(into, nullptr, 0);  // the bars
        w.shown.fill(kUnknownCell);
        w.needFullRedraw = false;
        whole = true;
    }
    platform::RasterScene scene{w.cells.data(), w.cursor, w.blinkVisible, w.pointerShown && w.mouseOverPicture,
                                w.mouseRow, w.mouseColumn};
    std::vector<SDL_Rect> rects;
    bool blinks = w.cursor.shape != CursorShape::Hidden;
    long cellsDrawn = 0;
    for (int row = 1; row <= platform::kRows; ++row) {
        SDL_Rect span{0, 0, 0, 0};
        for (int column = 1; column <= platform::kColumns; ++column) {
            const std::uint32_t look = cellLook(row, column);
            if (platform::blinks(static_cast<std::uint8_t>(look >> 8))) blinks = true;
            auto& shown = w.shown[static_cast<std::size_t>((row - 1) * platform::kColumns + (column - 1))];
            if (shown == look) continue;
            shown = look;
            platform::rasteriseCell(w.font, scene, row, column, w.frame.data(), platform::kFrameWidth);
            SDL_Rect drawn;
            scaleCell(row, column, drawn);
            ++cellsDrawn;
            if (span.w == 0) {
                span = drawn;
            } else {
                span.w = drawn.x + drawn.w - span.x;
            }
        }
        if (span.w > 0) rects.push_back(span);
    }
    w.frameBlinks = blinks;
    if (locked) SDL_UnlockSurface(into);
    if (cellsDrawn > 0 || whole) {
        if (w.canvas) {
            if (whole) {
                SDL_BlitSurface(w.canvas.get(), nullptr, w.surface, nullptr);
            } else {
                for (SDL_Rect rect : rects) {
                    SDL_Rect to = rect;
                    SDL_BlitSurface(w.canvas.get(), &rect, w.surface, &to);
                }
            }
        }
        if (whole) {
            SDL_UpdateWindowSurface(w.window.get());
        } else {
            SDL_UpdateWindowSurfaceRects(w.window.get(), rects.data(), static_cast<int>(rects.size()));
        }
        ++w.stats.frames;
        w.stats.cells += cellsDrawn;
        w.stats.microseconds += monotonicMicroseconds() - started;
    }
}

// The cell under a point of the window, which may lie outside the screen (in the bars).
void cellAt(int x, int y, int& row, int& column, bool& inside) {
    const window::CellAt cell = window::cellAtPoint(x, y, w.picture, w.pixelsPerPointX, w.pixelsPerPointY);
    row = cell.row;
    column = cell.column;
    inside = cell.inside;
}

void mouseAt(int x, int y) {
    int row = 1;
    int column = 1;
    bool inside = false;
    cellAt(x, y, row, column, inside);
    const bool wasOver = w.mouseOverPicture;
    w.mouseOverPicture = inside;
    if (inside) {
        w.mouseRow = row;
        w.mouseColumn = column;
    }
    if (inside != wasOver) SDL_ShowCursor(inside ? SDL_DISABLE : SDL_ENABLE);
}

void report(const platform::MouseReport& mouse) {
    auto event = platform::trackPointer(w.tracker, mouse, 0, 0, true);
    if (event) w.ready.push_back(*event);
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
    w.ready.push_back(std::move(event));
}

// Closing the window is quitting: the game ends as a confirmed quit does.
void closeWindow() {
    InputEvent event;
    event.kind = platform::EventKind::Quit;
    w.ready.push_back(event);
}

// Full screen on the desktop as it is (no mode change), and back to the size the window had:
// some window systems leave the window at the desktop's size, so it is asked for again.
void toggleFullScreen() {
    SDL_Window* shown = w.window.get();
    const Uint32 flags = SDL_GetWindowFlags(shown);
    if ((flags & SDL_WINDOW_FULLSCREEN) == 0) {
        SDL_GetWindowSize(shown, &w.windowedWidth, &w.windowedHeight);
        if ((flags & SDL_WINDOW_MAXIMIZED) != 0) w.windowedWidth = 0;  // the window system restores that
        SDL_SetWindowFullscreen(shown, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(shown, 0);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(shown, &width, &height);
    if (w.windowedWidth > 0 && (width != w.windowedWidth || height != w.windowedHeight)) {
        SDL_SetWindowSize(shown, w.windowedWidth, w.windowedHeight);
    }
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
            w.needFullRedraw = true;
            render();
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (w.mouseOverPicture) {
                w.mouseOverPicture = false;
                SDL_ShowCursor(SDL_ENABLE);
                render();
            }
            break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        w.swallowText = false;
        if (window::togglesFullScreen(key.sym, key.mod)) {
            if (event.key.repeat == 0) toggleFullScreen();
            break;
        }
        std::string text = window::keyDownText(key.sym, key.mod);
        if (!text.empty()) {
            // Alt or Ctrl with a letter may come with the letter as typed text as well.
            w.swallowText = true;
            pushKey(std::move(text));
        }
        break;
    }
    case SDL_TEXTINPUT: {
        if (w.swallowText) {
            w.swallowText = false;
            break;
        }
        std::vector<std::string> typed;
        window::typedKeys(event.text.text, typed);
        for (std::string& key : typed) pushKey(std::move(key));
        break;
    }
    case SDL_MOUSEMOTION: {
        const bool wasOver = w.mouseOverPicture;
        const int wasRow = w.mouseRow;
        const int wasColumn = w.mouseColumn;
        mouseAt(event.motion.x, event.motion.y);
        platform::MouseReport mouse = mouseReport(event.motion.x, event.motion.y);
        mouse.motion = true;
        const Uint32 held = event.motion.state;
        mouse.button = (held & SDL_BUTTON_LMASK) != 0 ? 0 : (held & SDL_BUTTON_RMASK) != 0 ? 2 : 3;
        report(mouse);
        if (w.pointerShown && (wasOver != w.mouseOverPicture || wasRow != w.mouseRow || wasColumn != w.mouseColumn)) {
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

// The size the window opens at: the preferred one, or the largest 4:3 that fits the desktop.
void openingSize(int& width, int& height) {
    width = kPreferredWidth;
    height = kPreferredHeight;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    const int roomWide = usable.w * 9 / 10;
    const int roomHigh = usable.h * 9 / 10;
    if (width <= roomWide && height <= roomHigh) return;
    width = std::min(roomWide, roomHigh * kAspectWidth / kAspectHeight);
    height = width * kAspectHeight / kAspectWidth;
}

}  // namespace

namespace window {

FrameStats frameStats() { return w.stats; }

}  // namespace window

namespace platform {

const char* optionUsage() { return "  --font FILE    read the console font from FILE (a PSF font, gzipped or not)\n"; }

bool takeOption(std::string_view name, std::string_view value) {
    if (name != "--font") return false;
    w.fontFile = std::string(value);
    return true;
}

void start() {
    if (w.window) return;
    w.font = window::loadConsoleFont(w.fontFile);
    checkDisplay();
    // Signals keep their own actions (SDL would turn SIGINT and SIGTERM into a quit event), and
    // a game waiting at its menu lets the screen saver come on.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    w.library = std::make_unique<SdlLibrary>();
    try {
        checkDriverShows();
    } catch (...) {
        w.library.reset();
        throw;
    }
    // On X11 the window's surface goes to the display as a shared-memory image of the changed
    // rectangles. Left to itself SDL would back the surface with an OpenGL texture instead, which
    // loads the GL driver (a software rasteriser and its thread pool where there is no GPU) and
    // sends the whole window at every update, which at an idle menu with its arrow blinking cost
    // twenty to forty times the CPU. Wayland has no such surface and keeps the texture;
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int width = 0;
    int height = 0;
    openingSize(width, height);
    w.window.reset(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!w.window) {
        std::string error = SDL_GetError();
        w.library.reset();
        throw std::runtime_error("the window cannot be opened: " + error);
    }
    SDL_SetWindowMinimumSize(w.window.get(), platform::kFrameWidth / 4, platform::kFrameHeight / 4);
    takeSurface();
    SDL_StartTextInput();
    w.tracker = {};
    w.mouseOverPicture = false;
    w.windowedWidth = 0;
    w.haveFrame = false;
    w.ready.clear();
}

void stop() {
    if (!w.window) return;
    w.speaker.reset();
    w.canvas.reset();
    w.surface = nullptr;
    w.window.reset();
    w.library.reset();
    w.haveFrame = false;
    w.ready.clear();
}

void present(const std::uint8_t* cells, CursorMark cursor, bool pointerShown) {
    if (!w.window) return;
    std::memcpy(w.cells.data(), cells, w.cells.size());
    w.cursor = cursor;
    w.pointerShown = pointerShown;
    w.haveFrame = true;
    render();
}

InputEvent nextEvent(int waitMilliseconds) {
    if (!w.window) return {};
    const std::int64_t deadline = monotonicMicroseconds() + std::int64_t{std::max(waitMilliseconds, 0)} * 1000;
    for (;;) {
        drainEvents();
        if (!w.ready.empty()) {
            InputEvent event = std::move(w.ready.front());
            w.ready.pop_front();
            return event;
        }
        const std::int64_t now = monotonicMicroseconds();
        if (w.frameBlinks && w.blinkVisible != platform::blinkPhaseVisible(now)) render();
        if (waitMilliseconds == 0) return {};
        // The longest sleep that misses nothing: the caller's bound and the next blink phase.
        std::int64_t until = -1;
        if (waitMilliseconds > 0) {
            if (now >= deadline) return {};
            until = deadline;
        }
        if (w.frameBlinks) {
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

double timeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    const int hundredths = static_cast<int>(now.tv_nsec / 10000000);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + hundredths / 100.0;
}

std::int64_t steadyMicroseconds() { return monotonicMicroseconds(); }

bool pointerPresent() { return true; }

void beep() {
    if (!w.window) return;
    if (!w.speaker) {
        w.speaker = std::make_unique<Speaker>();
        Speaker& speaker = *w.speaker;
        speaker.tried = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound here: the beep is silent
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        speaker.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (speaker.device == 0) return;
        const int samples = kAudioRate * kBeepMilliseconds / 1000;
        const int halfPeriod = kAudioRate / kBeepHertz / 2;
        speaker.tone.resize(static_cast<std::size_t>(samples));
        for (int i = 0; i < samples; ++i) {
            speaker.tone[static_cast<std::size_t>(i)] = (i / halfPeriod) % 2 == 0 ? 6000 : -6000;
        }
        SDL_PauseAudioDevice(speaker.device, 0);
    }
    Speaker& speaker = *w.speaker;
    if (speaker.device == 0) return;
    const auto toneBytes = static_cast<Uint32>(speaker.tone.size() * sizeof(std::int16_t));
    if (SDL_GetQueuedAudioSize(speaker.device) >= toneBytes * kBeepsQueued) return;
    SDL_QueueAudio(speaker.device, speaker.tone.data(), toneBytes);
}
// One screen, one keyboard: every player plays at it.
void setTurn(int) {}

}  // namespace platform
