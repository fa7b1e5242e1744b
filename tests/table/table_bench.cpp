// The table's measures, on 127.0.0.1 with five seats and twenty watchers (all of them pages
// speaking the table's protocol, in this process): join to first screen; a key on the host's
// page to the change on every page, median and 99th percentile; during races, the bytes each
// page is sent per race second, the frames' gaps, and the table's CPU per race second.
//   table_bench [KEYS] [RACES]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <sstream>

#include "tests/table/table_client.h"

namespace {

using namespace tabletest;

// Takes its values by copy, so the sort leaves the caller's order alone. The rank is p times the
// count, rounded down, with no interpolation: 200 values at 0.99 give index 198, the second
// largest. At p = 1.0 the rank equals the count, and the clamp brings it back to the last index,
// the maximum.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at =
        std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

// The table's CPU time so far, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the program's name in parentheses and may itself hold spaces or
    // parentheses, so fields are counted only from after the last ')'. The 2 skips that
    // parenthesis and the space behind it.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    // i is the field's number as /proc counts them, from 1; the cut text begins at field 3. Fields
    // 14 and 15 are user and system time in clock ticks, hence the division by _SC_CLK_TCK.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
    const int keys = argc > 1 ? std::atoi(argv[1]) : 200;
    const int races = argc > 2 ? std::atoi(argv[2]) : 3;
    // Declared before the pages, so on every return the pages are destroyed first and the table is
    // killed after them.
    TableProcess table;
    std::vector<std::unique_ptr<Page>> pages;
    std::vector<double> joins;
    for (int i = 0; i < 25; ++i) {
        // i from 0 to 4 takes seats 1 to 5, so pages[0] is seat 1; the other twenty watch.
        const int seat = i < 5 ? i + 1 : table::kWatch;
        auto page = std::make_unique<Page>();
        const std::int64_t start = nowMicroseconds();
        if (!page->connect(table.port)) {
            std::fprintf(stderr, "page %d could not connect\n", i + 1);
            return 1;
        }
        page->join(seat, table.code);
        if (!page->readUntil([](const table::PageView& v) { return v.frames > 0; })) {
            std::fprintf(stderr, "page %d was not seated\n", i + 1);
            return 1;
        }
        joins.push_back(static_cast<double>(nowMicroseconds() - start) / 1000.0);
        // Held by pointer because a pending read's handler keeps the Page's address, which must
        // not change when the vector grows.
        pages.push_back(std::move(page));
    }
    std::printf("join to first screen (connect, upgrade, join, first frame; 25 pages): median %.2f ms, slowest %.2f ms\n",
                percentile(joins, 0.5), percentile(joins, 1.0));

    // Keys on the host's page at the main menu (Down, Up, ...), each to its change on all 25.
    Page& host = *pages[0];
    // One value per key, from its slowest page; eachPage gets one per key and page. 200 keys give
    // 200 and 5000 values.
    std::vector<double> everyPage;
    std::vector<double> eachPage;
    std::int64_t lastKey = 0;
    for (int k = 0; k < keys; ++k) {
        std::vector<int> before;
        for (auto& page : pages) before.push_back(page->view.frames);
        std::vector<std::int64_t> arrived(pages.size(), 0);
        // Ten keys a second, as fast as fingers (and well within the table's input bound).
        while (nowMicroseconds() < lastKey + 100'000) {
            // Polling during the wait also answers the table's pings, since the pong is sent from
            // the read handler.
            for (auto& page : pages) page->poll();
        }
        const std::int64_t sent = nowMicroseconds();
        lastKey = sent;
        host.key(k % 2 == 0 ? "ArrowDown" : "ArrowUp", k % 2 == 0 ? "ArrowDown" : "ArrowUp");
        const std::int64_t deadline = sent + 2'000'000;
        std::size_t left = pages.size();
        while (left > 0 && nowMicroseconds() < deadline) {
            for (std::size_t i = 0; i < pages.size(); ++i) {
                // Zero means not yet arrived. A page is skipped once it has a time, so only its
                // first new frame counts. One thread polls the pages in turn, so the time is when
                // this loop saw the frame.
                if (arrived[i] != 0) continue;
                pages[i]->poll();
                if (pages[i]->view.frames > before[i]) {
                    arrived[i] = nowMicroseconds();
                    --left;
                }
            }
        }
        if (left > 0) {
            std::fprintf(stderr, "a key's change did not reach %zu pages in 2 s\n", left);
            return 1;
        }
        const std::int64_t last = *std::max_element(arrived.begin(), arrived.end());
        everyPage.push_back(static_cast<double>(last - sent) / 1000.0);
        for (std::int64_t at : arrived) eachPage.push_back(static_cast<double>(at - sent) / 1000.0);
    }
    std::printf("key on the host's page to the change on every page (%d keys, main menu): median %.2f ms, "
                "99th percentile %.2f ms; on each page: median %.2f ms, 99th percentile %.2f ms\n",
                keys, percentile(everyPage, 0.5), percentile(everyPage, 0.99),
                percentile(eachPage, 0.5), percentile(eachPage, 0.99));

