// Reading a Linux console font (PSF1 or PSF2) from its bytes into the screen's 8 x 16 font.
// Fonts with a Unicode table are read by it, so each code-page-437 byte gets the glyph the
// font draws for that character wherever the font keeps it; without a table the glyphs are
// taken in code-page order. Only 8 x 16 glyphs are taken: a font of another size would be
// stretched out of shape on the VGA's 9 x 16 cells, so it is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/raster.h"

namespace platform {

// The font in the bytes of a PSF file (already decompressed), or nothing when they are not a
// PSF font of at least 256 glyphs of 8 x 16.
std::optional<Font> parsePsfFont(std::string_view bytes);
// The same, saying in problem why a file is refused.
std::optional<Font> parsePsfFont(std::string_view bytes, std::string& problem);

}  // namespace platform
