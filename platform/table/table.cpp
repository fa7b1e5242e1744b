// The network table's back end: the game with no display of its own, served to the players'
// browsers. One thread: the game's waits run the network (Boost.Asio) until an event for the
// game comes or the wait is up, one handler at a time, and a look for input without a wait
// runs it for a short slice only, so no traffic keeps the game from its turn; nothing is
// shared between threads. present() keeps the
// newest cells; each page is sent the change from what it last received whenever its previous
// message has gone, so a slow page gets the newest screen when it can take it, never a queue.
// Keys and clicks are passed on only from the seat whose turn it is (platform::setTurn).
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
#include <string>
#include <vector>

#include "platform/table/table_state.h"

namespace table {

TableState tableState;

namespace {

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
        for (const ConnectionPtr& c : tableState.connections) {
            if (c->seat != 0) {
                c->pingStamp = tableState.nextStamp++;
                c->pingDue = c->pingStamp;
            }
        }
        // Connections that have not joined in time go (a request's head and a response have
        // their own limits).
        const std::int64_t joinBy = now - std::chrono::duration_cast<std::chrono::microseconds>(kJoinTimeout).count();
        std::vector<ConnectionPtr> late;
        for (const ConnectionPtr& c : tableState.connections) {
            if (c->seat == 0 && !c->serving && c->openedAt < joinBy) late.push_back(c);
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
    const int playing = playingSeat(tableState.turn, seatStates());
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
           "                      localhost (a proxy's name); may be given more than once\n";
}

bool takeOption(std::string_view name, std::string_view value) {
    if (name == "--listen") {
        tableState.listen = std::string(value);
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
    const std::string dir = tableState.pageDir.empty() ? std::string(MG_TABLE_PAGE_DIR) : tableState.pageDir;
    loadPageFiles(dir);
    tableState.code = newCode();
    startListening();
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
    onTick();
    showHost(true);
}

void stop() {
    if (!tableState.active) return;
    // Every page is told the table has ended; the writes get a moment to go.
    for (const ConnectionPtr& c : tableState.connections) {
        if (c->seat != 0) c->endDue = true;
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
    const bool changed = std::memcmp(cells, tableState.cells.data(), kCellBytes) != 0 || cursor.row != tableState.cursor.row ||
                         cursor.column != tableState.cursor.column || cursor.shape != tableState.cursor.shape ||
                         pointerShown != tableState.pointerShown;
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMilliseconds));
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

void setTurn(int player) {
    if (player == tableState.turn) return;
    tableState.turn = player;
    for (const ConnectionPtr& c : tableState.connections) {
        if (c->seat != 0) c->turnDue = true;
    }
    pumpAll();
}

}  // namespace platform

// What the table's own tests look at, beside the seam.
namespace table {

int queuedEvents() { return static_cast<int>(tableState.input.size()); }

}  // namespace table
