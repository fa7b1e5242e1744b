// The network table's back end: the game with no display of its own, served to the players'
// browsers. One thread: the game's waits run the network (Boost.Asio) until an event for the
// game comes or the wait is up, so nothing is shared between threads. present() keeps the
// newest cells; each page is sent the change from what it last received whenever its previous
// message has gone, so a slow page gets the newest screen when it can take it, never a queue.
// Keys and clicks are passed on only from the seat whose turn it is (platform::setTurn).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <span>
#include <utility>  // Boost 1.74's Asio uses std::exchange without it
// Boost after the standard headers it relies on.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/table/host_display.h"
#include "platform/table/protocol.h"
#include "platform/table/seats.h"
#include "platform/table/table_limits.h"
#include "platform/browser/web_input.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace table;
using namespace std::chrono_literals;

std::int64_t nowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Connection {
    explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}
    beast::tcp_stream stream;  // until the upgrade to WebSocket
    std::optional<websocket::stream<beast::tcp_stream>> ws;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::empty_body>> parser;
    std::string address;
    std::int64_t openedAt = nowMicroseconds();
    bool closed = false;
    // The page's seat: 0 until it joins, 1 to 5, or kWatch.
    int seat = 0;
    std::int64_t joinedAt = 0;
    std::array<std::uint8_t, platform::kCellBytes> sent{};  // the cells it last received
    bool sentAny = false;
    std::uint64_t sentFrame = 0;
    bool welcomeDue = false;
    bool seatsDue = false;
    bool turnDue = false;
    bool lineKindDue = false;
    int beepsDue = 0;
    // Announcements not yet sent; a page that falls behind gets the newest (announceToPages).
    std::deque<std::pair<platform::AnnouncementKind, std::string>> announcementsDue;
    std::optional<std::uint32_t> pingDue;
    std::uint32_t pingStamp = 0;
    std::int64_t pingSentAt = 0;
    double roundTripMilliseconds = -1;
    std::optional<Refusal> refusalDue;
    int retryMilliseconds = 0;
    bool endDue = false;
    bool closeAfterWrite = false;
    bool writing = false;
    std::vector<std::uint8_t> out;
    std::uint64_t bytesSent = 0;
    RateBucket bucket;
    long dropped = 0;  // messages over the rate bound
    web::PointerTracker pointer;
};
using ConnectionPtr = std::shared_ptr<Connection>;

struct Seat {
    SeatState state = SeatState::Free;
    Token token{};
    std::weak_ptr<Connection> page;
    std::int64_t since = 0;     // taken, or away since
};

struct QueuedEvent {
    int seat = 0;
    platform::InputEvent event;
};

struct PageFile {
    const char* path;      // as requested
    const char* fileName;  // in the page folder
    const char* type;
};

// The fixed list of files the table serves: the browser's page shell told to load the table's
// client (table.html, from the browser build), which draws the cells the table sends.
constexpr std::array<PageFile, 12> kPageFiles = {{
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
}};

struct Table {
    asio::io_context io{1};
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::signal_set> signals;
    std::optional<asio::steady_timer> tick;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    bool active = false;
    std::string listen = kDefaultListen;
    std::string pageDir;
    std::map<std::string, std::string> files;  // by file name, read at start
    std::string code;
    std::vector<std::string> hosts;  // "ADDRESS:PORT" others reach the table at
    std::vector<ConnectionPtr> connections;
    std::array<Seat, kSeats> seats;
    TryLimiter limiter;
    // The game's side.
    std::array<std::uint8_t, platform::kCellBytes> cells{};
    platform::CursorMark cursor;
    bool pointerShown = false;
    std::uint64_t frame = 0;  // counts the presents that changed something
    int turn = 0;
    int lineKind = 0;  // platform::LineKind: what the game reads
    int lastPlayingSeat = 1;
    bool gameLeft = false;   // the buttons the game was last told of, and where
    bool gameRight = false;
    int gameRow = 1;
    int gameColumn = 1;
    std::deque<QueuedEvent> input;
    bool quitAsked = false;
    bool quitGiven = false;
    // The host's display.
    bool terminal = false;
    std::string shownScreen;
    std::uint32_t nextStamp = 1;
};

Table t;

// ---- Seats

