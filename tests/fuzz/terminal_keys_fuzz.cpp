// Fuzz target for the terminal input decoder: any bytes, fed in pieces of any size with the
// escape delay passing at any point, give only well-formed key texts and mouse reports, and
// pointer tracking never reports a cell off the 80 x 25 screen.
#include "platform/terminal/terminal_keys.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    terminal::KeyDecoder decoder;
    terminal::PointerTracker tracker;
    decoder.utf8 = size > 0 && (data[0] & 1) != 0;
    decoder.terminfoKeys = {{"\x1b[25~", platform::extendedKey(platform::scan::kF1)},
                            {"\x1bOw", platform::extendedKey(platform::scan::kHome)}};
    std::size_t at = size > 0 ? 1 : 0;
    std::vector<terminal::Decoded> out;
    while (at < size) {
        // Each piece: a control byte (length and whether the delay passes), then the bytes.
        std::size_t length = std::min<std::size_t>(data[at] & 0x1F, size - at - 1);
        bool delayPasses = (data[at] & 0x20) != 0;
        terminal::feed(decoder, std::string_view(reinterpret_cast<const char*>(data + at + 1), length), out);
        if (delayPasses) terminal::flushPending(decoder, out);
        at += length + 1;
        if (decoder.pending.size() > 48 || decoder.abandoned.size() > 48) std::abort();
        for (const terminal::Decoded& d : out) {
            if (d.kind == terminal::Decoded::Kind::Key) {
                bool wellFormed = (d.key.size() == 1 && d.key[0] != '\0') ||
                                  (d.key.size() == 2 && d.key[0] == '\0');
                if (!wellFormed) std::abort();
                continue;
            }
            auto event = terminal::trackPointer(tracker, d.mouse, 2, 10, (d.mouse.x & 1) != 0);
            if (event && (event->row < 1 || event->row > 25 || event->column < 1 || event->column > 80)) {
                std::abort();
            }
        }
        out.clear();
    }
    return 0;
}
