// The network table's back end: the game with no display of its own, served to the players'
// browsers. One thread: the game's waits run the network (Boost.Asio) until an event for the
// game comes or the wait is up, one handler at a time, and a look for input without a wait
// runs it for a short slice only, so no traffic keeps the game from its turn; nothing is
// shared between threads. present() keeps the
// newest cells; each page is sent the change from what it last received whenever its previous
// message has gone, so a slow page gets the newest screen when it can take it, never a queue.
// Keys and clicks are passed on only from the seat whose turn it is (platform::setTurn), and on
// the host's screens from the seat with the host's keys: seat 1, or while its page is gone the
// lowest seat taken.
// The table's files are listed in table_state.h; this one is the seam's functions and the
// table's tick.
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/table/host_display.h"
#include "platform/table/table_state.h"

namespace table {

TableState tableState;

namespace {

// The game's names are code-page-437 bytes; the pages are sent UTF-8.
std::string utf8Of(const std::string& cp437) {
    std::string out;
    for (unsigned char byte : cp437) platform::appendUtf8(out, platform::kCp437Glyphs[byte]);
    return out;
}

// The page's folder when --page names none: a table run from its build tree serves the browser
// build beside it (build-web, as `make web` makes it), as the build tree's game plays with its
// images; else the installed page.
std::string defaultPageFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    const std::filesystem::path buildTree(MG_BUILD_TREE);
    if (!error && !buildTree.empty() && std::filesystem::equivalent(program, buildTree, error) && !error) {
        const std::filesystem::path beside = std::filesystem::path(MG_SOURCE_TREE) / "build-web";
        if (std::filesystem::exists(beside / "table.html", error)) return beside.string();
    }
    return MG_TABLE_PAGE_DIR;
}

// Closed connections before their memory is given back (at the next tick).
constexpr int kFreedBeforeTrim = 32;

// The memory of closed connections, given back to the system (glibc keeps freed memory for
// the process otherwise, so a flood's peak would stay the table's size for good).
void giveMemoryBack() {
    if (tableState.freedSinceTrim < kFreedBeforeTrim) return;
    tableState.freedSinceTrim = 0;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Runs the network for one slice: what is ready, for at most kNetworkSlice or
// kMostHandlersPerSlice handlers, so that the game goes on however much traffic waits.
void runNetworkSlice() {
    const auto until = std::chrono::steady_clock::now() + kNetworkSlice;
    for (int ran = 0; ran < kMostHandlersPerSlice && std::chrono::steady_clock::now() < until; ++ran) {
        if (tableState.io.poll_one() == 0) break;
    }
}

// Once a second: pings for the round-trip times, seats kept too long, the host's display.
void onTick() {
    tableState.tick->expires_after(kTickInterval);
    tableState.tick->async_wait([](beast::error_code error) {
        if (error || !tableState.active) return;
        const std::int64_t now = platform::monotonicMicroseconds();
        bool changed = false;
        for (Seat& seat : tableState.seats) {
            if (seat.state == SeatState::Away && now - seat.since > kSeatKeptMicroseconds) {
                seat = Seat{};
                changed = true;
            }
        }
        if (changed) seatsChanged();
        if (checkTurnPassed()) turnChanged();
        for (const ConnectionPtr& c : tableState.connections) {
            if (c->seat != 0 || c->listing) {
                c->pingStamp = tableState.nextStamp++;
                c->pingDue = c->pingStamp;
            }
        }
        // Connections that have not joined in time go (a request's head and a response have
        // their own limits).
        const std::int64_t joinBy =
            now - std::chrono::duration_cast<std::chrono::microseconds>(kJoinTimeout).count();
        std::vector<ConnectionPtr> late;
        for (const ConnectionPtr& c : tableState.connections) {
            if (c->seat == 0 && !c->listing && !c->serving && c->openedAt < joinBy)
                late.push_back(c);
        }
        for (const ConnectionPtr& c : late) closeConnection(c);
        pumpAll();
        showHost();
        flushHostOutput();
        giveMemoryBack();
        onTick();
    });
}

platform::InputEvent releaseAt(int row, int column) {
    platform::InputEvent event;
    event.kind = platform::EventKind::Pointer;
    event.row = row;
    event.column = column;
    return event;
}

// The next event for the game: only the playing seat's, and a release of the buttons the game
// holds when the playing seat changes (the seat that held them can no longer let them go).
std::optional<platform::InputEvent> nextForGame() {
    if (tableState.quitAsked && !tableState.quitGiven) {
        tableState.quitGiven = true;
        platform::InputEvent quit;
        quit.kind = platform::EventKind::Quit;
        return quit;
    }
    const int playing = currentPlayingSeat();
    if (playing != tableState.lastPlayingSeat) {
        tableState.lastPlayingSeat = playing;
        if (tableState.gameLeft || tableState.gameRight) {
            tableState.gameLeft = tableState.gameRight = false;
            return releaseAt(tableState.gameRow, tableState.gameColumn);
        }
    }
    while (!tableState.input.empty()) {
        QueuedEvent queued = std::move(tableState.input.front());
        tableState.input.pop_front();
        if (queued.seat != playing) continue;  // not this seat's turn: the key is not passed on
        if (queued.event.kind == platform::EventKind::Pointer) {
            tableState.gameLeft = queued.event.left;
            tableState.gameRight = queued.event.right;
            tableState.gameRow = queued.event.row;
            tableState.gameColumn = queued.event.column;
        }
        return queued.event;
    }
    return std::nullopt;
}

}  // namespace

}  // namespace table