std::array<SeatState, kSeats> seatStates() {
    std::array<SeatState, kSeats> states{};
    for (int i = 0; i < kSeats; ++i) states[i] = t.seats[i].state;
    return states;
}

int watcherCount() {
    return static_cast<int>(std::count_if(t.connections.begin(), t.connections.end(),
                                          [](const ConnectionPtr& c) { return c->seat == kWatch && !c->closed; }));
}

int pendingCount(const std::string* address) {
    return static_cast<int>(std::count_if(t.connections.begin(), t.connections.end(), [&](const ConnectionPtr& c) {
        return c->seat == 0 && !c->closed && (address == nullptr || c->address == *address);
    }));
}

std::string clockText(std::int64_t microseconds) {
    const long seconds = static_cast<long>(microseconds / 1'000'000);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

std::string joinLink(const std::string& host, const std::string& seat) {
    return "http://" + host + "/" + (seat.empty() ? "" : "?seat=" + seat) + "#" + t.code;
}

void showHost(bool force = false) {
    if (!t.active) return;
    std::vector<std::string> links;
    for (const std::string& host : t.hosts) links.push_back(joinLink(host, ""));
    std::vector<SeatLine> lines;
    const std::int64_t now = nowMicroseconds();
    for (int i = 0; i < kSeats; ++i) {
        const Seat& seat = t.seats[i];
        SeatLine line;
        line.name = "Player " + std::to_string(i + 1);
        if (seat.state == SeatState::Free) {
            line.state = i == 0 ? "free (the host's menus)" : "free (played from seat 1)";
        } else if (seat.state == SeatState::Away) {
            line.state = "away";
            if (t.terminal) {
                line.state += ", kept " + clockText(std::max<std::int64_t>(0, seat.since + kSeatKeptMicroseconds - now));
            }
        } else {
            line.state = "connected";
            // A log (not a terminal) gets a line for each change of the seats, not each second.
            if (const ConnectionPtr page = seat.page.lock(); page && t.terminal) {
                line.state += " " + clockText(now - page->joinedAt);
                if (page->roundTripMilliseconds >= 0) {
                    line.state += ", " + std::to_string(static_cast<int>(page->roundTripMilliseconds + 0.5)) + " ms";
                }
            }
        }
        line.link = joinLink(t.hosts.front(), std::to_string(i + 1));
        lines.push_back(line);
    }
    SeatLine watchers;
    watchers.name = "Watchers";
    watchers.state = std::to_string(watcherCount()) + " of " + std::to_string(kMaxWatchers);
    watchers.link = joinLink(t.hosts.front(), "watch");
    lines.push_back(watchers);
    const std::string screen = hostScreen(t.code, links, lines, t.terminal);
    if (!force && screen == t.shownScreen) return;
    t.shownScreen = screen;
    if (t.terminal) {
        std::fputs(("\x1b[H\x1b[2J" + screen).c_str(), stdout);
    } else {
        // A log, not a screen: each change of the seats on its own lines.
        std::fputs((screen + "\n").c_str(), stdout);
    }
    std::fflush(stdout);
}

void seatsChanged() {
    for (const ConnectionPtr& c : t.connections) {
        if (c->seat != 0) {
            c->seatsDue = true;
            c->turnDue = true;
        }
    }
}

// ---- Writing to pages

void closeConnection(const ConnectionPtr& c);

void pump(const ConnectionPtr& c) {
    if (c->closed || !c->ws || c->writing) return;
    std::vector<std::uint8_t>& out = c->out;
    out.clear();
    if (c->refusalDue) {
        appendRefusal(out, *c->refusalDue, c->retryMilliseconds);
        c->refusalDue.reset();
    }
    if (c->welcomeDue) {
        const Token token = c->seat >= 1 && c->seat <= kSeats ? t.seats[c->seat - 1].token : Token{};
        appendWelcome(out, c->seat, token, static_cast<int>(kSeatKeptMicroseconds / 1'000'000));
        c->welcomeDue = false;
    }
    if (c->seatsDue) {
        appendSeats(out, seatStates(), watcherCount(), kMaxWatchers);
        c->seatsDue = false;
    }
    if (c->seat != 0) {
        if (c->turnDue) {
            appendTurn(out, t.turn, playingSeat(t.turn, seatStates()));
            c->turnDue = false;
            c->lineKindDue = true;
        }
        if (c->lineKindDue) {
            appendLineKind(out, t.lineKind);
            c->lineKindDue = false;
        }
        if (!c->sentAny || c->sentFrame != t.frame) {
            appendFrame(out, c->sentAny ? c->sent.data() : nullptr, t.cells.data(), t.cursor, t.pointerShown);
            c->sent = t.cells;
            c->sentAny = true;
            c->sentFrame = t.frame;
        }
        for (; c->beepsDue > 0; --c->beepsDue) appendBeep(out);
        for (const auto& [kind, text] : c->announcementsDue) appendAnnouncement(out, kind, text);
        c->announcementsDue.clear();
        if (c->pingDue) {
            appendPing(out, *c->pingDue);
            c->pingSentAt = nowMicroseconds();
            c->pingDue.reset();
        }
    }
    if (c->endDue) {
        appendEnd(out, 0);
        c->endDue = false;
        c->closeAfterWrite = true;
    }
    if (out.empty()) {
        if (c->closeAfterWrite) closeConnection(c);
        return;
    }
    c->writing = true;
    c->ws->binary(true);
    c->ws->async_write(asio::buffer(out), [c](beast::error_code error, std::size_t bytes) {
        c->writing = false;
        if (error) {
            closeConnection(c);
            return;
        }
        c->bytesSent += bytes;
        pump(c);
    });
}

void pumpAll() {
    // pump() may close a connection, which changes the list.
    const std::vector<ConnectionPtr> all = t.connections;
    for (const ConnectionPtr& c : all) pump(c);
}

void closeConnection(const ConnectionPtr& c) {
    if (c->closed) return;
    c->closed = true;
    beast::error_code ignored;
    if (c->ws) {
        beast::get_lowest_layer(*c->ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(*c->ws).socket().close(ignored);
    } else {
        c->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        c->stream.socket().close(ignored);
    }
    std::erase(t.connections, c);
    bool changed = c->seat == kWatch;
    if (c->seat >= 1 && c->seat <= kSeats) {
        Seat& seat = t.seats[c->seat - 1];
        if (seat.page.lock() == c || seat.page.expired()) {
            if (seat.state == SeatState::Playing) {
                seat.state = SeatState::Away;
                seat.since = nowMicroseconds();
                changed = true;
            }
        }
    }
    if (changed) {
        seatsChanged();
        pumpAll();
        showHost();
    }
}

// ---- Reading from pages

void queueInput(int seat, platform::InputEvent event) {
    if (t.input.size() >= kMaxQueuedEvents) return;  // a flood: the game could not use it anyway
    t.input.push_back({seat, std::move(event)});
}

void refuse(const ConnectionPtr& c, Refusal reason, int retryMilliseconds) {
    c->refusalDue = reason;
    c->retryMilliseconds = retryMilliseconds;
    c->closeAfterWrite = true;
    pump(c);
}

void join(const ConnectionPtr& c, const PageMessage& message) {
    const std::int64_t now = nowMicroseconds();
    std::int64_t retry = 0;
    if (!tryAllowed(t.limiter, c->address, now, retry)) {
        refuse(c, Refusal::SlowDown, static_cast<int>((retry + 999) / 1000));
        return;
    }
    if (!sameCode(message.code, t.code)) {
        tryFailed(t.limiter, c->address, now);
        refuse(c, Refusal::WrongCode, 0);
        return;
    }
    trySucceeded(t.limiter, c->address);
    int seatNumber = message.seat;
    // A page that lost its connection takes its seat back by its token, whichever it asks for.
    if (message.token) {
        for (int i = 0; i < kSeats; ++i) {
            Seat& seat = t.seats[i];
            if (seat.state != SeatState::Free && sameCode(std::string(seat.token.begin(), seat.token.end()),
                                                          std::string(message.token->begin(), message.token->end()))) {
                if (const ConnectionPtr old = seat.page.lock(); old && old != c) {
                    old->seat = 0;  // the old connection gives the seat up quietly
                    closeConnection(old);
                }
                seatNumber = i + 1;
                seat.state = SeatState::Free;
                break;
            }
        }
    }
    if (seatNumber == kAskSeats) {
        c->seatsDue = true;
        c->closeAfterWrite = true;
        pump(c);
        return;
    }
    if (seatNumber == kWatch) {
        if (watcherCount() >= kMaxWatchers) {
            c->seatsDue = true;
            refuse(c, Refusal::Full, 0);
            return;
        }
    } else {
        Seat& seat = t.seats[seatNumber - 1];
        if (seat.state != SeatState::Free) {
            c->seatsDue = true;
            refuse(c, Refusal::SeatTaken, 0);
            return;
        }
        const bool sameToken = seat.state == SeatState::Free && message.token &&
                               sameCode(std::string(seat.token.begin(), seat.token.end()),
                                        std::string(message.token->begin(), message.token->end()));
        seat.state = SeatState::Playing;
        if (!sameToken) seat.token = newToken();
        seat.page = c;
        seat.since = now;
    }
    c->seat = seatNumber;
    c->joinedAt = now;
    c->welcomeDue = true;
    c->sentAny = false;
    seatsChanged();
    pumpAll();
    showHost();
}

void leave(const ConnectionPtr& c) {
    if (c->seat >= 1 && c->seat <= kSeats) {
        Seat& seat = t.seats[c->seat - 1];
        seat = Seat{};
    }
    c->seat = 0;
    c->seatsDue = true;
    c->closeAfterWrite = true;
    seatsChanged();
    pumpAll();
    showHost();
}

void onMessage(const ConnectionPtr& c, std::span<const std::uint8_t> bytes) {
    const std::optional<PageMessage> message = decodePageMessage(bytes);
    if (!message) {
        closeConnection(c);  // a malformed message closes its connection, nothing else
        return;
    }
    if (c->seat == 0) {
        if (message->kind != PageMessage::Kind::Join || c->closeAfterWrite) {
            closeConnection(c);
            return;
        }
        join(c, *message);
        return;
    }
    switch (message->kind) {
    case PageMessage::Kind::Join: closeConnection(c); return;  // one join a connection
    case PageMessage::Kind::Pong:
        if (message->stamp == c->pingStamp && c->pingSentAt != 0) {
            c->roundTripMilliseconds = static_cast<double>(nowMicroseconds() - c->pingSentAt) / 1000.0;
        }
        return;
    case PageMessage::Kind::Leave: leave(c); return;
    case PageMessage::Kind::Key: {
        if (c->seat == kWatch) return;
        std::string text = web::keyText(message->keyCode, message->keyName, message->modifiers);
        if (text.empty()) return;
        platform::InputEvent event;
        event.kind = platform::EventKind::Key;
        event.key = std::move(text);
        queueInput(c->seat, std::move(event));
        return;
    }
    case PageMessage::Kind::Mouse: {
        if (c->seat == kWatch) return;
        web::MouseReport report;
        report.kind = static_cast<web::MouseReport::Kind>(message->mouseKind);
        report.button = message->button;
        report.buttons = message->buttons;
        report.x = message->x;
        report.y = message->y;
        if (auto event = web::trackPointer(c->pointer, report)) queueInput(c->seat, *event);
        return;
    }
    }
}

void readMessages(const ConnectionPtr& c) {
    c->buffer.clear();
    c->ws->async_read(c->buffer, [c](beast::error_code error, std::size_t) {
        if (c->closed) return;
        if (error) {
            closeConnection(c);
            return;
        }
        if (!c->ws->got_binary()) {
            closeConnection(c);
            return;
        }
        const auto data = c->buffer.cdata();
        const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data.data()), data.size());
        if (takeToken(c->bucket, nowMicroseconds(), kMessagesPerSecond, kMessageBurst)) {
            onMessage(c, bytes);
        } else if (++c->dropped > kMostDroppedMessages) {
            closeConnection(c);  // a flood that does not stop
        }
        if (!c->closed) readMessages(c);
    });
}

