// The table's state and what its files share (private to platform/table/): one record for the
// whole table, the pages' connections and the seats, and the functions each file offers the
// others. One thread runs all of it, so nothing here is locked.
//   table_http.cpp   the listener, the HTTP side and the upgrade to WebSocket
//   table_pages.cpp  the pages' connections: what is sent to them and what they send
//   table_seats.cpp  the seats: joining, leaving, the host's actions, and the host's display
//   table_host_keys.cpp  the host's keys at the host's terminal
//   table.cpp        the seam's functions (platform.h) and the table's tick
//   table_hall.cpp   the table as one of a hall's (mudglider-hall), handed its connections
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>  // Boost 1.74's Asio uses std::exchange without it
#include <vector>
// Boost after the standard headers it relies on.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/browser/web_input.h"
#include "platform/platform.h"
#include "platform/system_clock.h"
#include "platform/table/protocol.h"
#include "platform/table/seats.h"
#include "platform/table/table_limits.h"

namespace table {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct PageFile {
    const char* path;      // as requested
    const char* fileName;  // in the page folder
    const char* type;
};

// The fixed list of files the table serves: the browser's page shell told to load the table's
// client (table.html, from the browser build), which draws the cells the table sends, and its
// worker (sw.js) the table's own, which keeps nothing: a table is played live. The manifest and
// the icons let a phone keep the table's page as an app; the licences are the page's.
inline constexpr std::array<PageFile, 20> kPageFiles = {{
    {"/", "table.html", "text/html; charset=utf-8"},
    {"/index.html", "table.html", "text/html; charset=utf-8"},
    {"/page.js", "page.js", "text/javascript; charset=utf-8"},
    {"/page_input.js", "page_input.js", "text/javascript; charset=utf-8"},
    {"/page_taps.js", "page_taps.js", "text/javascript; charset=utf-8"},
    {"/page_caller.js", "page_caller.js", "text/javascript; charset=utf-8"},
    {"/page_text.js", "page_text.js", "text/javascript; charset=utf-8"},
    {"/page_files.js", "page_files.js", "text/javascript; charset=utf-8"},
    {"/page_folder.js", "page_folder.js", "text/javascript; charset=utf-8"},
    {"/table.js", "table.js", "text/javascript; charset=utf-8"},
    {"/table_raster.js", "table_raster.js", "text/javascript; charset=utf-8"},
    {"/table_raster.wasm", "table_raster.wasm", "application/wasm"},
    {"/sw.js", "table_sw.js", "text/javascript; charset=utf-8"},
    {"/manifest.webmanifest", "manifest.webmanifest", "application/manifest+json"},
    {"/favicon.ico", "favicon.ico", "image/x-icon"},
    {"/icon-180.png", "icon-180.png", "image/png"},
    {"/icon-192.png", "icon-192.png", "image/png"},
    {"/icon-512.png", "icon-512.png", "image/png"},
    {"/icon-maskable-512.png", "icon-maskable-512.png", "image/png"},
    {"/licences.txt", "licences.txt", "text/plain; charset=utf-8"},
}};

struct Connection {
    explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}
    beast::tcp_stream stream;  // until the upgrade to WebSocket
    std::optional<websocket::stream<beast::tcp_stream>> ws;
    beast::flat_buffer buffer{kMaxRequestHeader + 2 * kMaxPageMessage};
    std::optional<http::request_parser<http::empty_body>> parser;
    std::string address;
    std::int64_t openedAt = platform::monotonicMicroseconds();
    bool closed = false;
    bool closing = false;      // its closing is on its way (closeSoon)
    bool serving = false;      // a response on its way (its own time limit, kHttpTimeout)
    int framesBeforeJoin = 0;  // every frame a page sends before it joins, pings included
    // The page's seat: 0 until it joins, 1 to 5, or kWatch. A page at the seat list (it asked
    // which seats are free) stays with seat 0, listing, and is sent the list as it changes.
    int seat = 0;
    bool listing = false;
    bool host = false;  // it showed the host's credential: the host's panel and actions
    std::int64_t joinedAt = 0;
    std::array<std::uint8_t, platform::kCellBytes> sent{};  // the cells it last received
    bool sentAny = false;
    std::uint64_t sentFrame = 0;
    bool welcomeDue = false;
    bool seatsDue = false;
    bool turnDue = false;
    bool namesDue = false;
    bool stakeDue = false;
    bool hostTokenDue = false;
    bool panelDue = false;
    bool lineKindDue = false;
    int beepsDue = 0;
    // Announcements not yet sent; a page that falls behind gets the newest (announce).
    std::deque<std::pair<platform::AnnouncementKind, std::string>> announcementsDue;
    std::optional<std::uint32_t> pingDue;
    std::uint32_t pingStamp = 0;
    std::int64_t pingSentAt = 0;
    double roundTripMilliseconds = -1;
    std::optional<Refusal> refusalDue;
    std::optional<EndReason> endReason;  // with endDue
    int retryMilliseconds = 0;
    bool endDue = false;
    bool closeAfterWrite = false;
    bool writing = false;
    std::vector<std::uint8_t> out;
    std::uint64_t bytesSent = 0;
    RateBucket bucket;  // every frame it sends, control frames too
    long dropped = 0;   // messages over the rate bound
    web::PointerTracker pointer;
};
using ConnectionPtr = std::shared_ptr<Connection>;

