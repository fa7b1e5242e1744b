// The hall's measures, on 127.0.0.1 (a program run by hand, not a test):
//   1. TABLES tables opened by POST /tables: the open latency (median, 99th percentile), over
//      all and over the last hundred, and the memory per table (the hall's and its tables'
//      resident memory over the tables);
//   2. join to first screen at that many tables, for a sample of them;
//   3. the CPU per racing table with five pages (one player and four watchers);
//   4. racing tables at once, RACING, 2 x RACING, ... (every table with five pages), until a
//      frame comes late (a gap over 250 ms): the largest number with every frame on time.
// Pages are this process's (the table's protocol over real WebSockets), so at the largest
// numbers the pages' own work shares the machine with the tables.
//   hall_bench [TABLES] [RACING] [PAGE_DIR]
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/hall/hall_client.h"

namespace {

using namespace halltest;

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at =
        std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) return 0;
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Resident memory in kB.
long residentKilobytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return 0;
}

std::string rowText(const table::PageView& v, int row, int column, int length) {
    std::string out;
    for (int i = 0; i < length; ++i)
        out += static_cast<char>(v.cells[platform::cellOffset(row, column + i)]);
    return out;
}

bool shows(const table::PageView& v, int row, int column, const std::string& text) {
    return rowText(v, row, column, static_cast<int>(text.size())) == text;
}

bool raceOver(const table::PageView& v) {
    if (rowText(v, 2, 1, 80).find("AND THEY'RE OFF!") == std::string::npos) return false;
    for (int row = 5; row <= 21; row += 2) {
        if (rowText(v, row, 2, 68) == std::string(68, '.')) return true;
    }
    return false;
}

// A table with its five pages: the host (seat 1, the one player) and four watchers.
struct RacingTable {
    OpenedTable opened;
    std::vector<std::unique_ptr<Page>> pages;
    bool named = false;
};

void pollAll(std::vector<RacingTable*>& tables) {
    for (RacingTable* t : tables) {
        for (auto& page : t->pages) page->poll();
    }
}

// Runs every table's pages until each host's view passes the check (false on time out).
bool untilAll(std::vector<RacingTable*>& tables,
              const std::function<bool(const table::PageView&)>& check, int milliseconds) {
    const std::int64_t deadline = nowMicroseconds() + static_cast<std::int64_t>(milliseconds) * 1000;
    for (;;) {
        pollAll(tables);
        if (std::all_of(tables.begin(), tables.end(),
                        [&](RacingTable* t) { return check(t->pages[0]->view); }))
            return true;
        if (nowMicroseconds() > deadline) return false;
        usleep(1000);
    }
}

// Brings every table to its host's wager prompt.
bool toWager(std::vector<RacingTable*>& tables) {
    for (RacingTable* t : tables) {
        if (!t->named) {
            t->pages[0]->key("KeyN", "n");
        }
    }
    std::vector<RacingTable*> naming;
    for (RacingTable* t : tables) {
        if (!t->named) naming.push_back(t);
    }
    if (!untilAll(
            naming, [](const table::PageView& v) { return shows(v, 11, 17, "Player one's name?"); }, 30000))
        return false;
    for (RacingTable* t : naming) {
        t->pages[0]->type("ann\r");
        t->named = true;
    }
    if (!untilAll(
            naming, [](const table::PageView& v) { return shows(v, 13, 39, "ANN"); }, 30000))
        return false;
    for (RacingTable* t : tables) t->pages[0]->key("KeyN", "n");
    if (!untilAll(
            tables, [](const table::PageView& v) { return shows(v, 24, 35, "ANN'S TURN"); }, 30000))
        return false;
    for (RacingTable* t : tables) t->pages[0]->key("Digit1", "1");
    return untilAll(
        tables, [](const table::PageView& v) { return shows(v, 24, 15, "You have $"); }, 30000);
}

struct RaceFigures {
    double seconds = 0;
    double cpu = 0;  // the racing tables' CPU seconds, in all
    std::vector<double> gaps;
    bool finished = false;
};

// Follows the pages of some of the racing tables to the finish (one thread's share).
void follow(std::vector<RacingTable*> tables, std::int64_t start, RaceFigures& figures) {
    std::vector<std::vector<int>> frames;
    std::vector<std::vector<std::int64_t>> lastAt;
    std::vector<std::vector<bool>> started;
    std::vector<std::vector<bool>> over;
    std::size_t left = 0;
    for (RacingTable* t : tables) {
        frames.emplace_back();
        lastAt.emplace_back(t->pages.size(), 0);
        started.emplace_back(t->pages.size(), false);
        over.emplace_back(t->pages.size(), false);
        for (auto& page : t->pages) frames.back().push_back(page->view.frames);
        left += t->pages.size();
    }
    while (left > 0 && nowMicroseconds() < start + 180'000'000) {
        bool any = false;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            for (std::size_t p = 0; p < tables[i]->pages.size(); ++p) {
                if (over[i][p]) continue;
                Page& page = *tables[i]->pages[p];
                page.poll();
                if (page.view.frames != frames[i][p]) {
                    any = true;
                    const std::int64_t now = nowMicroseconds();
                    // Gaps from the race's first screen on (the wager line's end is not the race).
                    const bool racing = rowText(page.view, 2, 1, 80).find("AND THEY'RE OFF!") !=
                                        std::string::npos;
                    if (racing && started[i][p])
                        figures.gaps.push_back(static_cast<double>(now - lastAt[i][p]) / 1000.0);
                    if (racing) started[i][p] = true;
                    lastAt[i][p] = now;
                    frames[i][p] = page.view.frames;
                }
                if (raceOver(page.view)) {
                    over[i][p] = true;
                    --left;
                }
            }
        }
        if (!any) usleep(200);  // nothing came in this sweep: leave the machine to the tables
    }
    figures.finished = left == 0;
}