// ---- HTTP: the fixed list of files, and the upgrade to the table's WebSocket

std::string pathOf(std::string_view target) {
    const std::size_t query = target.find_first_of("?#");
    return std::string(target.substr(0, query));
}

// The page must come from the address it asks for: a WebSocket request from another site's
// page carries that site as its Origin.
bool originMatches(const http::request<http::empty_body>& request) {
    const auto origin = request[http::field::origin];
    const auto host = request[http::field::host];
    if (origin.empty() || host.empty()) return false;
    const std::string h(host);
    return origin == "http://" + h || origin == "https://" + h;
}

void readRequest(const ConnectionPtr& c);

void sendResponse(const ConnectionPtr& c, http::status status, const std::string* body, const char* type,
                  bool head) {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
    response->set(http::field::server, "mudglider-table");
    response->set(http::field::cache_control, "no-cache");
    response->set("X-Content-Type-Options", "nosniff");
    response->set("Referrer-Policy", "no-referrer");
    // The page runs only its own scripts and talks only to the table; no other site frames it.
    response->set("Content-Security-Policy",
                  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
                  "img-src 'self' data:; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
                  "form-action 'none'");
    if (body != nullptr) {
        response->set(http::field::content_type, type);
        if (!head) response->body() = *body;
        response->content_length(body->size());
    } else {
        response->content_length(0);
    }
    response->keep_alive(false);  // one request a connection: no idle connections to keep
    c->stream.expires_after(kHttpTimeout);
    http::async_write(c->stream, *response, [c, response](beast::error_code, std::size_t) {
        closeConnection(c);
    });
}

