/*
 * Asks Xlib directly for three things: an ending when the display is lost, a window's true size
 * and the desktop's text size. The size query borrows the connection of SDL's window, while the
 * text size query opens and closes one of its own, so it needs no window.
 */
#include "platform/window/window_x11.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace window {
namespace {

// Formats into a stack buffer and calls write and _exit, so no stdio buffer is flushed and no exit
// handler runs.
int displayLost(Display* display) {
    char line[256];
    const int length = std::snprintf(line, sizeof line, "%s: the display %s went away; the game ends\n",
                                     program_invocation_short_name,
                                     display != nullptr ? DisplayString(display) : "");
    if (length > 0) {
        // snprintf returns the untruncated length, so a long display name could give 300; the cap
        // sends at most the 255 characters stored.
        const ssize_t ignored = ::write(
            STDERR_FILENO, line, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 1));
        (void)ignored;
    }
    ::_exit(1);
}

}  // namespace

void endOnLostDisplay() { XSetIOErrorHandler(displayLost); }

bool realWindowSize(SDL_Window* shown, int& width, int& height) {
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(shown, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0)
        return false;
    width = attributes.width;
    height = attributes.height;
    return width > 0 && height > 0;
}

std::string xftDpi() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return {};
    std::string dpi;
    if (const char* resources = XResourceManagerString(display)) {
        XrmInitialize();
        if (XrmDatabase database = XrmGetStringDatabase(resources)) {
            char* type = nullptr;
            XrmValue value{};
            if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) == True && value.addr != nullptr) {
                // The size counts the closing NUL: "192" has size 4 and gives 3 characters. The
                // copy must precede destroying the database, which owns the bytes.
                dpi.assign(value.addr, value.size > 0 ? value.size - 1 : 0);
            }
            XrmDestroyDatabase(database);
        }
    }
    XCloseDisplay(display);
    return dpi;
}

}  // namespace window