using namespace table;

namespace platform {

const char* optionUsage() {
    return "  --listen ADDR:PORT  serve the table there (default 0.0.0.0:8437: every address of\n"
           "                      this machine, so phones on the same network can join)\n"
           "  --page DIR          the browser build's page files (table.html, page.js and\n"
           "                      its page_*.js, table.js, table_raster.js and .wasm)\n"
           "  --host-name NAME    a name pages may reach the table by besides its addresses and\n"
           "                      localhost (a proxy's name); may be given more than once\n"
           "  --hall-socket FD    (mudglider-hall starts its tables so) take the pages'\n"
           "                      connections from the hall's socket FD, not a port\n"
           "  --idle-minutes N    with --hall-socket: end when no page has joined for N minutes\n"
           "  --away-turn SECONDS\n"
           "                      a player whose page is gone this long in their turn has it\n"
           "                      played from the host's keys (default 60)\n";
}

bool takeOption(std::string_view name, std::string_view value) {
    if (takeHallOption(name, value)) return true;
    if (name == "--listen") {
        tableState.listen = std::string(value);
        return true;
    }
    if (name == "--away-turn") {
        const std::string text(value);
        char* end = nullptr;
        const long seconds = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || seconds < 1 || seconds > 3600) {
            // Said as the table starts (the game's start-up reports it and ends).
            tableState.optionProblem = "--away-turn takes a number of seconds from 1 to 3600, not " + text;
        } else {
            tableState.awayTurnMicroseconds = seconds * 1'000'000LL;
        }
        return true;
    }
    if (name == "--host-name") {
        tableState.hostNames.emplace_back(value);
        return true;
    }
    if (name == "--page") {
        // Made absolute now: the game goes into its game folder before it starts the table.
        tableState.pageDir = std::filesystem::absolute(std::filesystem::path(std::string(value))).string();
        return true;
    }
    return false;
}

void start() {
    if (tableState.active) return;
    if (!tableState.optionProblem.empty()) throw std::runtime_error(tableState.optionProblem);
    const std::string dir = tableState.pageDir.empty() ? defaultPageFolder() : tableState.pageDir;
    loadPageFiles(dir);
    if (inHall()) {
        startInHall();
    } else {
        tableState.code = newCode();
        startListening();
    }
    tableState.hostToken = newToken();
    tableState.qrModules = qrModules(firstJoinLink(), tableState.qrWidth);
    tableState.signals.emplace(tableState.io, SIGINT, SIGTERM, SIGHUP);
    tableState.signals->async_wait([](beast::error_code waitError, int) {
        if (!waitError) tableState.quitAsked = true;
    });
    // A write to a page that has gone is an error of that write, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    tableState.work.emplace(tableState.io.get_executor());
    tableState.tick.emplace(tableState.io);
    tableState.terminal = isatty(STDOUT_FILENO) != 0;
    openHostOutput();
    tableState.active = true;
    startHostKeys();
    onTick();
    showHost(true);
}