void upgrade(const ConnectionPtr& c, const http::request<http::empty_body>& request) {
    c->ws.emplace(std::move(c->stream));
    beast::get_lowest_layer(*c->ws).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = kHandshakeTimeout;
    timeouts.idle_timeout = kIdleTimeout;
    timeouts.keep_alive_pings = true;
    c->ws->set_option(timeouts);
    c->ws->read_message_max(kMaxPageMessage);
    c->ws->auto_fragment(false);
    c->ws->set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(http::field::server, "mudglider-table");
    }));
    c->ws->async_accept(request, [c](beast::error_code error) {
        if (c->closed) return;
        if (error) {
            closeConnection(c);
            return;
        }
        // A page that does not join in time is let go.
        auto timer = std::make_shared<asio::steady_timer>(t.io, kJoinTimeout);
        timer->async_wait([c, timer](beast::error_code waitError) {
            if (!waitError && c->seat == 0) closeConnection(c);
        });
        readMessages(c);
    });
}

void readRequest(const ConnectionPtr& c) {
    c->parser.emplace();
    c->parser->header_limit(kMaxRequestHeader);
    c->parser->body_limit(0);
    c->stream.expires_after(kHttpTimeout);
    http::async_read(c->stream, c->buffer, *c->parser, [c](beast::error_code error, std::size_t) {
        if (c->closed) return;
        if (error) {
            closeConnection(c);
            return;
        }
        const http::request<http::empty_body>& request = c->parser->get();
        const std::string path = pathOf(request.target());
        if (websocket::is_upgrade(request)) {
            if (path != "/table" || !originMatches(request)) {
                sendResponse(c, http::status::forbidden, nullptr, nullptr, false);
                return;
            }
            upgrade(c, request);
            return;
        }
        const bool head = request.method() == http::verb::head;
        if (request.method() != http::verb::get && !head) {
            sendResponse(c, http::status::method_not_allowed, nullptr, nullptr, false);
            return;
        }
        for (const PageFile& file : kPageFiles) {
            if (path == file.path) {
                sendResponse(c, http::status::ok, &t.files.at(file.fileName), file.type, head);
                return;
            }
        }
        sendResponse(c, http::status::not_found, nullptr, nullptr, head);
    });
}

