// The turn rules, the table's code and the rate bounds.
#include "platform/table/seats.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace table {
namespace {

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

int keysSeat(const std::array<SeatState, kSeats>& seats) {
    for (int seat = 1; seat <= kSeats; ++seat) {
        if (seats[static_cast<std::size_t>(seat - 1)] == SeatState::Playing) return seat;
    }
    return 0;
}

int playingSeat(int turn, const std::array<SeatState, kSeats>& seats, bool turnPassed) {
    if (turn >= 1 && turn <= kSeats) {
        const SeatState state = seats[static_cast<std::size_t>(turn - 1)];
        if (state == SeatState::Playing || (state == SeatState::Away && !turnPassed)) return turn;
    }
    return keysSeat(seats);
}

bool turnPasses(std::int64_t now, std::int64_t turnSince, std::int64_t awaySince, std::int64_t limit) {
    return now - std::max(turnSince, awaySince) >= limit;
}

std::optional<HostCommand> hostKey(HostKeys& keys, char key) {
    if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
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
        if (!isCodeLetter(c)) return {};
        code += c;
    }
    return code.size() == kCodeLength ? code : std::string();
}

bool sameCode(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

Token newToken() {
    Token token{};
    randomBytes(token.data(), token.size());
    return token;
}

bool tryAllowed(TryLimiter& limiter, const std::string& address, std::int64_t now,
                std::int64_t& retryMicroseconds) {
    retryMicroseconds = 0;
    const auto found = limiter.addresses.find(address);
    if (found == limiter.addresses.end() || found->second.wrong < TryLimiter::kFreeTries) return true;
    const std::int64_t next = found->second.lastTry + TryLimiter::kTryIntervalMicroseconds;
    if (now >= next) return true;
    retryMicroseconds = next - now;
    return false;
}

void tryFailed(TryLimiter& limiter, const std::string& address, std::int64_t now) {
    auto found = limiter.addresses.find(address);
    if (found == limiter.addresses.end()) {
        if (limiter.addresses.size() >= TryLimiter::kMaxAddresses) {
            const auto oldest = std::min_element(limiter.addresses.begin(), limiter.addresses.end(),
                [](const auto& a, const auto& b) { return a.second.lastTry < b.second.lastTry; });
            limiter.addresses.erase(oldest);
        }
        found = limiter.addresses.emplace(address, TryLimiter::Record{}).first;
    }
    ++found->second.wrong;
    found->second.lastTry = now;
}

void trySucceeded(TryLimiter& limiter, const std::string& address) { limiter.addresses.erase(address); }

bool takeToken(RateBucket& bucket, std::int64_t now, double perSecond, double capacity) {
    if (bucket.last == 0) {
        bucket.tokens = capacity;
    } else {
        bucket.tokens = std::min(capacity, bucket.tokens + static_cast<double>(now - bucket.last) * perSecond / 1e6);
    }
    bucket.last = now;
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

}  // namespace table
