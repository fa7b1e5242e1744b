// The hall's reading of requests: any bytes, as they come over a connection in pieces, read as
// the hall reads them (the head bounded, then a small body for its own requests) and routed;
// nothing may crash, hang or read out of bounds, and a route's code is always a code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/hall/hall_request.h"
#include "platform/hall/hall_rules.h"

namespace {

void checkRoute(std::string_view target) {
    const hall::Route route = hall::routeOf(target);
    const bool coded = route.kind == hall::Route::Kind::Table ||
                       route.kind == hall::Route::Kind::TableBare || route.kind == hall::Route::Kind::Files;
    if (coded && hall::normalisedCode(route.code) != route.code) std::abort();
    if (!route.code.empty() && route.code.size() != hall::kCodeLength) std::abort();
    if (!route.file.empty() &&
        (hall::tableFileName(route.file) != route.file || route.file.find('/') != std::string::npos)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets the pieces' size, as the network would cut them.
    const std::size_t piece = 1 + data[0] % 64;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    checkRoute(bytes);
    hall::RequestParser parser;
    hall::prepareParser(parser);
    std::string raw;
    std::size_t parsed = 0;
    bool body = false;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        raw.append(bytes, at, piece);
        hall::HeadState state = hall::readHead(parser, raw, parsed, body, hall::kMaxUpload);
        if (state == hall::HeadState::Head) {
            checkRoute(parser.get().target());
            body = true;
            state = hall::readHead(parser, raw, parsed, body, hall::kMaxUpload);
        }
        if (parsed > raw.size()) std::abort();
        if (state != hall::HeadState::NeedMore) break;
    }
    return 0;
}
