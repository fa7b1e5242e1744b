// Reading a request's head as the hall does.
#include "platform/hall/hall_request.h"

#include <algorithm>

#include "platform/hall/hall_limits.h"
#include "platform/hall/hall_rules.h"

namespace hall {

namespace http = boost::beast::http;

void prepareParser(RequestParser& parser) {
    parser.header_limit(kMaxRequestHead);
    // The largest of the routes' bodies; each route's own bound is readHead's bodyLimit.
    parser.body_limit(std::max(kMaxRequestBody, kMaxUpload));
    parser.eager(false);
}

HeadState readHead(RequestParser& parser, const std::string& raw, std::size_t& parsed, bool body,
                   std::size_t bodyLimit) {
    boost::beast::error_code error;
    if (body) {
        if (parser.chunked() || parser.content_length().value_or(0) > bodyLimit)
            return HeadState::TooLarge;
        parser.eager(true);
    }
    while (parsed < raw.size() && !parser.is_done()) {
        const std::size_t used =
            parser.put(boost::asio::buffer(raw.data() + parsed, raw.size() - parsed), error);
        parsed += used;
        if (error || used == 0 || (!body && parser.is_header_done())) break;
    }
    if (error == http::error::header_limit) return HeadState::HeadTooLarge;
    if (error == http::error::body_limit) return HeadState::TooLarge;
    if (error && error != http::error::need_more) return HeadState::Bad;
    if (body ? parser.is_done() : parser.is_header_done())
        return body ? HeadState::Whole : HeadState::Head;
    // Still short of the head: a head that has not ended within its bound never will.
    if (!parser.is_header_done() && raw.size() > kMaxRequestHead) return HeadState::HeadTooLarge;
    return HeadState::NeedMore;
}

}  // namespace hall
