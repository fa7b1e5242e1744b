// The table's bounds and times, and why each is what it is.
#pragma once

#include <chrono>
#include <cstdint>

namespace table {

// Every address of the machine, so phones on the same network can join; a port of no common
// service (8080 is the one every development server takes, `make play-web`'s among them).
inline constexpr const char* kDefaultListen = "0.0.0.0:8437";

// Connections: five seats and twenty watchers joined, and at most this many not (yet) joined:
// page loads (one request a connection) and pages choosing a seat.
constexpr int kMaxWatchers = 20;
constexpr int kMaxPending = 48;
constexpr int kMaxPendingPerAddress = 24;
// Pages at the seat list (they asked which seats are free and are sent the list as it changes).
constexpr int kMaxListing = 20;
constexpr int kMaxConnections = 5 + kMaxWatchers + kMaxPending + kMaxListing;

// A request's head is far smaller than this; a page's own messages are at most 256 bytes.
constexpr std::size_t kMaxRequestHeader = 8192;
// Time to send a request, or to take a response; the WebSocket handshake; to join once open.
constexpr auto kHttpTimeout = std::chrono::seconds(10);
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);
constexpr auto kJoinTimeout = std::chrono::seconds(10);
// A joined page answers the table's pings every second: one that stays silent this long has gone.
constexpr auto kIdleTimeout = std::chrono::seconds(20);

// Input: far above what fingers and a mouse send (a move a frame at 60 frames a second and keys
// besides), far below what would cost the table anything. Messages over it are dropped; a page
// that keeps on flooding is closed.
constexpr double kMessagesPerSecond = 120;
constexpr double kMessageBurst = 240;
constexpr long kMostDroppedMessages = 2000;
// Events for the game waiting to be taken (the game takes them as it polls).
constexpr std::size_t kMaxQueuedEvents = 256;

// A seat whose page lost its connection is kept for it this long (a phone that slept, a
// browser restarted, a walk out of the Wi-Fi's reach): five minutes.
constexpr std::int64_t kSeatKeptMicroseconds = 5LL * 60 * 1'000'000;
// A player whose page is gone this long within their turn has it played from the host's keys
// (--away-turn SECONDS); the seat stays theirs for their next turn.
constexpr int kDefaultAwayTurnSeconds = 60;

constexpr auto kTickInterval = std::chrono::seconds(1);
// At the end, the pages' farewell messages get this long to go.
constexpr auto kFarewellTime = std::chrono::milliseconds(1500);

}  // namespace table
