// The hall's rules as tables of cases: where each request target goes, the codes, and the
// bounds per address.
#include <gtest/gtest.h>

#include <set>

#include "platform/hall/hall_rules.h"

namespace {

using hall::Route;

// Each row pairs a request target with the kind it must route to and the code it must yield. A
// failed row doesn't stop the loop, so one run reports all the wrong rows.
TEST(HallRules, EachTargetGoesWhereItShouldAndNowhereElse) {
    struct Case {
        const char* target;
        Route::Kind kind;
        // Empty when the target carries no code or one that is refused. It is compared on refused
        // targets too, so a route must not hand back a half-read code.
        const char* code;
    };
    // A code in the query of /join is forgiven its case, a hyphen, a plus or %20, so abcde-fghjk
    // becomes ABCDEFGHJK. A query code that can't be read keeps the kind Join with an empty code,
    // while a bad code in a /t/ path makes the whole target NotFound.
    const Case cases[] = {
        {"/", Route::Kind::Landing, ""},
        {"/?x=1", Route::Kind::Landing, ""},
        {"/tables", Route::Kind::OpenTable, ""},
        {"/tables/", Route::Kind::NotFound, ""},
        {"/join?code=abcde-fghjk", Route::Kind::Join, "ABCDEFGHJK"},
        {"/join?x=1&code=ABCDE+FGHJK", Route::Kind::Join, "ABCDEFGHJK"},
        {"/join?code=ABCDE%20FGHJK", Route::Kind::Join, "ABCDEFGHJK"},
        {"/join?code=ABCDEFGHJ%", Route::Kind::Join, ""},
        {"/join?code=ABCDEFGHJKM", Route::Kind::Join, ""},  // too long
        {"/join?code=ABCDEFGHJI", Route::Kind::Join, ""},   // I is no code's letter
        {"/join", Route::Kind::Join, ""},
        {"/t/ABCDEFGHJK", Route::Kind::TableBare, "ABCDEFGHJK"},
        {"/t/ABCDEFGHJK/", Route::Kind::Table, "ABCDEFGHJK"},
        {"/t/ABCDEFGHJK/table", Route::Kind::Table, "ABCDEFGHJK"},
        {"/t/ABCDEFGHJK/../../etc", Route::Kind::Table, "ABCDEFGHJK"},  // the table's own list refuses it
        {"/t/ABCDEFGHJK?seat=1", Route::Kind::TableBare, "ABCDEFGHJK"},
        {"/t/abcdefghjk/", Route::Kind::NotFound, ""},  // a code in a path is written as the table writes it
        {"/t/ABCDEFGHJKM/", Route::Kind::NotFound, ""},
        {"/t/ABCDEFGHJ/", Route::Kind::NotFound, ""},
        {"/t/%41BCDEFGHJK/", Route::Kind::NotFound, ""},
        {"/t/", Route::Kind::NotFound, ""},
        {"/t", Route::Kind::NotFound, ""},
        {"//t/ABCDEFGHJK/", Route::Kind::NotFound, ""},
        {"/T/ABCDEFGHJK/", Route::Kind::NotFound, ""},
        {"*", Route::Kind::NotFound, ""},
        {"http://x/t/ABCDEFGHJK/", Route::Kind::NotFound, ""},
        {"", Route::Kind::NotFound, ""},
        {"/index.html", Route::Kind::NotFound, ""},
        {"/t/ABCDEFGHJK/files", Route::Kind::Files, "ABCDEFGHJK"},
        {"/t/ABCDEFGHJK/files/derby.gl!", Route::Kind::Files, "ABCDEFGHJK"},
        {"/t/ABCDEFGHJK/files/DERBY.GL%21", Route::Kind::Files, "ABCDEFGHJK"},
        {"/t/ABCDEFGHJK/files/glid.cfg", Route::Kind::Files, "ABCDEFGHJK"},
        {"/t/ABCDEFGHJK/files/", Route::Kind::NotFound, ""},
        {"/t/ABCDEFGHJK/files/../GLID1.SCN", Route::Kind::NotFound, ""},
        {"/t/ABCDEFGHJK/files/GLID1.SCN", Route::Kind::NotFound, ""},
        {"/t/ABCDEFGHJK/files/a/b.GL!", Route::Kind::NotFound, ""},
        {"/t/ABCDEFGHJK/files/NINELETTR.GL!", Route::Kind::NotFound, ""},
        {"/t/ABCDEFGHJK/files/.GL!", Route::Kind::NotFound, ""},
        {"/t/ABCDEFGHJK/host_files.js", Route::Kind::FilesScript, "ABCDEFGHJK"},
    };
    for (const Case& c : cases) {
        const Route route = hall::routeOf(c.target);
        EXPECT_EQ(route.kind, c.kind) << c.target;
        EXPECT_EQ(route.code, c.code) << c.target;
    }
    // File names come out decoded and in upper case, so derby.gl! and DERBY.GL%21 name one file.
    // The bare /files target has an empty name, which tells the list from a single file.
    EXPECT_EQ(hall::routeOf("/t/ABCDEFGHJK/files/derby.gl!").file, "DERBY.GL!");
    EXPECT_EQ(hall::routeOf("/t/ABCDEFGHJK/files/DERBY.GL%21").file, "DERBY.GL!");
    EXPECT_EQ(hall::routeOf("/t/ABCDEFGHJK/files/glid.cfg").file, "GLID.CFG");
    EXPECT_EQ(hall::routeOf("/t/ABCDEFGHJK/files").file, "");
}

TEST(HallRules, CodesAreTheTablesLettersAndANamedHallsBeginWithItsLetter) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        // Even rounds ask for the letter Q; odd rounds pass 0 and their first letter is left
        // unchecked.
        const std::string code = hall::newCode(i % 2 == 0 ? 'Q' : 0);
        ASSERT_EQ(code.size(), hall::kCodeLength);
        // A refused code normalises to an empty string, so getting the same text back shows that a
        // new code uses only code letters and is already in its final form.
        EXPECT_EQ(hall::normalisedCode(code), code);
        if (i % 2 == 0) {
            EXPECT_EQ(code[0], 'Q');
        }
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 200u);
    // Separators are dropped and letters raised before the length is judged: ten letters remain
    // here, while the nine on the next line give an empty string.
    EXPECT_EQ(hall::normalisedCode("abcd efgh-jk"), "ABCDEFGHJK");
    EXPECT_EQ(hall::normalisedCode("ABCDEFGHJ"), "");
    EXPECT_EQ(hall::normalisedCode("ABCDEFGHJ0"), "");  // 0 is no code's letter
    // The zero character needs its own check, because a lookup such as strchr also finds a
    // string's terminator.
    EXPECT_FALSE(hall::isCodeLetter('\0'));
}