struct Seat {
    SeatState state = SeatState::Free;
    Token token{};
    std::weak_ptr<Connection> page;
    std::int64_t since = 0;  // taken, or away since
};

struct QueuedEvent {
    int seat = 0;
    platform::InputEvent event;
};

// The host's display on the table's standard output, written without ever blocking: a
// terminal stopped by Ctrl+S or a pipe nobody reads keeps the rest of a screen begun and the
// newest screen after it, and every screen between is left out.
struct HostOutput {
    // How it is written: a file as it is, a socket by send() without waiting, a terminal or a
    // pipe opened anew without blocking, or (where it cannot be) after poll() says it has room.
    enum class Way { AsItIs, Send, Nonblocking, Polled };
    int fd = -1;
    Way way = Way::AsItIs;
    bool ownFd = false;    // fd is ours to close
    bool writable = true;  // false once the output has gone for good
    std::string writing;   // the rest of the screen begun
    std::string next;      // the newest screen, after it
};

struct TableState {
    asio::io_context io{1};
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::signal_set> signals;
    std::optional<asio::steady_timer> tick;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    bool active = false;
    std::string listen = kDefaultListen;
    std::string pageDir;
    std::string optionProblem;                 // a bad option's value, said as the table starts
    std::map<std::string, std::string> files;  // by file name, read at start
    std::string code;
    std::vector<std::string> hosts;         // "ADDRESS:PORT" others reach the table at
    std::vector<std::string> hostNames;     // the names a request's Host may give (--host-name)
    std::vector<std::string> ownAddresses;  // this machine's, as the Host check last read them
    std::int64_t ownAddressesReadAt = 0;
    Token hostToken{};  // the host's credential, given to the first page at seat 1
    bool hostTokenGiven = false;
    int qrWidth = 0;  // the first join address's QR code, for the host's panel
    std::vector<bool> qrModules;
    std::vector<ConnectionPtr> connections;
    // The places of others' taken by newcomers: for each address, and for the addresses past
    // kMostArrivalAddresses together.
    std::map<std::string, RateBucket> placesTaken;
    RateBucket framesBeforeJoin;  // frames past their first of every page not joined
    RateBucket placesTakenByOthers;
    int freedSinceTrim = 0;  // connections closed since the memory was last given back
    std::array<Seat, kSeats> seats;
    TryLimiter limiter;
    // The game's side.
    std::array<std::uint8_t, platform::kCellBytes> cells{};
    platform::CursorMark cursor;
    bool pointerShown = false;
    std::uint64_t frame = 0;  // counts the presents that changed something
    int turn = 0;
    platform::Turn turnInfo;                // all the game said of it: players, names, the stake
    std::array<std::string, kSeats> names;  // the players' names as UTF-8
    std::int64_t turnSince = 0;             // when the turn's player was given it
    bool turnPassed = false;                // an away player's turn is played from the host's keys
    std::int64_t awayTurnMicroseconds = kDefaultAwayTurnSeconds * 1'000'000LL;
    int lineKind = 0;  // platform::LineKind: what the game reads
    int lastPlayingSeat = 1;
    bool gameLeft = false;  // the buttons the game was last told of, and where
    bool gameRight = false;
    int gameRow = 1;
    int gameColumn = 1;
    std::deque<QueuedEvent> input;
    bool quitAsked = false;
    bool quitGiven = false;
    // The host's display, and its keys when its input is a terminal too.
    bool terminal = false;
    HostKeys hostKeys;
    std::string hostNote;  // the last host action's outcome, shown on the display
    std::string shownScreen;
    HostOutput output;
    std::uint32_t nextStamp = 1;
};

