// The hall's rules: routes, codes and the bounds per address.
#include "platform/hall/hall_rules.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>

namespace hall {

namespace {

// getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
// until all have come. Any other failure throws: going on would leave the buffer unfilled and make
// codes that can be predicted.
void randomBytes(std::uint8_t* into, std::size_t count) {
    while (count > 0) {
        const ssize_t got = getrandom(into, count, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("the system gave no random bytes");
        }
        into += got;
        count -= static_cast<std::size_t>(got);
    }
}

// Gives 0 to 15, or -1 for a character that is no hex digit, which formValue takes as a broken
// escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A form's field value as typed: '+' a blank, %XX its byte; "" on a broken escape.
std::string formValue(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Two characters must follow the '%': for "%4", i + 2 is 2 and so is the size, and the
            // value is refused. "%41" passes and gives 4 * 16 + 1 = 65, an 'A'.
            if (i + 2 >= text.size()) return {};
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return {};
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Strict on purpose for codes in paths: exact length, no lower case, no hyphens. What a person
// types goes through normalisedCode first.
bool isCode(std::string_view text) {
    return text.size() == kCodeLength && std::all_of(text.begin(), text.end(), isCodeLetter);
}

// Drops the address whose last wrong code is the longest ago. The map must not be empty, since
// erasing end() is undefined; the one caller gets here only with a full map. The scan covers the
// whole map, but runs only when a new address meets a full one.
void forgetOldest(CodeTries& tries) {
    auto oldest = tries.addresses.begin();
    for (auto it = tries.addresses.begin(); it != tries.addresses.end(); ++it) {
        if (it->second.last < oldest->second.last) oldest = it;
    }
    tries.addresses.erase(oldest);
}

}  // namespace

bool isCodeLetter(char c) {
    return c != '\0' && std::string_view(kCodeLetters).find(c) != std::string_view::npos;
}

// The hall's letter, if there is one, takes the first place and not an extra one, so the length is
// always kCodeLength with one random letter fewer. Nothing here compares the code with those in
// use; that is left to the caller.
std::string newCode(char hallLetter) {
    constexpr std::size_t kLetters = sizeof(kCodeLetters) - 1;  // 31
    std::string code;
    if (hallLetter != 0) code += hallLetter;
    while (code.size() < kCodeLength) {
        std::uint8_t byte = 0;
        randomBytes(&byte, 1);
        // Only bytes below the largest multiple of 31 keep every letter equally likely.
        if (byte >= 256 - 256 % kLetters) continue;
        // 256 % 31 is 8, so bytes from 248 up were drawn again, and the 248 left give each of the
        // 31 letters exactly 8 bytes. Byte 40, for instance, picks index 9.
        code += kCodeLetters[byte % kLetters];
    }
    return code;
}

std::string normalisedCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Tested after the folding to upper case, so "abc" and "ABC" count alike. A letter too
        // many empties the result instead of being cut off, and too few do the same at the end:
        // callers get a whole code or "".
        if (!isCodeLetter(c) || code.size() == kCodeLength) return {};
        code += c;
    }
    return code.size() == kCodeLength ? code : std::string();
}

// Works on the target alone, without the request's method. An early return leaves the route as it
// was constructed, with no code, and path bytes are compared undecoded except for what
// tableFileName accepts.
Route routeOf(std::string_view target) {
    Route route;
    const std::size_t mark = target.find('?');
    // Without a '?' mark is npos, and substr then takes the whole target as the path.
    const std::string_view path = target.substr(0, mark);
    const std::string_view query = mark == std::string_view::npos ? std::string_view()
                                                                  : target.substr(mark + 1);
    if (path == "/") {
        route.kind = Route::Kind::Landing;
    } else if (path == "/tables") {
        route.kind = Route::Kind::OpenTable;
    } else if (path == "/join") {
        route.kind = Route::Kind::Join;
        // The form's one field; any other field is left alone.
        std::string_view rest = query;
        while (!rest.empty()) {
            const std::size_t amp = rest.find('&');
            const std::string_view field = rest.substr(0, amp);
            // If "code" comes more than once the last one counts, even when it is malformed and so
            // leaves the code empty.
            if (field.starts_with("code=")) route.code = normalisedCode(formValue(field.substr(5)));
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        }
    } else if (path.starts_with("/t/")) {
        // A path that is too short gives a shorter piece here, which isCode refuses by its length;
        // only after that test is the substr for the rest sure to start within the path.
        const std::string_view code = path.substr(3, kCodeLength);
        if (!isCode(code)) return route;
        const std::string_view rest = path.substr(3 + kCodeLength);
        if (rest.empty()) {
            route.kind = Route::Kind::TableBare;
        } else if (rest == "/files") {
            // An empty route.file with this kind means the list of files. A refused name must
            // therefore return before the kind is set, or "/files/" with a bad name would be
            // answered as the list. These tests also have to come before the general '/' case,
            // which would hand the request to the table.
            route.kind = Route::Kind::Files;
        } else if (rest.starts_with("/files/")) {
            route.file = tableFileName(rest.substr(7));
            if (route.file.empty()) return route;
            route.kind = Route::Kind::Files;
        } else if (rest == "/host_files.js") {
            route.kind = Route::Kind::FilesScript;
        } else if (rest[0] == '/') {
            route.kind = Route::Kind::Table;
        } else {
            return route;
        }
        route.code = std::string(code);
    }
    return route;
}