void accept() {
    t.acceptor->async_accept([](beast::error_code error, tcp::socket socket) {
        if (!t.active) return;
        if (!error) {
            beast::error_code ignored;
            const std::string address = socket.remote_endpoint(ignored).address().to_string();
            if (static_cast<int>(t.connections.size()) >= kMaxConnections || pendingCount(nullptr) >= kMaxPending ||
                pendingCount(&address) >= kMaxPendingPerAddress) {
                socket.close(ignored);  // the table is as full as it lets itself be
            } else {
                // Frames are small and must go at once, not wait for the last one's answer.
                socket.set_option(tcp::no_delay(true), ignored);
                auto c = std::make_shared<Connection>(std::move(socket));
                c->address = address;
                t.connections.push_back(c);
                readRequest(c);
            }
        }
        accept();
    });
}

// ---- Once a second: pings for the round-trip times, seats kept too long, the host's display

void onTick() {
    t.tick->expires_after(kTickInterval);
    t.tick->async_wait([](beast::error_code error) {
        if (error || !t.active) return;
        const std::int64_t now = nowMicroseconds();
        bool changed = false;
        for (Seat& seat : t.seats) {
            if (seat.state == SeatState::Away && now - seat.since > kSeatKeptMicroseconds) {
                seat = Seat{};
                changed = true;
            }
        }
        if (changed) seatsChanged();
        for (const ConnectionPtr& c : t.connections) {
            if (c->seat != 0) {
                c->pingStamp = t.nextStamp++;
                c->pingDue = c->pingStamp;
            }
        }
        pumpAll();
        showHost();
        onTick();
    });
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("the table's page has no " + path + " (make web builds the page; --page DIR names its folder)");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void parseListen(const std::string& text, asio::ip::address& address, unsigned short& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("--listen takes ADDRESS:PORT, not " + text);
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    beast::error_code error;
    address = asio::ip::make_address(host.empty() ? "0.0.0.0" : host, error);
    const std::string portText = text.substr(colon + 1);
    char* end = nullptr;
    const long number = std::strtol(portText.c_str(), &end, 10);
    if (error || portText.empty() || *end != '\0' || number < 0 || number > 65535) {
        throw std::runtime_error("--listen takes ADDRESS:PORT (an IP address and a port), not " + text);
    }
    port = static_cast<unsigned short>(number);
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
    if (t.quitAsked && !t.quitGiven) {
        t.quitGiven = true;
        platform::InputEvent quit;
        quit.kind = platform::EventKind::Quit;
        return quit;
    }
    const int playing = playingSeat(t.turn, seatStates());
    if (playing != t.lastPlayingSeat) {
        t.lastPlayingSeat = playing;
        if (t.gameLeft || t.gameRight) {
            t.gameLeft = t.gameRight = false;
            return releaseAt(t.gameRow, t.gameColumn);
        }
    }
    while (!t.input.empty()) {
        QueuedEvent queued = std::move(t.input.front());
        t.input.pop_front();
        if (queued.seat != playing) continue;  // not this seat's turn: the key is not passed on
        if (queued.event.kind == platform::EventKind::Pointer) {
            t.gameLeft = queued.event.left;
            t.gameRight = queued.event.right;
            t.gameRow = queued.event.row;
            t.gameColumn = queued.event.column;
        }
        return queued.event;
    }
    return std::nullopt;
}

}  // namespace