extern TableState tableState;

// table_http.cpp
// Reads the fixed list of page files from the folder (once; throws when one is missing).
void loadPageFiles(const std::string& folder);
// Opens the listening socket at tableState.listen and starts accepting; throws when it cannot.
void startListening();
// A connection accepted elsewhere: the table takes it over (or closes it when it is full);
// preRead is what was read of its request already.
void takeConnection(tcp::socket socket, std::string_view preRead = {});

// table_pages.cpp
// Sends the page whatever is due for it, unless a write is on its way already.
void pump(const ConnectionPtr& c);
void pumpAll();
void closeConnection(const ConnectionPtr& c);
// Reads the page's messages from its WebSocket, one after another, until it closes.
void readMessages(const ConnectionPtr& c);
// Counts a frame the page sent (a message or a ping, pong or close) against its bounds: false
// when it is over them. A page not joined may send a few frames; a joined one's frames over its
// rate are dropped, and one that keeps on is closed (soon, not inside the stream's own call).
bool countFrame(const ConnectionPtr& c);
// Sends the refusal, then closes.
void refuse(const ConnectionPtr& c, Refusal reason, int retryMilliseconds);

// table_seats.cpp
std::array<SeatState, kSeats> seatStates();
// The seat whose keys reach the game now, and the one with the host's keys.
int currentPlayingSeat();
int listingCount();
int watcherCount();
// Connections that have not joined, from the address (every address when null).
int pendingCount(const std::string* address);
void seatsChanged();
void join(const ConnectionPtr& c, const PageMessage& message);
void leave(const ConnectionPtr& c);
// Whether the turn's away player has had their turn passed (checked each tick); true when it
// changed.
bool checkTurnPassed();
// The pages are told whose turn it is and who has the host's keys.
void turnChanged();
// The host's actions (from the host's panel or the host's terminal); a line of what happened.
std::string hostAct(HostAction action, int seat);
void hostMessage(const ConnectionPtr& c, const PageMessage& message);
// The join address the host's panel and display show first.
std::string firstJoinLink();

// table_host_keys.cpp: the host's keys at the host's terminal (when the table's input is one).
void startHostKeys();
void stopHostKeys();
std::string hostKeysHelp();
// Draws the host's display when it changed (or always, forced).
void showHost(bool force = false);
// The host's display: opens standard output for writing without blocking; writes what waits
// as far as the output takes it now; puts a screen (the whole text) after what is begun.
void openHostOutput();
void flushHostOutput();
void writeHostOutput(std::string text, bool replacesWaiting);
void closeHostOutput();

// table_hall.cpp
// Whether the table is one of a hall's (--hall-socket given).
bool inHall();
// The hall's options (--hall-socket FD, --idle-minutes N); false for another or a wrong value.
bool takeHallOption(std::string_view name, std::string_view value);
// Takes the code and the host's key from the hall and starts taking its connections.
void startInHall();
// A request's path as the table's fixed list names it: a hall's table's pages are under
// /t/CODE/ ("" for a path outside it).
std::string localPath(const std::string& path);

}  // namespace table