// Gives the name in upper case if it is one of the table's files, else "". Only "%21" is decoded;
// any other '%' stays and is refused by the character test below.
std::string tableFileName(std::string_view name) {
    std::string upper;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '%' && name.substr(i, 3) == "%21") {  // '!' as some clients write it
            c = '!';
            i += 2;
        }
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        upper += c;
    }
    if (upper == "GLID.CFG") return upper;
    // One to eight characters and then the four of ".GL!", hence 5 to 12: "A.GL!" is the shortest.
    // The loop below checks the part before the ending, where neither '.' nor '/' is allowed, so a
    // name cannot point into another folder.
    if (upper.size() < 5 || upper.size() > 12 || !upper.ends_with(".GL!")) return {};
    for (std::size_t i = 0; i + 4 < upper.size(); ++i) {
        const char c = upper[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return {};
    }
    return upper;
}

// Only asks, and records nothing: codeTryFailed has to be called after a wrong code. Once an
// address has used its free tries, it gets one try per interval, counted from its last wrong code.
bool codeTryAllowed(CodeTries& tries, const std::string& address, std::int64_t now, int& retrySeconds) {
    retrySeconds = 0;
    const auto it = tries.addresses.find(address);
    if (it == tries.addresses.end() || it->second.wrong < CodeTries::kFreeTries) return true;
    const std::int64_t next = it->second.last + CodeTries::kIntervalMicroseconds;
    if (now >= next) return true;
    // Rounded up to whole seconds, so a refusal never says 0: 1 microsecond left gives 1, and
    // 1,000,001 give 2.
    retrySeconds = static_cast<int>((next - now + 999'999) / 1'000'000);
    return false;
}

// Room is made only for a new address in a full map; a known one just has its record updated. The
// count is not lowered here, so after the free tries each further mistake starts the interval
// again.
void codeTryFailed(CodeTries& tries, const std::string& address, std::int64_t now) {
    if (!tries.addresses.contains(address) && tries.addresses.size() >= CodeTries::kMaxAddresses)
        forgetOldest(tries);
    CodeTries::Record& record = tries.addresses[address];
    ++record.wrong;
    record.last = now;
}

// A bucket of openings that refills with time. last == 0 marks one not used yet, which starts
// full. After that each kOpenRefillMicroseconds adds one token, in fractions too: half that time
// adds 0.5, up to kOpenBurst at most.
bool takeOpen(OpenBucket& bucket, std::int64_t now, int& retrySeconds) {
    if (bucket.last == 0) {
        bucket.tokens = kOpenBurst;
    } else if (now > bucket.last) {
        bucket.tokens = std::min(kOpenBurst, bucket.tokens + static_cast<double>(now - bucket.last) /
                                                                 static_cast<double>(kOpenRefillMicroseconds));
    }
    // Moved on a refusal as well; the time passed is already in tokens as a fraction, so asking
    // too early loses nothing.
    bucket.last = now;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        retrySeconds = 0;
        return true;
    }
    // The wait covers only the missing part of a token: with 0.25 left it is three quarters of the
    // refill time, rounded up to whole seconds.
    retrySeconds = static_cast<int>(
        std::ceil((1 - bucket.tokens) * static_cast<double>(kOpenRefillMicroseconds) / 1e6));
    return false;
}

}  // namespace hall