void stop() {
    if (!tableState.active) return;
    // Every page is told the table has ended; the writes get a moment to go.
    stopHostKeys();
    for (const ConnectionPtr& c : tableState.connections) {
        if (c->seat != 0 || c->listing) c->endDue = true;
    }
    pumpAll();
    beast::error_code ignored;
    if (tableState.acceptor) tableState.acceptor->close(ignored);
    const auto deadline = std::chrono::steady_clock::now() + kFarewellTime;
    while (!tableState.connections.empty() && std::chrono::steady_clock::now() < deadline) {
        tableState.io.run_one_until(deadline);
    }
    tableState.active = false;
    const std::vector<ConnectionPtr> left = tableState.connections;
    for (const ConnectionPtr& c : left) closeConnection(c);
    if (tableState.signals) tableState.signals->cancel(ignored);
    if (tableState.tick) tableState.tick->cancel();
    tableState.work.reset();
    tableState.io.poll();
    if (tableState.terminal) writeHostOutput("\nThe table has closed.\n", false);
    closeHostOutput();
}

void present(const std::uint8_t* cells, CursorMark cursor, bool pointerShown) {
    const bool changed = std::memcmp(cells, tableState.cells.data(), kCellBytes) != 0 ||
                         cursor.row != tableState.cursor.row || cursor.column != tableState.cursor.column ||
                         cursor.shape != tableState.cursor.shape || pointerShown != tableState.pointerShown;
    if (!changed && tableState.frame != 0) return;
    std::memcpy(tableState.cells.data(), cells, kCellBytes);
    tableState.cursor = cursor;
    tableState.pointerShown = pointerShown;
    ++tableState.frame;
    pumpAll();
}

InputEvent nextEvent(int waitMilliseconds) {
    if (auto event = nextForGame()) return *event;
    runNetworkSlice();
    if (auto event = nextForGame()) return *event;
    if (waitMilliseconds == 0) return {};
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMilliseconds));
    for (;;) {
        if (waitMilliseconds < 0) {
            tableState.io.run_one();
        } else {
            tableState.io.run_one_until(deadline);
        }
        if (auto event = nextForGame()) return *event;
        if (waitMilliseconds >= 0 && std::chrono::steady_clock::now() >= deadline) return {};
    }
}

double timeOfDay() { return platform::localTimeOfDay(); }

std::int64_t steadyMicroseconds() { return monotonicMicroseconds(); }
bool pointerPresent() { return true; }

void beep() {
    for (const ConnectionPtr& c : tableState.connections) {
        if (c->seat != 0 && c->beepsDue < 3) ++c->beepsDue;
    }
    pumpAll();
}

// Every page hears what the game announces, seated or watching; at most the newest
// kAnnouncementsQueued wait for a page that has not taken them yet.
void announce(const Announcement& announcement) {
    constexpr std::size_t kAnnouncementsQueued = 16;
    for (const ConnectionPtr& c : tableState.connections) {
        if (c->seat == 0) continue;
        if (c->announcementsDue.size() == kAnnouncementsQueued) c->announcementsDue.pop_front();
        c->announcementsDue.emplace_back(announcement.kind, std::string(announcement.text));
    }
    pumpAll();
}

void readingLine(LineKind kind) {
    const int value = static_cast<int>(kind);
    if (value == tableState.lineKind) return;
    tableState.lineKind = value;
    for (const ConnectionPtr& c : tableState.connections) {
        if (c->seat != 0) c->lineKindDue = true;
    }
    pumpAll();
}

void setTurn(const Turn& turn) {
    std::array<std::string, kSeats> names;
    for (int i = 0; i < kSeats; ++i) names[i] = utf8Of(turn.names[i]);
    const bool namesChanged = names != tableState.names || turn.players != tableState.turnInfo.players;
    const bool stakeChanged = turn.horse != tableState.turnInfo.horse ||
                              turn.odds != tableState.turnInfo.odds ||
                              turn.horseName != tableState.turnInfo.horseName;
    const bool turnMoved = turn.player != tableState.turn;
    tableState.turnInfo = turn;
    tableState.names = names;
    if (turnMoved) {
        tableState.turn = turn.player;
        tableState.turnSince = monotonicMicroseconds();
        tableState.turnPassed = false;
    }
    for (const ConnectionPtr& c : tableState.connections) {
        if (c->seat == 0 && !c->listing) continue;
        if (namesChanged) c->namesDue = true;
        if (c->seat == 0) continue;
        if (turnMoved) c->turnDue = true;
        if (stakeChanged) c->stakeDue = true;
    }
    if (!namesChanged && !stakeChanged && !turnMoved) return;
    pumpAll();
    if (namesChanged) showHost();
}

}  // namespace platform

// What the table's own tests look at, beside the seam.
namespace table {

int queuedEvents() { return static_cast<int>(tableState.input.size()); }

}  // namespace table
