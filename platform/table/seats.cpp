// The turn rules, the table's code, the wrong-code limit and the rate bounds.
#include "platform/table/seats.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>  // Boost 1.74's Asio uses std::exchange without it
// Boost after the standard headers it relies on.
#include <boost/asio/ip/address.hpp>

namespace table {
namespace {

// Decides which seat plays, turns the host's keys into commands, makes and compares codes and
// tokens, and limits wrong codes. The functions keep no state of their own: HostKeys, TryLimiter
// and RateBucket belong to the caller and are changed in place. tryAllowed only reports whether a
// try may go ahead, and tryFailed records a wrong one, so a caller needs both for the limit to
// work. Both find a network's record by networkOf and share one bucket for everyone.
void randomBytes(std::uint8_t* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = getrandom(out + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("no random numbers from the system: ") + std::strerror(errno));
        }
        got += static_cast<std::size_t>(n);
    }
}

}  // namespace

// The lowest-numbered seat being played gets the keys, so they move by themselves when that seat's
// state changes. Seats count from 1, the array from 0.
int keysSeat(const std::array<SeatState, kSeats>& seats) {
    for (int seat = 1; seat <= kSeats; ++seat) {
        if (seats[static_cast<std::size_t>(seat - 1)] == SeatState::Playing) return seat;
    }
    return 0;
}

int playingSeat(int turn, const std::array<SeatState, kSeats>& seats, bool turnPassed) {
    if (turn >= 1 && turn <= kSeats) {
        const SeatState state = seats[static_cast<std::size_t>(turn - 1)];
        // An away player keeps the turn until it is passed. A free seat, or turn 0, falls through
        // to whoever has the host's keys.
        if (state == SeatState::Playing || (state == SeatState::Away && !turnPassed)) return turn;
    }
    return keysSeat(seats);
}

bool turnPasses(std::int64_t now, std::int64_t turnSince, std::int64_t awaySince, std::int64_t limit) {
    // The wait runs from the later of the two moments. With the turn begun at 100, the player away
    // since 130 and a limit of 50, it passes at 180, not 150.
    return now - std::max(turnSince, awaySince) >= limit;
}

std::optional<HostCommand> hostKey(HostKeys& keys, char key) {
    if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
    // After 'e' the next key is used up as the answer: 'y' ends the table, and any other key just
    // cancels, even a digit that would otherwise choose a seat.
    if (keys.endAsked) {
        keys.endAsked = false;
        if (key == 'y') return HostCommand{HostAction::End, 0};
        return std::nullopt;
    }
    if (key >= '1' && key < '1' + kSeats) {
        keys.chosen = key - '0';
        return std::nullopt;
    }
    if ((key == 'f' || key == 'w') && keys.chosen != 0) {
        return HostCommand{key == 'f' ? HostAction::Free : HostAction::Watch, keys.chosen};
    }
    if (key == 'e') keys.endAsked = true;
    return std::nullopt;
}

std::string newCode() {
    constexpr std::size_t kLetters = sizeof(kCodeLetters) - 1;  // 31
    std::string code;
    while (code.size() < kCodeLength) {
        std::uint8_t byte = 0;
        randomBytes(&byte, 1);
        // Only bytes below the largest multiple of 31 keep every letter equally likely.
        if (byte >= 256 - 256 % kLetters) continue;
        code += kCodeLetters[byte % kLetters];
    }
    return code;
}

std::string normalisedCode(const std::string& typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // One foreign character spoils the whole code; it is not skipped. "abcd-efgh jk" becomes
        // "ABCDEFGHJK", and a wrong length also gives an empty string.
        if (!isCodeLetter(c)) return {};
        code += c;
    }
    return code.size() == kCodeLength ? code : std::string();
}

