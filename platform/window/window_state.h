// The window back end's own state, shared by its files and by nothing else: the SDL window and
// its surface, the picture's layout, what is on the surface, the mouse, the keys waiting for
// the game, and the functions one of its files offers the others.
//   window.cpp          the platform's functions: starting, stopping, options, the title
//   window_picture.cpp  the picture: laying it out, scaling it, drawing what changed
//   window_events.cpp   SDL's events: a handler for each kind, into keys and pointer cells
//   window_speaker.cpp  the PC speaker's beep
//   window_files.cpp    the remembered settings and the screenshots
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/cell_look.h"
#include "platform/platform.h"
#include "platform/pointer_tracker.h"
#include "platform/raster.h"
#include "platform/window/window_layout.h"
#include "platform/window/window_stats.h"

namespace window {

inline constexpr const char* kTitle = "Mud Glider";

struct SdlLibrary {
    SdlLibrary();
    ~SdlLibrary();
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;
};

struct WindowCloser {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct SurfaceFreer {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// The audio device and its tone, known only to the speaker's file.
struct Speaker;
struct SpeakerCloser {
    void operator()(Speaker* speaker) const;
};

struct Window {
    std::string fontFile;  // --font, else the system's console font
    platform::Font font;

    std::unique_ptr<SdlLibrary> library;
    std::unique_ptr<SDL_Window, WindowCloser> window;
    SDL_Surface* surface = nullptr;  // the window's own, valid until the next resize
    std::unique_ptr<SDL_Surface, SurfaceFreer> canvas;  // drawn into when the window's is not 32-bit RGB
    std::unique_ptr<Speaker, SpeakerCloser> speaker;  // opened at the first beep

    // Where the picture stands in the surface, and which picture pixel each surface pixel shows.
    PictureRect picture{0, 0, platform::kFrameWidth, platform::kFrameHeight};
    std::vector<int> sourceX;  // for each of picture.width columns
    std::vector<int> sourceY;
    std::vector<SmoothTap> smoothX;  // in the smooth scaling, for each column and row
    std::vector<SmoothTap> smoothY;
    std::array<int, platform::kFrameWidth + 1> firstColumn{};  // surface column of picture column
    std::array<int, platform::kFrameHeight + 1> firstRow{};
    double pixelsPerPointX = 1;  // surface pixels per window coordinate (high-DPI displays)
    double pixelsPerPointY = 1;

    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(platform::kFrameWidth * platform::kFrameHeight);
    platform::PresentedScreen presented;
    bool blinkVisible = true;
    bool frameBlinks = false;     // something on the screen blinks: wake at each phase
    platform::CellLooks shown{};  // what each cell shows on the surface
    bool needFullRedraw = true;

    platform::PointerTracker tracker;
    bool mouseOverPicture = false;
    int mouseRow = 1;
    int mouseColumn = 1;
    std::deque<platform::InputEvent> ready;
    bool swallowText = false;  // the typed text of the key just handled is not for the game
    int windowedWidth = 0;     // the size and place to come back to from full screen
    int windowedHeight = 0;
    int windowedX = 0;
    int windowedY = 0;
    bool windowedPlaced = false;

    Scaling scaling = Scaling::Fill;
    bool scalingGiven = false;  // --whole-pixels, --fill or --smooth: it wins over the remembered one
    bool titleHasNote = false;  // the title says where a screenshot went or the new scaling, until the next key

    FrameStats stats;
};

extern Window windowState;  // the window, its picture and its input

// Where the window stands: the top left corner of the window manager's frame around it, where
// a window asked to open at a place is put (the window itself when there is no frame).
void framePlace(SDL_Window* shown, int& x, int& y);

// The title.
void showNote(const std::string& note);  // "Mud Glider - note" until clearNote
void clearNote();

// The picture.
void layOut();       // the picture's place and scaling for the surface as it is now
void takeSurface();  // the window's surface after it was made or resized, and a full redraw
void render();       // draws what changed since the last frame and sends it to the display

// The events.
void drainEvents();  // handles every event waiting, without waiting

// The files.
std::string readSmallFile(const std::string& path);  // "" when it cannot be read
void saveScreenshot();
void saveSettings();
std::string settingsPath();

}  // namespace window