TEST(HallRules, WrongCodesFromAnAddressAreSlowedAfterTheFreeTriesAndOthersAreNot) {
    hall::CodeTries tries;
    int retry = 0;
    // The time is passed in by the test, in microseconds, so intervals go by without waiting.
    std::int64_t now = 1'000'000;
    for (int i = 0; i < hall::CodeTries::kFreeTries; ++i) {
        // Asking and recording are separate calls: codeTryAllowed gives the answer, and
        // codeTryFailed must follow a wrong code for it to count.
        ASSERT_TRUE(hall::codeTryAllowed(tries, "a", now, retry));
        hall::codeTryFailed(tries, "a", now);
    }
    EXPECT_FALSE(hall::codeTryAllowed(tries, "a", now + 10, retry));
    EXPECT_EQ(retry, 1);
    // The tries of "a" don't count against "b", even at the same moment.
    EXPECT_TRUE(hall::codeTryAllowed(tries, "b", now + 10, retry));
    EXPECT_TRUE(hall::codeTryAllowed(tries, "a", now + hall::CodeTries::kIntervalMicroseconds, retry));
    // Remembered addresses are bounded: the longest unheard goes first.
    for (std::size_t i = 0; i < hall::CodeTries::kMaxAddresses + 10; ++i) {
        // Stamps rise by one microsecond, so the addresses have distinct ages. The last failure of
        // "a" was at now, before x0 at now + 100, which makes it the oldest and one of those
        // dropped.
        hall::codeTryFailed(tries, "x" + std::to_string(i), now + 100 + static_cast<std::int64_t>(i));
    }
    EXPECT_EQ(tries.addresses.size(), hall::CodeTries::kMaxAddresses);
    EXPECT_FALSE(tries.addresses.contains("a"));
}

TEST(HallRules, OpeningIsABurstThenASteadyRate) {
    // A new bucket starts full: the whole burst is taken at one instant, with no earlier refill.
    hall::OpenBucket bucket;
    int retry = 0;
    const std::int64_t start = 5'000'000;
    for (int i = 0; i < static_cast<int>(hall::kOpenBurst); ++i)
        EXPECT_TRUE(hall::takeOpen(bucket, start, retry)) << i;
    EXPECT_FALSE(hall::takeOpen(bucket, start, retry));
    EXPECT_EQ(retry, static_cast<int>(hall::kOpenRefillMicroseconds / 1'000'000));
    // Half an interval isn't enough for one opening, and the refused try must not lose the half
    // gained: the next line succeeds one interval after start, not one after this try. Its extra
    // microsecond keeps it off the exact boundary.
    EXPECT_FALSE(hall::takeOpen(bucket, start + hall::kOpenRefillMicroseconds / 2, retry));
    EXPECT_TRUE(hall::takeOpen(bucket, start + hall::kOpenRefillMicroseconds + 1, retry));
}

}  // namespace
