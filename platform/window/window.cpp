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
#include <deque>
#include <memory>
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
#include "platform/window/window_stats.h"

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
    int windowedWidth = 0;  // the size to come back to from full screen
    int windowedHeight = 0;

    window::FrameStats stats;
};

Window windowState;  // the window, its picture and its input

// The largest 4:3 rectangle in the surface, centred, and the nearest-neighbour mapping to it.
void layOut() {
    const int width = windowState.surface->w;
    const int height = windowState.surface->h;
    windowState.picture = window::pictureRect(width, height);
    windowState.sourceX.resize(static_cast<std::size_t>(windowState.picture.width));
    windowState.sourceY.resize(static_cast<std::size_t>(windowState.picture.height));
    for (int x = 0; x < windowState.picture.width; ++x) {
        windowState.sourceX[static_cast<std::size_t>(x)] = window::sourcePixel(x, windowState.picture.width, platform::kFrameWidth);
    }
    for (int y = 0; y < windowState.picture.height; ++y) {
        windowState.sourceY[static_cast<std::size_t>(y)] = window::sourcePixel(y, windowState.picture.height, platform::kFrameHeight);
    }
    for (int s = 0; s <= platform::kFrameWidth; ++s) {
        windowState.firstColumn[static_cast<std::size_t>(s)] = window::firstShownPixel(s, windowState.picture.width, platform::kFrameWidth);
    }
    for (int s = 0; s <= platform::kFrameHeight; ++s) {
        windowState.firstRow[static_cast<std::size_t>(s)] = window::firstShownPixel(s, windowState.picture.height, platform::kFrameHeight);
    }
    int pointsWide = 0;
    int pointsHigh = 0;
    SDL_GetWindowSize(windowState.window.get(), &pointsWide, &pointsHigh);
    windowState.pixelsPerPointX = pointsWide > 0 ? static_cast<double>(width) / pointsWide : 1.0;
    windowState.pixelsPerPointY = pointsHigh > 0 ? static_cast<double>(height) / pointsHigh : 1.0;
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

// Copies the picture's pixels of one row's span of cells to the surface, scaled.
SDL_Rect scaleSpan(const platform::CellSpan& span) {
    SDL_Surface* into = target();
    const int left = windowState.firstColumn[static_cast<std::size_t>((span.first - 1) * platform::kCellWidth)];
    const int right = windowState.firstColumn[static_cast<std::size_t>(span.last * platform::kCellWidth)];
    const int top = windowState.firstRow[static_cast<std::size_t>((span.row - 1) * platform::kCellHeight)];
    const int bottom = windowState.firstRow[static_cast<std::size_t>(span.row * platform::kCellHeight)];
    const std::uint32_t alpha = into->format->format == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000 : 0;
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
        if (window::togglesFullScreen(key.sym, key.mod)) {
            if (event.key.repeat == 0) toggleFullScreen();
            break;
        }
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

FrameStats frameStats() { return windowState.stats; }

}  // namespace window

namespace platform {

using namespace window;

const char* optionUsage() { return "  --font FILE    read the console font from FILE (a PSF font, gzipped or not)\n"; }

bool takeOption(std::string_view name, std::string_view value) {
    if (name != "--font") return false;
    windowState.fontFile = std::string(value);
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
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int width = 0;
    int height = 0;
    openingSize(width, height);
    windowState.window.reset(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!windowState.window) {
        std::string error = SDL_GetError();
        windowState.library.reset();
        throw std::runtime_error("the window cannot be opened: " + error);
    }
    SDL_SetWindowMinimumSize(windowState.window.get(), platform::kFrameWidth / 4, platform::kFrameHeight / 4);
    takeSurface();
    SDL_StartTextInput();
    windowState.tracker = {};
    windowState.mouseOverPicture = false;
    windowState.windowedWidth = 0;
    windowState.presented.have = false;
    windowState.ready.clear();
}

void stop() {
    if (!windowState.window) return;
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

void beep() {
    if (!windowState.window) return;
    if (!windowState.speaker) {
        windowState.speaker = std::make_unique<Speaker>();
        Speaker& speaker = *windowState.speaker;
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
    Speaker& speaker = *windowState.speaker;
    if (speaker.device == 0) return;
    const auto toneBytes = static_cast<Uint32>(speaker.tone.size() * sizeof(std::int16_t));
    if (SDL_GetQueuedAudioSize(speaker.device) >= toneBytes * kBeepsQueued) return;
    SDL_QueueAudio(speaker.device, speaker.tone.data(), toneBytes);
}
// One screen, one keyboard: every player plays at it.
void setTurn(int) {}

}  // namespace platform
