// Reading a request's head as the hall does: every byte kept (a table's request is handed on
// with the bytes read of it), the head parsed by Boost.Beast from them, bounded in size. Pure
// code over a buffer, so the fuzz target runs the very same steps.
#pragma once

#include <cstddef>
#include <string>
#include <utility>  // Boost 1.74's Asio uses std::exchange without it

#include <boost/beast/http.hpp>

namespace hall {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

enum class HeadState { NeedMore, Head, Whole, HeadTooLarge, TooLarge, Bad };

// A parser set to the hall's bounds.
void prepareParser(RequestParser& parser);
// Parses what of `raw` is not parsed yet (from `parsed` on, which it moves): NeedMore until the
// head has come, then Head; for the hall's own requests, whose small body it then reads, call
// it on with `body` true until Whole. HeadTooLarge: a head past its bound; TooLarge: a body past
// its bound; Bad: not HTTP.
// bodyLimit: the most a body may be for the request's route.
HeadState readHead(RequestParser& parser, const std::string& raw, std::size_t& parsed, bool body,
                   std::size_t bodyLimit);

}  // namespace hall
