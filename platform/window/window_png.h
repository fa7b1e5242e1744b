// A picture as a PNG file's bytes: 8-bit RGB, no interlace, deflated by zlib.
#pragma once

#include <cstdint>
#include <string>

namespace window {

// The PNG of width x height pixels of 0x00RRGGBB, row by row.
std::string encodePng(const std::uint32_t* pixels, int width, int height);

}  // namespace window