    // Races: one player (the host), the race watched by all 25 pages.
    const auto waitShown = [&](int row, int column, const std::string& text) {
        return host.readUntil(
            [&](const table::PageView& v) {
                return rowText(v, row, column, static_cast<int>(text.size())) == text;
            },
            10000);
    };
    // Each step waits for its screen before the next key is sent.
    host.key("KeyN", "n");
    if (!waitShown(11, 17, "Player one's name?")) return 1;
    host.type("ann\r");
    if (!waitShown(13, 39, "ANN")) return 1;
    double raceSeconds = 0;
    double cpu = 0;
    std::vector<double> gaps;
    std::vector<std::uint64_t> bytes(pages.size(), 0);
    for (int race = 0; race < races; ++race) {
        host.key("KeyN", "n");
        if (!waitShown(24, 35, "ANN'S TURN")) return 1;
        host.key("Digit1", "1");
        if (!waitShown(24, 15, "You have $")) return 1;
        // Each page has its own io_context and waitShown runs only the host's, so the others catch
        // up here, before their byte counts are taken.
        for (auto& page : pages) page->poll();
        std::vector<std::uint64_t> bytesBefore;
        // Starts at zero for each race: the first frame only sets the mark, and the pause between
        // races is never a gap.
        std::vector<std::int64_t> lastAt(pages.size(), 0);
        for (auto& page : pages) bytesBefore.push_back(page->bytesReceived);
        const double cpuBefore = cpuSeconds(table.pid);
        host.type("50\r");
        const std::int64_t start = nowMicroseconds();
        std::vector<int> frames;
        for (auto& page : pages) frames.push_back(page->view.frames);
        std::vector<bool> over(pages.size(), false);
        std::size_t left = pages.size();
        while (left > 0 && nowMicroseconds() < start + 120'000'000) {
            for (std::size_t i = 0; i < pages.size(); ++i) {
                if (over[i]) continue;
                pages[i]->poll();
                // One poll can apply several frames; they count as one change here.
                if (pages[i]->view.frames != frames[i]) {
                    const std::int64_t now = nowMicroseconds();
                    if (lastAt[i] != 0)
                        gaps.push_back(static_cast<double>(now - lastAt[i]) / 1000.0);
                    lastAt[i] = now;
                    frames[i] = pages[i]->view.frames;
                }
                if (raceOver(pages[i]->view)) {
                    over[i] = true;
                    --left;
                }
            }
        }
        const double seconds = static_cast<double>(nowMicroseconds() - start) / 1e6;
        cpu += cpuSeconds(table.pid) - cpuBefore;
        raceSeconds += seconds;
        // Summed before Enter is sent, so what follows the race stays out of the count.
        for (std::size_t i = 0; i < pages.size(); ++i)
            bytes[i] += pages[i]->bytesReceived - bytesBefore[i];
        host.key("Enter", "Enter");
        if (!host.readUntil(
                [](const table::PageView& v) {
                    return rowText(v, 1, 1, 80).find("Wins!") != std::string::npos;
                },
                10000))
            return 1;
    }
    std::vector<double> perSecond;
    // Total bytes over total race time: 60000 B in two races of 15 s is 2000 B per second.
    for (std::uint64_t b : bytes) perSecond.push_back(static_cast<double>(b) / raceSeconds);
    std::printf("races: %d, %.1f s in all; bytes sent per page per race second: median %.0f B, most %.0f B\n",
                races, raceSeconds, percentile(perSecond, 0.5), percentile(perSecond, 1.0));
    std::printf("gaps between a page's frames in the race: median %.2f ms, 99th percentile %.2f ms, longest %.2f ms\n",
                percentile(gaps, 0.5), percentile(gaps, 0.99), percentile(gaps, 1.0));
    // 0.3 s of CPU over 30 s of racing prints 0.0100, one percent of a core.
    std::printf("the table's CPU per race second with 5 seats and 20 watchers: %.4f s\n", cpu / raceSeconds);
    return 0;
}