bool sameCode(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Differences are gathered over the full length with no early return, so the time taken does
    // not show where the first one lies.
    unsigned difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

Token newToken() {
    Token token{};
    randomBytes(token.data(), token.size());
    return token;
}

std::string networkOf(const std::string& address) {
    boost::system::error_code error;
    boost::asio::ip::address parsed = boost::asio::ip::make_address(address, error);
    if (error) return address;
    // An IPv4 address written in IPv6 form is turned back first, so both forms share one /24
    // record. Otherwise all mapped addresses would fall into a single /64.
    if (parsed.is_v6() && parsed.to_v6().is_v4_mapped()) {
        parsed = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, parsed.to_v6());
    }
    if (parsed.is_v4()) {
        auto bytes = parsed.to_v4().to_bytes();
        bytes[3] = 0;
        return boost::asio::ip::address_v4(bytes).to_string() + "/24";
    }
    auto bytes = parsed.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

namespace {

// The record of the network, made when there is none (or the shared one, when full).
TryLimiter::Record& recordOf(TryLimiter& limiter, const std::string& network, std::int64_t now) {
    const auto found = limiter.networks.find(network);
    if (found != limiter.networks.end()) return found->second;
    // Forgotten records are cleared only when the map is full. If that frees nothing, new networks
    // share one record and the map stops growing.
    if (limiter.networks.size() >= TryLimiter::kMaxNetworks) {
        std::erase_if(limiter.networks, [&](const auto& entry) {
            return now - entry.second.lastTry > TryLimiter::kForgetAfterMicroseconds;
        });
        if (limiter.networks.size() >= TryLimiter::kMaxNetworks) return limiter.others;
    }
    return limiter.networks[network];
}

}  // namespace

bool tryAllowed(TryLimiter& limiter, const std::string& address, std::int64_t now, std::int64_t& retryMicroseconds) {
    retryMicroseconds = 0;
    const auto found = limiter.networks.find(networkOf(address));
    const TryLimiter::Record* record = found != limiter.networks.end() ? &found->second
                                       : limiter.networks.size() >= TryLimiter::kMaxNetworks
                                           ? &limiter.others
                                           : nullptr;
    // A record past its time counts as none, but is left for tryFailed to reset. This lookup never
    // adds a record.
    if (record != nullptr && now - record->lastTry > TryLimiter::kForgetAfterMicroseconds)
        record = nullptr;
    if (record != nullptr && record->wrong >= TryLimiter::kFreeTries) {
        const std::int64_t next = record->lastTry + TryLimiter::kTryIntervalMicroseconds;
        if (now < next) retryMicroseconds = next - now;
    }
    const double tokens =
        tokensNow(limiter.everyone, now, TryLimiter::kWrongCodesPerSecond, TryLimiter::kWrongCodeBurst);
    if (tokens < 1) {
        // The time until one whole token is there. At 2 a second and 0.5 tokens that is 250000
        // microseconds; the added 1 makes up for the fraction cut off.
        const auto wait = static_cast<std::int64_t>((1 - tokens) * 1e6 / TryLimiter::kWrongCodesPerSecond) + 1;
        retryMicroseconds = std::max(retryMicroseconds, wait);
    }
    return retryMicroseconds == 0;
}

void tryFailed(TryLimiter& limiter, const std::string& address, std::int64_t now) {
    // Everyone's bucket pays for each wrong code while it holds a whole token; below that, nothing
    // is taken and the result is ignored.
    takeToken(limiter.everyone, now, TryLimiter::kWrongCodesPerSecond, TryLimiter::kWrongCodeBurst);
    TryLimiter::Record& record = recordOf(limiter, networkOf(address), now);
    if (now - record.lastTry > TryLimiter::kForgetAfterMicroseconds) record.wrong = 0;
    ++record.wrong;
    record.lastTry = now;
}

double tokensNow(RateBucket& bucket, std::int64_t now, double perSecond, double capacity) {
    // A zero time marks a bucket not used yet, which starts full. Later calls add what has built
    // up: 3 tokens after 1.5 seconds at 2 a second are 6, unless the capacity is lower.
    if (bucket.last == 0) {
        bucket.tokens = capacity;
    } else {
        bucket.tokens =
            std::min(capacity, bucket.tokens + static_cast<double>(now - bucket.last) * perSecond / 1e6);
    }
    bucket.last = now;
    return bucket.tokens;
}

bool takeToken(RateBucket& bucket, std::int64_t now, double perSecond, double capacity) {
    if (tokensNow(bucket, now, perSecond, capacity) < 1) return false;
    bucket.tokens -= 1;
    return true;
}

}  // namespace table