// Starts every table's race at once and follows all their pages to the finish, the pages
// shared among a few threads so that reading them does not make their frames late.
RaceFigures race(std::vector<RacingTable*>& tables) {
    RaceFigures figures;
    double cpuBefore = 0;
    for (RacingTable* t : tables) cpuBefore += cpuSeconds(t->opened.pid);
    pollAll(tables);
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 3, 1, 6);
    std::vector<std::vector<RacingTable*>> shares(std::min(threads, tables.size()));
    for (std::size_t i = 0; i < tables.size(); ++i) shares[i % shares.size()].push_back(tables[i]);
    for (RacingTable* t : tables) t->pages[0]->type("50\r");
    const std::int64_t start = nowMicroseconds();
    std::vector<RaceFigures> parts(shares.size());
    std::vector<std::thread> running;
    for (std::size_t i = 0; i < shares.size(); ++i)
        running.emplace_back(follow, shares[i], start, std::ref(parts[i]));
    for (std::thread& thread : running) thread.join();
    figures.finished = true;
    for (const RaceFigures& part : parts) {
        figures.gaps.insert(figures.gaps.end(), part.gaps.begin(), part.gaps.end());
        figures.finished = figures.finished && part.finished;
    }
    figures.seconds = static_cast<double>(nowMicroseconds() - start) / 1e6;
    for (RacingTable* t : tables) figures.cpu += cpuSeconds(t->opened.pid);
    figures.cpu -= cpuBefore;
    for (RacingTable* t : tables) t->pages[0]->key("Enter", "Enter");
    untilAll(
        tables,
        [](const table::PageView& v) {
            return rowText(v, 1, 1, 80).find("Wins!") != std::string::npos;
        },
        30000);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;
    const int racingStart = argc > 2 ? std::atoi(argv[2]) : 10;
    const std::string pageDir = argc > 3 ? argv[3] : "";
    // Every page is a connection of this process, every table a process with its own.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    std::vector<std::string> options = {"--behind-proxy", "--max-tables", std::to_string(count + 10),
                                        "--tables-per-address", std::to_string(count + 10)};
    HallProcess hall(options);
    if (!pageDir.empty()) {
        // The real page's files, for the memory a table takes with them.
        for (const char* name : kPageFileNames) {
            std::filesystem::copy_file(std::filesystem::path(pageDir) / name, hall.folder / "page" / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    std::vector<RacingTable> tables(static_cast<std::size_t>(count));
    std::vector<double> opens;
    for (int i = 0; i < count; ++i) {
        // Each from an address of its own (the proxy's header), as many openers would be.
        const std::string from = "X-Real-IP: 127.1." + std::to_string(i / 250) + "." +
                                 std::to_string(i % 250 + 1) + "\r\n";
        const std::int64_t start = nowMicroseconds();
        const Answer answer = post(hall.port, "/tables", from);
        opens.push_back(static_cast<double>(nowMicroseconds() - start) / 1000.0);
        if (answer.status != 200) {
            std::fprintf(stderr, "table %d not opened: %d %s\n", i + 1, answer.status, answer.body.c_str());
            return 1;
        }
        OpenedTable& opened = tables[static_cast<std::size_t>(i)].opened;
        opened.code = field(answer.body, "code");
        opened.host = field(answer.body, "host");
        const std::size_t at = opened.host.find("#key=");
        for (std::size_t b = 0; b < 16; ++b) {
            opened.key[b] =
                static_cast<std::uint8_t>(std::stoi(opened.host.substr(at + 5 + 2 * b, 2), nullptr, 16));
        }
    }
    // Each table's process, from the hall's log, in the order opened.
    hall.waitForLog(
        [&] {
            std::size_t n = 0;
            for (std::size_t at = hall.log.find("a table opened"); at != std::string::npos;
                 at = hall.log.find("a table opened", at + 1))
                ++n;
            return n >= static_cast<std::size_t>(count);
        },
        20000);
    {
        const std::regex started("a table opened \\(process ([0-9]+)\\)");
        std::size_t i = 0;
        for (auto it = std::sregex_iterator(hall.log.begin(), hall.log.end(), started);
             it != std::sregex_iterator() && i < tables.size(); ++it) {
            tables[i++].opened.pid = std::stoi((*it)[1].str());
        }
    }
    std::vector<double> lastHundred(opens.end() - std::min<std::ptrdiff_t>(100, count), opens.end());
    std::printf("open a table (POST /tables to its answer), %d tables: median %.2f ms, 99th percentile %.2f ms; "
                "the last hundred: median %.2f ms, 99th percentile %.2f ms\n",
                count, percentile(opens, 0.5), percentile(opens, 0.99),
                percentile(lastHundred, 0.5), percentile(lastHundred, 0.99));
    usleep(500'000);  // the tables settle at their first screen
    const long hallMemory = residentKilobytes(hall.pid);
    long tablesMemory = 0;
    for (const RacingTable& t : tables) tablesMemory += residentKilobytes(t.opened.pid);
    std::printf("memory at %d idle tables: the hall %.1f MB, the tables %.1f MB in all, %.2f MB per table (hall included)\n",
                count, static_cast<double>(hallMemory) / 1024, static_cast<double>(tablesMemory) / 1024,
                static_cast<double>(hallMemory + tablesMemory) / 1024 / count);

    // Join to first screen at that many tables: the host's page of a sample of them.
    std::vector<double> joins;
    const int sample = std::min(count, 100);
    for (int i = 0; i < sample; ++i) {
        RacingTable& t = tables[static_cast<std::size_t>(i * count / sample)];
        const std::int64_t start = nowMicroseconds();
        auto page = std::make_unique<Page>();
        if (!page->connect(hall.port, "", "/t/" + t.opened.code + "/table")) {
            std::fprintf(stderr, "no connection to table %d\n", i);
            return 1;
        }
        page->join(1, t.opened.code, t.opened.key);
        if (!page->readUntil([](const table::PageView& v) { return v.frames > 0; }, 10000)) {
            std::fprintf(stderr, "table %d gave no first screen\n", i);
            return 1;
        }
        joins.push_back(static_cast<double>(nowMicroseconds() - start) / 1000.0);
        t.pages.push_back(std::move(page));
    }
    std::printf("join to first screen (connect through the hall, upgrade, join, first frame) at %d tables, %d joins: "
                "median %.2f ms, 99th percentile %.2f ms\n",
                count, sample, percentile(joins, 0.5), percentile(joins, 0.99));

    // Racing tables, each with its host and four watchers.
    // Pages left unread meanwhile stopped answering their table's pings and were let go:
    // they come back (the host by its key).
    const auto seated = [&](RacingTable& t) {
        for (auto& page : t.pages) page->poll();
        std::erase_if(t.pages, [](const std::unique_ptr<Page>& page) { return !page->open; });
        if (t.pages.empty() || t.pages[0]->view.seat != 1)
            t.pages.insert(t.pages.begin(), seatedAt(hall.port, t.opened, 1, true));
        while (t.pages.size() < 5)
            t.pages.push_back(seatedAt(hall.port, t.opened, table::kWatch, false));
    };
    std::vector<RacingTable*> racing;
    for (int i = 0; i < 4; ++i) {
        seated(tables[static_cast<std::size_t>(i)]);
        racing.push_back(&tables[static_cast<std::size_t>(i)]);
    }
    if (!toWager(racing)) {
        std::fprintf(stderr, "the tables did not come to the wager\n");
        return 1;
    }
    const RaceFigures few = race(racing);
    const double oneTableLongest = percentile(few.gaps, 1.0);
    std::printf("CPU per racing table with 5 pages (4 tables racing, %.1f s): %.4f CPU-s per race second; "
                "frame gaps: median %.1f ms, 99th percentile %.1f ms, longest %.1f ms\n",
                few.seconds, few.cpu / few.seconds / static_cast<double>(racing.size()),
                percentile(few.gaps, 0.5), percentile(few.gaps, 0.99), oneTableLongest);
    // On time: every page at the finish, and no gap between a page's race frames longer than
    // a quarter of a second, the lag at which the race itself gives up its schedule (a table
    // that cannot keep up shows it there first; the few tables' longest gap is far below it).
    const double allowed = 250;
    int largest = static_cast<int>(racing.size());
    for (int n = racingStart; n <= count; n *= 2) {
        racing.clear();
        for (int i = 0; i < n; ++i) {
            seated(tables[static_cast<std::size_t>(i)]);
            racing.push_back(&tables[static_cast<std::size_t>(i)]);
        }
        if (!toWager(racing)) {
            std::printf("%d tables did not all come to the wager\n", n);
            break;
        }
        const RaceFigures figures = race(racing);
        const double longest = percentile(figures.gaps, 1.0);
        const bool onTime = figures.finished && longest <= allowed;
        std::printf("%d tables racing at once, %d pages: %.1f s, CPU %.4f s per table per race second; frame gaps median "
                    "%.1f ms, 99th percentile %.1f ms, longest %.1f ms: %s\n",
                    n, n * 5, figures.seconds, figures.cpu / figures.seconds / n,
                    percentile(figures.gaps, 0.5), percentile(figures.gaps, 0.99), longest,
                    onTime ? "on time" : "late");
        if (!onTime) break;
        largest = n;
        if (n < count && n * 2 > count) n = count / 2;  // the last step is every table
    }
    std::printf("the largest number of tables racing at once with every frame on time (of those tried): %d\n",
                largest);
    return 0;
}