namespace platform {

const char* optionUsage() {
    return "  --listen ADDR:PORT  serve the table there (default 0.0.0.0:8437: every address of\n"
           "                      this machine, so phones on the same network can join)\n"
           "  --page DIR          the browser build's page files (table.html, page.js and\n"
           "                      its page_*.js, table.js, table_raster.js and .wasm)\n";
}

bool takeOption(std::string_view name, std::string_view value) {
    if (name == "--listen") {
        t.listen = std::string(value);
        return true;
    }
    if (name == "--page") {
        // Made absolute now: the game goes into its game folder before it starts the table.
        t.pageDir = std::filesystem::absolute(std::filesystem::path(std::string(value))).string();
        return true;
    }
    return false;
}

void start() {
    if (t.active) return;
    const std::string dir = t.pageDir.empty() ? std::string(MG_TABLE_PAGE_DIR) : t.pageDir;
    for (const PageFile& file : kPageFiles) {
        if (!t.files.contains(file.fileName)) t.files[file.fileName] = readFile(dir + "/" + file.fileName);
    }
    asio::ip::address address;
    unsigned short port = 0;
    parseListen(t.listen, address, port);
    t.code = newCode();
    t.acceptor.emplace(t.io);
    const tcp::endpoint endpoint(address, port);
    beast::error_code error;
    t.acceptor->open(endpoint.protocol(), error);
    if (!error) t.acceptor->set_option(asio::socket_base::reuse_address(true), error);
    if (!error) t.acceptor->bind(endpoint, error);
    if (!error) t.acceptor->listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        t.acceptor.reset();
        throw std::runtime_error("cannot serve the table at " + t.listen + ": " + error.message());
    }
    const unsigned short actualPort = t.acceptor->local_endpoint().port();
    t.hosts.clear();
    for (const std::string& host : reachableAddresses(address.to_string())) {
        const bool six = host.find(':') != std::string::npos;
        t.hosts.push_back((six ? "[" + host + "]" : host) + ":" + std::to_string(actualPort));
    }
    t.signals.emplace(t.io, SIGINT, SIGTERM, SIGHUP);
    t.signals->async_wait([](beast::error_code waitError, int) {
        if (!waitError) t.quitAsked = true;
    });
    // A write to a page that has gone is an error of that write, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    t.work.emplace(t.io.get_executor());
    t.tick.emplace(t.io);
    t.terminal = isatty(STDOUT_FILENO) != 0;
    t.active = true;
    accept();
    onTick();
    showHost(true);
}

