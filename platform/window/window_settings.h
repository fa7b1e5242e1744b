// The window's own settings, kept between runs in the user's configuration folder (never in the
// game folder's GLID.CFG, whose format is the game's): its size, place, full-screen state and
// scaling. Also where the desktop says pictures go and how large its pixels are. Pure code over
// text and environment values, tested without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/window/window_layout.h"

namespace window {

struct WindowSettings {
    int width = 0;  // the windowed size in pixels; 0 when none is remembered
    int height = 0;
    bool placed = false;  // x and y are remembered: the top left corner of the window's frame
    int x = 0;
    int y = 0;
    bool fullScreen = false;
    Scaling scaling = Scaling::Fill;
    bool operator==(const WindowSettings&) const = default;
};

// The settings in a file's text ("name=value" lines; a line that is not understood, or a value
// out of its range, is left at its default).
WindowSettings parseWindowSettings(std::string_view text);
std::string formatWindowSettings(const WindowSettings& settings);

// "fill", "whole" or "smooth", as the file writes them.
std::optional<Scaling> scalingNamed(std::string_view name);
const char* scalingName(Scaling scaling);

// The settings file: $XDG_CONFIG_HOME/mudglider/window.conf, or ~/.config/... when that is not
// set to an absolute path; "" when neither can be told.
std::string settingsFile(const char* xdgConfigHome, const char* home);

// The pictures folder of the desktop: XDG_PICTURES_DIR in user-dirs.dirs (its text given,
// "$HOME/..." or an absolute path), else ~/Pictures; "" without a home.
std::string picturesFolder(std::string_view userDirs, const char* home);

// How many of the desktop's pixels make one pixel of a normal desktop: GDK_SCALE when it is a
// whole number from 1 to 8, else the X resource Xft.dpi over 96 (1 to 8); 1 when neither says.
double desktopScale(const char* gdkScale, std::string_view xftDpi);

}  // namespace window
