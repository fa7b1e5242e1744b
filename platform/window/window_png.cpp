/*
 * Packs a block of pixels into a complete PNG held in one string. The pixels are flattened into
 * rows of RGB bytes, deflated in memory in one go, and wrapped with the header in chunks that are
 * appended in the order the format requires. No state is kept between calls, and a failure in zlib
 * comes out as an exception.
 */
#include "platform/window/window_png.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace window {
namespace {

// Most significant byte first, whatever the machine's own order: 720 becomes 00 00 02 D0.
void putWord(std::string& out, std::uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((word >> shift) & 0xFF);
}

// One chunk: its length, type, data and the CRC of type and data.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putWord(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because the CRC does not cover it.
    const std::size_t start = out.size();
    out += type;
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    putWord(out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::string encodePng(const std::uint32_t* pixels, int width, int height) {
    std::vector<Bytef> raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // each row unfiltered
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel =
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            raw.push_back(static_cast<Bytef>(pixel >> 16));
            raw.push_back(static_cast<Bytef>(pixel >> 8));
            raw.push_back(static_cast<Bytef>(pixel));
        }
    }
    // The worst-case size; compress2 replaces it with the length really written, to which packed
    // is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(),
                  static_cast<uLong>(raw.size()), 9) != Z_OK) {
        throw std::runtime_error("the picture cannot be compressed");
    }
    packed.resize(packedSize);

    std::string header;
    putWord(header, static_cast<std::uint32_t>(width));
    putWord(header, static_cast<std::uint32_t>(height));
    // Built from a list because a plain literal would end at its first zero byte.
    header += std::string{'\x08', '\x02', '\x00', '\x00', '\x00'};  // 8 bits, RGB, deflate, no filter kinds, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

}  // namespace window
