// The hall's rules, pure code over plain values (its tests and its fuzz target use them): where
// a request goes, the tables' codes, and the bounds on what one address may ask of the hall.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace hall {

// A table's code: kCodeLength letters of kCodeLetters, as the table writes it. The first
// letter of a code made by a named hall is the hall's letter, so a proxy in front of several
// halls finds a table's hall by its address alone (docs/hall.md).
inline constexpr char kCodeLetters[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
inline constexpr std::size_t kCodeLength = 10;

bool isCodeLetter(char c);
// A new code from the operating system's random source; a hall letter (0 for none) begins it.
std::string newCode(char hallLetter);
// A typed code as the table writes it (upper case, blanks and dashes left out), or "".
std::string normalisedCode(std::string_view typed);

// Where a request's target leads.
struct Route {
    enum class Kind {
        NotFound,
        Landing,      // /  (the landing page)
        OpenTable,    // /tables
        Join,         // /join?code=...  (the landing page's form)
        TableBare,    // /t/CODE  (sent on to /t/CODE/)
        Table,        // /t/CODE/...  (the table's own, handed to its process)
        Files,        // /t/CODE/files and /t/CODE/files/NAME  (the host's, answered by the hall)
        FilesScript,  // /t/CODE/host_files.js  (the host's page's part for them)
    };
    Kind kind = Kind::NotFound;
    std::string code;  // Table, TableBare, Files, FilesScript, and Join's code when it is one
    std::string file;  // Files: the file's name as the game writes it ("" for the list; for a
                       // name the game would not use, kind is NotFound)
};
// The route of a request target as it arrived (origin form, "/..."; a query is allowed).
Route routeOf(std::string_view target);

// The name of one of a table's files as the game writes it (upper case): GLID.CFG, or a saved
// game of 1 to 8 letters, digits, '-' or '_' and .GL!; "" for any other name.
std::string tableFileName(std::string_view name);
// The bounds of the host's uploads: a settings file or a saved game is far smaller.
inline constexpr std::size_t kMaxUpload = 16 * 1024;

// Tries of codes that lead to no table, from one address: the first kFreeTries at once, then
// one a second; a try before that is refused unchecked. At most kMaxAddresses remembered.
struct CodeTries {
    static constexpr int kFreeTries = 5;
    static constexpr std::int64_t kIntervalMicroseconds = 1'000'000;
    static constexpr std::size_t kMaxAddresses = 4096;
    struct Record {
        int wrong = 0;
        std::int64_t last = 0;
    };
    std::map<std::string, Record> addresses;
};
// Whether a try from the address is taken now; when not, retrySeconds says when it would be.
bool codeTryAllowed(CodeTries& tries, const std::string& address, std::int64_t now, int& retrySeconds);
void codeTryFailed(CodeTries& tries, const std::string& address, std::int64_t now);

// Tables opened from one address: a bucket of kBurst refilled one every kRefillMicroseconds,
// so an address that opens and ends tables in a loop cannot keep the machine starting processes.
struct OpenBucket {
    double tokens = 0;
    std::int64_t last = 0;
};
inline constexpr double kOpenBurst = 5;
inline constexpr std::int64_t kOpenRefillMicroseconds = 12'000'000;  // five a minute
// Takes one when there is one; else retrySeconds says when there will be.
bool takeOpen(OpenBucket& bucket, std::int64_t now, int& retrySeconds);

}  // namespace hall
