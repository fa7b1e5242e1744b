// The table's bounds and times, and why each is what it is.
#pragma once

#include <chrono>
#include <cstdint>

namespace table {

// Every address of the machine, so phones on the same network can join; a port of no common
// service (8080 is the one every development server takes, `make play-web`'s among them).
inline constexpr const char* kDefaultListen = "0.0.0.0:8437";

// Connections: five seats and twenty watchers joined, and at most this many not (yet) joined:
// page loads (one request a connection) and pages choosing a seat. When those are all taken, a
// newcomer takes the place of one of them (of the address holding most, its oldest), so that
// connections held open by a stranger cannot keep a real page out.
constexpr int kMaxWatchers = 20;
constexpr int kMaxPending = 48;
constexpr int kMaxPendingPerAddress = 24;
// Pages at the seat list (they asked which seats are free and are sent the list as it changes).
constexpr int kMaxListing = 20;
constexpr int kMaxConnections = 5 + kMaxWatchers + kMaxPending + kMaxListing;
// A newcomer that finds those slots taken takes a place of another address's at most this
// often for its address (a page's load is seven connections: its six files and its WebSocket;
// several pages behind one proxy fit in the burst). Past that it is closed at once, so that a
// stranger who opens connections without end churns no real page out. At most
// kMostArrivalAddresses addresses are remembered; those past them share one bound.
constexpr double kPlacesTakenPerAddressPerSecond = 20;
constexpr double kPlacesTakenBurst = 40;
constexpr std::size_t kMostArrivalAddresses = 4096;

// A request's head is far smaller than this; a page's own messages are at most 256 bytes.
constexpr std::size_t kMaxRequestHeader = 8192;
// Time for a request's whole head; to take a response; the WebSocket handshake; to join, from
// the moment the connection opened (a page sends its join as its WebSocket opens): the tick
// lets go of a connection not joined by then, unless it is taking a response.
constexpr auto kRequestHeadTimeout = std::chrono::seconds(3);
constexpr auto kHttpTimeout = std::chrono::seconds(10);
constexpr auto kHandshakeTimeout = std::chrono::seconds(3);
constexpr auto kJoinTimeout = std::chrono::seconds(5);
// A joined page answers the table's pings every second: one that stays silent this long has gone.
constexpr auto kIdleTimeout = std::chrono::seconds(20);
// A page sends one message before it joins (its join); a few more frames (pings) are let be,
// and of those, no more than kFramesBeforeJoinPerSecond from every page not joined together:
// past that, a page not joined that sends more than its join is closed.
constexpr int kMostFramesBeforeJoin = 8;
constexpr double kFramesBeforeJoinPerSecond = 1000;
constexpr double kFramesBeforeJoinBurst = 1000;

// Input: far above what fingers and a mouse send (a move a frame at 60 frames a second and keys
// besides), far below what would cost the table anything. Every frame counts, pings and pongs
// too. Messages over it are dropped; a page that keeps on flooding is closed.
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
// The game's turn comes first: when the game looks for input, the network runs at most this
// long (or this many handlers) before the game goes on, however much traffic is waiting.
constexpr auto kNetworkSlice = std::chrono::milliseconds(2);
constexpr int kMostHandlersPerSlice = 256;
// The host's display waiting for a terminal that does not take it (Ctrl+S, a pipe nobody
// reads): at most this much output is kept; a newer screen takes the place of an older one.
constexpr std::size_t kMostHostOutput = 64 * 1024;
// At the end, the pages' farewell messages get this long to go.
constexpr auto kFarewellTime = std::chrono::milliseconds(1500);

}  // namespace table
