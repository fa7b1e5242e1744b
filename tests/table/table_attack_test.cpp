// The real table attacked as a stranger on the same network would, on 127.0.0.0/8 only and for
// a few seconds each: floods of requests, upgrades, pings and joins; wrong codes from addresses
// spread over many networks; connections that hold the slots of pages not yet joined; a host's
// terminal that stops taking output. Through each, the seated host's keys take effect at once,
// the race keeps its pace, the table's memory stays small and a real page still joins.
// Each prints its figures; MG_TABLE_PROGRAM=other/mudglider-table measures another build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/table/seats.h"
#include "tests/table/table_attacks.h"
#include "tests/table/table_client.h"

namespace {

using namespace tabletest;
using table::kWatch;

constexpr long kMostMemoryKb = 64 * 1024;

double millisecondsSince(std::int64_t start) {
    return static_cast<double>(nowMicroseconds() - start) / 1000.0;
}

// A key on the main menu that changes the screen (the odds' accuracy, stepped), and the time
// until the host's page shows the change; -1 when it did not within two seconds.
double keyLatency(Page& host) {
    const int frames = host.view.frames;
    const std::int64_t sent = nowMicroseconds();
    host.key("KeyA", "a");
    // Polled, not run in the client's 5 ms steps: the figure is the table's, to a tenth of a ms.
    while (host.view.frames == frames && host.open && millisecondsSince(sent) < 2000) {
        host.poll();
        if (host.view.frames == frames) usleep(100);
    }
    if (host.view.frames == frames) return -1;
    return millisecondsSince(sent);
}

struct RacePace {
    bool started = false;
    double seconds = 0;     // of the race watched on the host's page
    int frames = 0;         // meanwhile
    double largestGap = 0;  // between two frames, in milliseconds
};

// From the main menu: one player, a bet, and the race's first seconds (or all of it).
RacePace raceFor(Page& host, double seconds) {
    RacePace pace;
    host.key("KeyN", "n");
    if (!host.readUntil(showing(11, 17, "Player one's name?"))) return pace;
    host.type("ann\r");
    if (!host.readUntil(showing(13, 39, "ANN"))) return pace;
    host.key("KeyN", "n");
    if (!host.readUntil(showing(24, 35, "ANN'S TURN"))) return pace;
    host.key("Digit1", "1");
    if (!host.readUntil(showing(24, 15, "You have $1000."))) return pace;
    host.type("50\r");
    if (!host.readUntil(
            [](const table::PageView& v) {
                return rowText(v, 2, 1, 80).find("AND THEY'RE OFF!") != std::string::npos;
            },
            10000)) {
        return pace;
    }
    pace.started = true;
    const std::int64_t start = nowMicroseconds();
    std::int64_t last = start;
    const int first = host.view.frames;
    int frames = first;
    const std::int64_t deadline = start + static_cast<std::int64_t>(seconds * 1e6);
    while (!raceOver(host.view) && nowMicroseconds() < deadline && host.open) {
        host.poll();
        if (host.view.frames != frames) {
            frames = host.view.frames;
            pace.largestGap = std::max(pace.largestGap, millisecondsSince(last));
            last = nowMicroseconds();
        } else {
            usleep(500);
        }
    }
    pace.frames = host.view.frames - first;
    pace.seconds = millisecondsSince(start) / 1000.0;
    pace.largestGap = std::max(pace.largestGap, millisecondsSince(last));
    return pace;
}

struct FloodCase {
    const char* name;
    Script script;
    int threads;
    int connectionsPerThread;
};

void PrintTo(const FloodCase& flood, std::ostream* out) { *out << flood.name; }

class Flood : public testing::TestWithParam<FloodCase> {};

// Through a flood, the host's keys take effect within half a second, the race's frames keep
// coming, and the table's memory stays under its bound during the flood and after it.
TEST_P(Flood, TheHostPlaysOnAndTheMemoryStaysSmall) {
    const FloodCase& flood = GetParam();
    TableProcess table;
    auto host = seated(table, 1);
    ASSERT_TRUE(host->readUntil(showing(1, 58, "MAIN MENU")));
    const Memory before = memoryOf(table.pid);
    double slowest = 0;
    std::vector<double> latencies;
    RacePace pace;
    long done = 0;
    {
        Attack attack(table.port, flood.script, flood.threads, flood.connectionsPerThread, {}, table.code);
        usleep(500'000);
        for (int i = 0; i < 6; ++i) {
            const double latency = keyLatency(*host);
            latencies.push_back(latency);
            slowest = latency < 0 ? 2000 : std::max(slowest, latency);
            usleep(100'000);
        }
        pace = raceFor(*host, 3);
        done = attack.counts.done;
    }
    const Memory during = memoryOf(table.pid);
    usleep(1'500'000);  // the tick gives the memory back
    const Memory after = memoryOf(table.pid);
    std::sort(latencies.begin(), latencies.end());
    std::printf("%s: %ld done; key latency median %.1f ms, slowest %.1f ms; race %s, %d frames in %.1f s, largest "
                "frame gap %.0f ms; memory %ld kB before, peak %ld kB, %ld kB after\n",
                flood.name, done, latencies[latencies.size() / 2], slowest,
                pace.started ? "started" : "never started", pace.frames, pace.seconds,
                pace.largestGap, before.residentKb, during.peakKb, after.residentKb);
    EXPECT_GT(done, 100) << "the flood did not flood";
    EXPECT_LT(slowest, 500) << "a key of the host's took effect late";
    EXPECT_TRUE(pace.started);
    // The race sends a frame whenever a horse moves, many a second; a quiet stretch is at most
    // a second of the race's passes.
    EXPECT_GE(pace.frames, 30) << "the race crawled";
    EXPECT_LT(pace.largestGap, 1200) << "the race stalled";
    if (!kSanitized) {
        EXPECT_LT(during.peakKb, kMostMemoryKb);
        EXPECT_LT(after.residentKb, kMostMemoryKb);
    }
    EXPECT_GE(keyLatency(*host), 0) << "the host's page lost the table";
    EXPECT_TRUE(table.running());
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, Flood,
    testing::Values(FloodCase{"Pings", Script::Pings, 2, 4}, FloodCase{"Requests", Script::Get, 3, 64},
                    FloodCase{"UpgradesClosed", Script::UpgradeClose, 2, 16},
                    FloodCase{"JoinsAndLeaves", Script::JoinLeave, 2, 4}),
    [](const testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// Addresses of the loopback beyond 127.0.0.1, when this machine lets a socket be bound to them.
std::vector<std::string> sourcesIn(const std::string& prefix, int networks, int perNetwork) {
    std::vector<std::string> sources;
    for (int n = 0; n < networks; ++n) {
        for (int a = 1; a <= perNetwork; ++a)
            sources.push_back(prefix + std::to_string(n) + "." + std::to_string(a));
    }
    return sources;
}

// Wrong codes from hundreds of networks at once get no more checks than the table's bound.
TEST(WrongCodes, AddressesSpreadOverNetworksGetNoMoreThanTheTablesBound) {
    if (!sourceBindable("127.3.0.1") || !sourceBindable("127.3.255.9")) {
        GTEST_SKIP() << "this machine's loopback takes no source address but 127.0.0.1";
    }
    TableProcess table;
    auto host = seated(table, 1);
    const std::vector<std::string> sources = sourcesIn("127.3.", 256, 9);  // 2304 addresses, 256 networks
    const std::string wrong = table.code == "ABCDEFGHJK" ? "ABCDEFGHJM" : "ABCDEFGHJK";
    const std::int64_t start = nowMicroseconds();
    long wrongCodes = 0;
    long slowed = 0;
    double slowest = 0;
    {
        Attack attack(table.port, Script::WrongCode, 2, 16, sources, wrong);
        while (nowMicroseconds() - start < 3'000'000) {
            usleep(250'000);
            const double latency = keyLatency(*host);
            slowest = latency < 0 ? 2000 : std::max(slowest, latency);
        }
        attack.stop();
        wrongCodes = attack.counts.wrongCode;
        slowed = attack.counts.slowDown;
    }
    const double seconds = millisecondsSince(start) / 1000.0;
    std::printf("wrong codes checked: %ld in %.1f s (%.1f a second), %ld slowed; host's key slowest %.1f ms\n",
                wrongCodes, seconds, static_cast<double>(wrongCodes) / seconds, slowed, slowest);
    EXPECT_GT(slowed, 100) << "the attack did not attack";
    EXPECT_LE(wrongCodes, static_cast<long>(table::TryLimiter::kWrongCodeBurst +
                                            table::TryLimiter::kWrongCodesPerSecond * seconds) +
                              2);
    EXPECT_LT(slowest, 500);
}

// A right code does not give its network fresh tries: a player who joins from the guesser's
// address leaves the guesser as slowed as before.
TEST(WrongCodes, ARightCodeGivesTheNetworkNoFreshTries) {
    TableProcess table;
    const std::string wrong = table.code == "ABCDEFGHJK" ? "ABCDEFGHJM" : "ABCDEFGHJK";
    const auto tryCode = [&](const std::string& code) {
        Page page;
        if (!page.connect(table.port)) return -1;
        page.join(kWatch, code);
        page.readUntil([](const table::PageView& v) { return v.refusal != 0 || v.frames > 0; });
        return page.view.frames > 0 ? 0 : page.view.refusal;
    };
    for (int i = 0; i < table::TryLimiter::kFreeTries; ++i) {
        ASSERT_EQ(tryCode(wrong), static_cast<int>(table::Refusal::WrongCode)) << i;
    }
    usleep(1'100'000);
    ASSERT_EQ(tryCode(table.code), 0) << "the right code, once its second had passed";
    // One try a second, as before the right code: the second within the second is slowed.
    EXPECT_EQ(tryCode(wrong), static_cast<int>(table::Refusal::WrongCode));
    EXPECT_EQ(tryCode(wrong), static_cast<int>(table::Refusal::SlowDown)) << "the right code gave fresh tries";
}

struct SlotCase {
    const char* name;
    Script script;
    int connections;
    int addresses;  // the attack's source addresses, from 127.0.0.2 on
};

void PrintTo(const SlotCase& slots, std::ostream* out) { *out << slots.name; }

class SlotsHeld : public testing::TestWithParam<SlotCase> {};

// Connections held open by a stranger (slow requests, WebSockets that never join, silent
// connections) keep no real page out: it joins within two seconds, and so does a page coming
// back to its seat.
TEST_P(SlotsHeld, ARealPageJoinsWithinTwoSeconds) {
    const SlotCase& slots = GetParam();
    // The stranger's addresses are others than the real page's (127.0.0.1).
    std::vector<std::string> sources;
    for (int a = 2; a < 2 + slots.addresses; ++a) sources.push_back("127.0.0." + std::to_string(a));
    if (!sourceBindable(sources.front()) || !sourceBindable(sources.back())) {
        GTEST_SKIP() << "this machine's loopback takes no source address but 127.0.0.1";
    }
    TableProcess table;
    auto host = seated(table, 1);
    table::Token token{};
    {
        auto two = seated(table, 2);
        token = two->view.token;
    }  // seat 2's page loses its connection
    ASSERT_TRUE(
        host->readUntil([](const table::PageView& v) { return v.seats[1] == table::SeatState::Away; }));
    const int threads = 2;
    Attack attack(table.port, slots.script, threads, slots.connections / threads, sources, table.code);
    usleep(1'000'000);  // the slots taken
    double slowest = 0;
    int joined = 0;
    for (int i = 0; i < 5; ++i) {
        const std::int64_t start = nowMicroseconds();
        Page page;
        const bool back = i == 4;
        if (page.connect(table.port)) {
            page.join(back ? 2 : kWatch, table.code, back ? std::optional<table::Token>(token) : std::nullopt);
            if (page.readUntil([](const table::PageView& v) { return v.frames > 0; }, 3000))
                ++joined;
        }
        const double took = millisecondsSince(start);
        slowest = std::max(slowest, page.view.frames > 0 ? took : 3000.0);
        usleep(200'000);
    }
    const double latency = keyLatency(*host);
    std::printf("%s: %ld connections opened by the attack from %zu addresses; %d of 5 pages joined, slowest in %.1f ms; "
                "host's key %.1f ms\n",
                slots.name, static_cast<long>(attack.counts.opened), sources.size(), joined, slowest, latency);
    EXPECT_EQ(joined, 5);
    EXPECT_LT(slowest, 2000);
    EXPECT_GE(latency, 0);
    EXPECT_LT(latency, 500);
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, SlotsHeld,
    testing::Values(SlotCase{"SlowRequests", Script::SlowHead, 48, 2},
                    SlotCase{"SilentWebSockets", Script::SilentWebSocket, 60, 2},
                    SlotCase{"IdleConnections", Script::Idle, 500, 50}),
    [](const testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

class HostOutputStalled : public testing::TestWithParam<HostOutput> {};

// The host's terminal stopped with Ctrl+S (a pty nobody reads), or the output a pipe nobody
// reads: the table writes its display without waiting, and the pages play on.
TEST_P(HostOutputStalled, ThePagesPlayOn) {
    TableProcess table({}, GetParam());
    auto host = seated(table, 1);
    if (GetParam() == HostOutput::Terminal) {
        ASSERT_EQ(write(table.output, "\x13", 1), 1);  // Ctrl+S
    }
    // Each watcher who comes and goes changes the display: far more than the terminal holds.
    double slowest = 0;
    int watchers = 0;
    for (int i = 0; i < 120; ++i) {
        Page watcher;
        if (!watcher.connect(table.port)) break;
        watcher.join(kWatch, table.code);
        if (!watcher.readUntil([](const table::PageView& v) { return v.frames > 0; }, 2000)) break;
        ++watchers;
        if (i % 20 == 19) {
            const double latency = keyLatency(*host);
            slowest = latency < 0 ? 2000 : std::max(slowest, latency);
        }
    }
    std::printf("%s stalled: %d of 120 watchers came and went; host's key slowest %.1f ms\n",
                GetParam() == HostOutput::Terminal ? "terminal" : "pipe", watchers, slowest);
    EXPECT_EQ(watchers, 120);
    EXPECT_LT(slowest, 500);
    if (GetParam() == HostOutput::Terminal) {
        // Ctrl+Q: the display comes back.
        ASSERT_EQ(write(table.output, "\x11", 1), 1);
        std::string shown;
        const std::int64_t start = nowMicroseconds();
        while (shown.find("Watchers") == std::string::npos && millisecondsSince(start) < 5000) {
            pollfd ready{table.output, POLLIN, 0};
            if (poll(&ready, 1, 100) > 0) {
                char chunk[65536];
                const ssize_t n = read(table.output, chunk, sizeof chunk);
                if (n > 0) shown.append(chunk, static_cast<std::size_t>(n));
            }
        }
        EXPECT_NE(shown.find("Watchers"), std::string::npos) << "the display did not come back";
    }
    EXPECT_TRUE(table.running());
}

INSTANTIATE_TEST_SUITE_P(Attacks, HostOutputStalled, testing::Values(HostOutput::Terminal, HostOutput::Pipe),
                         [](const testing::TestParamInfo<HostOutput>& info) {
                             return std::string(info.param == HostOutput::Terminal ? "Terminal" : "Pipe");
                         });

}  // namespace
