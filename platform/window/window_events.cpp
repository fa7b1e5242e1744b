// The window's events: SDL's key events and typed text become the game's key texts, the mouse
// its pointer cells, closing the window a quit; the window's own keys (full screen, screenshot,
// scaling) are kept from the game. One handler for each kind of event.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/pointer_tracker.h"
#include "platform/system_clock.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_layout.h"
#include "platform/window/window_state.h"

namespace window {
namespace {

using platform::InputEvent;

// The cell under a point of the window, which may lie outside the screen (in the bars).
void cellAt(int x, int y, int& row, int& column, bool& inside) {
    const window::CellAt cell = window::cellAtPoint(
        x, y, windowState.picture, windowState.pixelsPerPointX, windowState.pixelsPerPointY);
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
        framePlace(shown, windowState.windowedX, windowState.windowedY);
        windowState.windowedPlaced = true;
        if ((flags & SDL_WINDOW_MAXIMIZED) != 0)
            windowState.windowedWidth = 0;  // the window system restores that
        SDL_SetWindowFullscreen(shown, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(shown, 0);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(shown, &width, &height);
    if (windowState.windowedWidth > 0 &&
        (width != windowState.windowedWidth || height != windowState.windowedHeight)) {
        SDL_SetWindowSize(shown, windowState.windowedWidth, windowState.windowedHeight);
    }
}

// Filling the window, whole pixels, filling it smoothly, in turn; the title says which until
// the next key, as the change can be slight to see.
void toggleScaling() {
    switch (windowState.scaling) {
    case Scaling::Fill: windowState.scaling = Scaling::WholePixels; break;
    case Scaling::WholePixels: windowState.scaling = Scaling::Smooth; break;
    case Scaling::Smooth: windowState.scaling = Scaling::Fill; break;
    }
    layOut();
    windowState.needFullRedraw = true;
    render();
    switch (windowState.scaling) {
    case Scaling::Fill: showNote("scaling: filling the window at 4:3"); break;
    case Scaling::WholePixels: showNote("scaling: whole pixels"); break;
    case Scaling::Smooth: showNote("scaling: smooth"); break;
    }
}

void windowChanged(const SDL_WindowEvent& event) {
    switch (event.event) {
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
}

// The window's own keys act at once and only on the first press, never repeating.
void windowKeyPressed(WindowKey own, const SDL_KeyboardEvent& event) {
    if (event.repeat != 0) return;
    switch (own) {
    case WindowKey::FullScreen: toggleFullScreen(); break;
    case WindowKey::Screenshot: saveScreenshot(); break;
    case WindowKey::Scaling: toggleScaling(); break;
    case WindowKey::None: break;
    }
}

void keyPressed(const SDL_KeyboardEvent& event) {
    const SDL_Keysym& key = event.keysym;
    windowState.swallowText = false;
    const WindowKey own = windowKey(key.sym, key.mod);
    if (own != WindowKey::None) {
        windowKeyPressed(own, event);
        return;
    }
    clearNote();
    std::string text = keyDownText(key.sym, key.mod);
    if (!text.empty()) {
        // Alt or Ctrl with a letter may come with the letter as typed text as well.
        windowState.swallowText = true;
        pushKey(std::move(text));
    }
}

void textTyped(const SDL_TextInputEvent& event) {
    if (windowState.swallowText) {
        windowState.swallowText = false;
        return;
    }
    std::vector<std::string> typed;
    typedKeys(event.text, typed);
    for (std::string& key : typed) pushKey(std::move(key));
}

void mouseMoved(const SDL_MouseMotionEvent& event) {
    const bool wasOver = windowState.mouseOverPicture;
    const int wasRow = windowState.mouseRow;
    const int wasColumn = windowState.mouseColumn;
    mouseAt(event.x, event.y);
    platform::MouseReport mouse = mouseReport(event.x, event.y);
    mouse.motion = true;
    const Uint32 held = event.state;
    mouse.button = (held & SDL_BUTTON_LMASK) != 0 ? 0 : (held & SDL_BUTTON_RMASK) != 0 ? 2 : 3;
    report(mouse);
    if (windowState.presented.pointerWanted &&
        (wasOver != windowState.mouseOverPicture || wasRow != windowState.mouseRow ||
         wasColumn != windowState.mouseColumn)) {
        render();
    }
}

void mouseButton(const SDL_MouseButtonEvent& event) {
    mouseAt(event.x, event.y);
    platform::MouseReport mouse = mouseReport(event.x, event.y);
    mouse.release = event.type == SDL_MOUSEBUTTONUP;
    if (event.button == SDL_BUTTON_LEFT) {
        mouse.button = 0;
    } else if (event.button == SDL_BUTTON_RIGHT) {
        mouse.button = 2;
    } else {
        mouse.button = 1;  // the middle and extra buttons: not the game's
    }
    report(mouse);
}

void handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: closeWindow(); break;
    case SDL_WINDOWEVENT: windowChanged(event.window); break;
    case SDL_KEYDOWN: keyPressed(event.key); break;
    case SDL_TEXTINPUT: textTyped(event.text); break;
    case SDL_MOUSEMOTION: mouseMoved(event.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: mouseButton(event.button); break;
    default: break;
    }
}

}  // namespace

void drainEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
}

}  // namespace window

namespace platform {

using window::windowState;

InputEvent nextEvent(int waitMilliseconds) {
    if (!windowState.window) return {};
    const std::int64_t deadline =
        platform::monotonicMicroseconds() + std::int64_t{std::max(waitMilliseconds, 0)} * 1000;
    for (;;) {
        window::drainEvents();
        if (!windowState.ready.empty()) {
            InputEvent event = std::move(windowState.ready.front());
            windowState.ready.pop_front();
            return event;
        }
        const std::int64_t now = platform::monotonicMicroseconds();
        if (windowState.frameBlinks && windowState.blinkVisible != platform::blinkPhaseVisible(now))
            window::render();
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
            got = SDL_WaitEventTimeout(
                &event, static_cast<int>(std::max<std::int64_t>(1, (until - now + 999) / 1000)));
        }
        if (got != 0) window::handle(event);
    }
}

}  // namespace platform
