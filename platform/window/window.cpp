// The window back end: the VGA text screen drawn with SDL2 into the window's own surface, at
// 4:3 with sharp pixels and black bars, keys from SDL's key events and text input, the mouse
// as a DOS mouse driver showed it, and the PC speaker's beep as a square wave. This file opens
// and closes the window and keeps its title; the picture, the events, the speaker and the files
// each have their own (see window_state.h).
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "platform/raster.h"
#include "platform/system_clock.h"
#include "platform/window/window_font.h"
#include "platform/window/window_settings.h"
#include "platform/window/window_state.h"
#include "platform/window/window_trophy.h"
#include "platform/window/window_x11.h"

namespace window {

Window windowState;

SdlLibrary::SdlLibrary() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw std::runtime_error(std::string("the window cannot be opened: ") + SDL_GetError());
    }
}
SdlLibrary::~SdlLibrary() { SDL_Quit(); }

void showNote(const std::string& note) {
    SDL_SetWindowTitle(windowState.window.get(), (std::string(kTitle) + " - " + note).c_str());
    windowState.titleHasNote = true;
}

void clearNote() {
    if (!windowState.titleHasNote) return;
    SDL_SetWindowTitle(windowState.window.get(), kTitle);
    windowState.titleHasNote = false;
}

// SDL tells where the window's inside is; a window opened at x, y has its frame's corner there
// and its inside lower and to the right by the frame (the title bar, the borders).
void framePlace(SDL_Window* shown, int& x, int& y) {
    SDL_GetWindowPosition(shown, &x, &y);
    int top = 0;
    int left = 0;
    if (SDL_GetWindowBordersSize(shown, &top, &left, nullptr, nullptr) == 0) {
        x -= left;
        y -= top;
    }
}

namespace {

// The size the window opens at when the desktop has room (4:3, as the monitor showed it).
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr int kPreferredWidth = 960;
constexpr int kPreferredHeight = 720;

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
    if (driver == nullptr || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0))
        return;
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
        if (settings.x >= bounds.x && settings.y >= bounds.y &&
            settings.x + kCorner <= bounds.x + bounds.w && settings.y + kCorner <= bounds.y + bounds.h) {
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
        for (int column = 1; column <= kTrophyColumns; ++column)
            platform::rasteriseCell(windowState.font, scene, row, column, frame.data(), platform::kFrameWidth);
    }
    const int width = kTrophyColumns * platform::kCellWidth;
    const int height = kTrophyRows * platform::kCellHeight;
    const int side = std::max(width, height);
    std::unique_ptr<SDL_Surface, SurfaceFreer> icon(
        SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!icon) return;
    SDL_FillRect(icon.get(), nullptr, 0);
    const int left = (side - width) / 2;
    const int top = (side - height) / 2;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(icon->pixels) +
                                                      static_cast<std::ptrdiff_t>(top + y) * icon->pitch) +
                     left;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = frame[static_cast<std::size_t>(y * platform::kFrameWidth + x)];
            line[x] = pixel == 0 ? 0 : 0xFF000000 | pixel;
        }
    }
    SDL_SetWindowIcon(windowState.window.get(), icon.get());
}

}  // namespace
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
    windowState.window.reset(
        SDL_CreateWindow(kTitle, x, y, width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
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
        // The window comes back from full screen to the size and place it was opened at.
        SDL_GetWindowSize(windowState.window.get(), &windowState.windowedWidth, &windowState.windowedHeight);
        windowState.windowedX = x;
        windowState.windowedY = y;
        windowState.windowedPlaced = x != SDL_WINDOWPOS_CENTERED;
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

double timeOfDay() { return platform::localTimeOfDay(); }

std::int64_t steadyMicroseconds() { return platform::monotonicMicroseconds(); }

bool pointerPresent() { return true; }
void readingLine(LineKind) {}

// One screen, one keyboard: every player plays at it.
void setTurn(const Turn&) {}
// A screen shows the meaning itself: nobody is told it in words here.
void announce(const Announcement&) {}

}  // namespace platform
