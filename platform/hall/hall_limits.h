// The hall's own bounds and times, and why each is what it is. Every table keeps the bounds
// of its own (platform/table/table_limits.h) for the connections handed to it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace hall {

// Connections the hall holds while it reads a request's head or answers it. A page load is
// six requests at once. Behind a proxy (--behind-proxy) every connection comes from the
// proxy's address, so the bound per address is left to the proxy, which bounds each client
// (docs/hall.md), and the bound in all is the hall's own safety net.
constexpr int kMaxConnections = 1024;
constexpr int kMaxConnectionsPerAddress = 64;
// A request's head is far smaller than this; the hall's only request with a body, POST
// /tables, needs none (a form's empty body is allowed).
constexpr std::size_t kMaxRequestHead = 8192;
constexpr std::size_t kMaxRequestBody = 1024;
// Time to send the request's head (or to take the answer): the same as the table's.
constexpr auto kRequestTimeout = std::chrono::seconds(10);
// A table's process is given this long to end when the hall ends.
constexpr auto kTableEndTime = std::chrono::seconds(3);
// Codes of ended tables are remembered this long (their pages are told the table ended, not
// that the code is wrong), at most kMaxEndedCodes of them.
constexpr std::int64_t kEndedKeptMicroseconds = 60LL * 60 * 1'000'000;
constexpr std::size_t kMaxEndedCodes = 8192;
// What a refused opener is told to wait when the hall or the address has its most tables:
// tables end when their players leave, or after the idle time.
constexpr int kFullRetrySeconds = 60;

}  // namespace hall
