// Who plays what at the table: the turn rules, the table's code and the slowing of wrong codes.
// Pure code over plain values, so the rules are tested as tables of cases.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/table/protocol.h"

namespace table {

// The seat that has the host's keys (the menus, the standings, the race's Esc): seat 1 while
// its player is at it, else the lowest-numbered seat a player is at; 0 when nobody is seated.
int keysSeat(const std::array<SeatState, kSeats>& seats);
// The seat whose keys and clicks reach the game: the turn's player's seat while they are at it,
// or while it is kept for their page until their turn is passed (turnPassed); else the seat
// with the host's keys. On the host's screens (turn 0) that is the seat with the host's keys.
int playingSeat(int turn, const std::array<SeatState, kSeats>& seats, bool turnPassed = false);
// Whether an away player's turn passes to the host's keys: their page has been gone, within
// their turn, for `limit` (counted from the later of the turn's start and the page's leaving).
bool turnPasses(std::int64_t now, std::int64_t turnSince, std::int64_t awaySince, std::int64_t limit);

// The host's keys at the host's terminal: a seat's digit chooses it, F frees it when it is kept
// for a page that is gone, W makes its player a watcher, E then Y ends the table (any other key
// after E does not). Returns the action to take, if the key makes one.
struct HostKeys {
    int chosen = 0;         // the seat the next F or W acts on (0: none yet)
    bool endAsked = false;  // E was typed: Y ends the table
};
struct HostCommand {
    HostAction action = HostAction::Show;
    int seat = 0;
};
std::optional<HostCommand> hostKey(HostKeys& keys, char key);

// A new code of kCodeLength letters of kCodeLetters drawn from the operating system's random
// source (about 49.5 bits).
std::string newCode();
// A typed code as the table writes it: upper case, blanks and dashes left out; "" when a
// letter is not one the table uses or the length is wrong.
std::string normalisedCode(const std::string& typed);
// Compares in a time that does not depend on where the codes differ.
bool sameCode(const std::string& a, const std::string& b);
// Random bytes from the operating system.
Token newToken();

// An input rate bound: `capacity` messages at once, refilled at `perSecond`.
struct RateBucket {
    double tokens = 0;
    std::int64_t last = 0;
};
bool takeToken(RateBucket& bucket, std::int64_t now, double perSecond, double capacity);
// The tokens the bucket holds now (it fills up to `capacity` at `perSecond`), none taken.
double tokensNow(RateBucket& bucket, std::int64_t now, double perSecond, double capacity);

// The network an address is counted in for the wrong-code limit: an IPv4 address's /24, an
// IPv6 address's /64 (an IPv4 address written as IPv6, ::ffff:a.b.c.d, is IPv4), as text
// ("192.168.1.0/24", "2001:db8:1:2::/64"). A text that is no address is its own network.
std::string networkOf(const std::string& address);

// Wrong codes, from each network and from all of them together. A network's first kFreeTries
// are answered at once; after them one try is taken per kTryInterval, and a try before that is
// refused unchecked. Besides, the whole table checks at most kWrongCodesPerSecond wrong codes
// (kWrongCodeBurst at once), however many networks they come from: at that rate a code of
// 31^10 letters takes 1.3 million years on average to find. A right code changes nothing (a
// player sharing a network with a guesser gives the guesser no fresh tries). A network is
// forgotten after kForgetAfter without a wrong code; at most kMaxNetworks are remembered, and
// networks beyond them share one record, so that no spread of addresses earns fresh tries.
struct TryLimiter {
    static constexpr int kFreeTries = 5;
    static constexpr std::int64_t kTryIntervalMicroseconds = 1'000'000;
    static constexpr double kWrongCodesPerSecond = 10;
    static constexpr double kWrongCodeBurst = 20;
    static constexpr std::int64_t kForgetAfterMicroseconds = 15LL * 60 * 1'000'000;
    static constexpr std::size_t kMaxNetworks = 4096;
    struct Record {
        int wrong = 0;
        std::int64_t lastTry = 0;
    };
    std::map<std::string, Record> networks;  // by networkOf()
    Record others;                           // the networks past kMaxNetworks, together
    RateBucket everyone;                     // the whole table's wrong codes
};
// Whether a try from the address is taken now; when not, retryMicroseconds says how long to wait.
bool tryAllowed(TryLimiter& limiter, const std::string& address, std::int64_t now, std::int64_t& retryMicroseconds);
void tryFailed(TryLimiter& limiter, const std::string& address, std::int64_t now);

}  // namespace table