void stop() {
    if (!t.active) return;
    // Every page is told the table has ended; the writes get a moment to go.
    for (const ConnectionPtr& c : t.connections) {
        if (c->seat != 0) c->endDue = true;
    }
    pumpAll();
    beast::error_code ignored;
    if (t.acceptor) t.acceptor->close(ignored);
    const auto deadline = std::chrono::steady_clock::now() + kFarewellTime;
    while (!t.connections.empty() && std::chrono::steady_clock::now() < deadline) {
        t.io.run_one_until(deadline);
    }
    t.active = false;
    const std::vector<ConnectionPtr> left = t.connections;
    for (const ConnectionPtr& c : left) closeConnection(c);
    if (t.signals) t.signals->cancel(ignored);
    if (t.tick) t.tick->cancel();
    t.work.reset();
    t.io.poll();
    if (t.terminal) std::fputs("\nThe table has closed.\n", stdout);
    std::fflush(stdout);
}

void present(const std::uint8_t* cells, CursorMark cursor, bool pointerShown) {
    const bool changed = std::memcmp(cells, t.cells.data(), kCellBytes) != 0 || cursor.row != t.cursor.row ||
                         cursor.column != t.cursor.column || cursor.shape != t.cursor.shape ||
                         pointerShown != t.pointerShown;
    if (!changed && t.frame != 0) return;
    std::memcpy(t.cells.data(), cells, kCellBytes);
    t.cursor = cursor;
    t.pointerShown = pointerShown;
    ++t.frame;
    pumpAll();
}

InputEvent nextEvent(int waitMilliseconds) {
    if (auto event = nextForGame()) return *event;
    t.io.poll();
    if (auto event = nextForGame()) return *event;
    if (waitMilliseconds == 0) return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMilliseconds));
    for (;;) {
        if (waitMilliseconds < 0) {
            t.io.run_one();
        } else {
            t.io.run_one_until(deadline);
        }
        if (auto event = nextForGame()) return *event;
        if (waitMilliseconds >= 0 && std::chrono::steady_clock::now() >= deadline) return {};
    }
}

double timeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const int hundredths = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000 / 10);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + hundredths / 100.0;
}

std::int64_t steadyMicroseconds() { return nowMicroseconds(); }
bool pointerPresent() { return true; }

void beep() {
    for (const ConnectionPtr& c : t.connections) {
        if (c->seat != 0 && c->beepsDue < 3) ++c->beepsDue;
    }
    pumpAll();
}

// Every page hears what the game announces, seated or watching; at most the newest
// kAnnouncementsQueued wait for a page that has not taken them yet.
void announce(const Announcement& announcement) {
    constexpr std::size_t kAnnouncementsQueued = 16;
    for (const ConnectionPtr& c : t.connections) {
        if (c->seat == 0) continue;
        if (c->announcementsDue.size() == kAnnouncementsQueued) c->announcementsDue.pop_front();
        c->announcementsDue.emplace_back(announcement.kind, std::string(announcement.text));
    }
    pumpAll();
}

void readingLine(LineKind kind) {
    const int value = static_cast<int>(kind);
    if (value == t.lineKind) return;
    t.lineKind = value;
    for (const ConnectionPtr& c : t.connections) {
        if (c->seat != 0) c->lineKindDue = true;
    }
    pumpAll();
}

void setTurn(int player) {
    if (player == t.turn) return;
    t.turn = player;
    for (const ConnectionPtr& c : t.connections) {
        if (c->seat != 0) c->turnDue = true;
    }
    pumpAll();
}

}  // namespace platform

// What the table's own tests look at, beside the seam.
namespace table {

int queuedEvents() { return static_cast<int>(t.input.size()); }

}  // namespace table
