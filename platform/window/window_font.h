// The window's console font: read at start-up from a PSF file, gzipped or not.
#pragma once

#include <string>

#include "platform/raster.h"

namespace window {

// Where the system's code-page-437 console font is looked for, in order.
inline constexpr const char* kSystemFonts[] = {
    "/usr/share/consolefonts/default8x16.psf.gz",  // Debian and Ubuntu (console-data)
    "/usr/share/consolefonts/default8x16.psf",
    "/usr/share/kbd/consolefonts/default8x16.psf.gz",  // Arch
    "/usr/lib/kbd/consolefonts/default8x16.psf.gz",    // Fedora
};

// The font of the file given (when not empty), else the first usable system font. Throws
// std::runtime_error naming every file tried and what was wrong with it.
platform::Font loadConsoleFont(const std::string& file);

}  // namespace window
