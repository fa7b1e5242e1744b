// The HTTP side: the listener, the fixed list of files, and the upgrade to the table's
// WebSocket. One request a connection; a page's WebSocket is handed to table_pages.cpp.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "platform/listen_address.h"
#include "platform/table/host_display.h"
#include "platform/table/host_names.h"
#include "platform/table/table_state.h"

namespace table {

namespace {

// This machine's addresses are read again at most this often.
constexpr std::int64_t kAddressesReadEvery = 5'000'000;

bool served(std::string_view path) {
    return std::any_of(kPageFiles.begin(), kPageFiles.end(),
                       [&](const PageFile& file) { return path == file.path; });
}

// The game's page preloads the game's own program (mudglider.wasm), which a table does not
// have: the table's copy of the page asks only for files the table serves.
std::string withServedPreloadsOnly(std::string html) {
    std::size_t at = 0;
    while ((at = html.find("<link", at)) != std::string::npos) {
        const std::size_t end = html.find('>', at);
        if (end == std::string::npos) break;
        const std::string tag = html.substr(at, end + 1 - at);
        const std::size_t href = tag.find("href=\"");
        const std::size_t hrefEnd = href == std::string::npos ? href : tag.find('"', href + 6);
        if (tag.find("rel=\"preload\"") != std::string::npos && hrefEnd != std::string::npos &&
            !served("/" + tag.substr(href + 6, hrefEnd - href - 6))) {
            std::size_t lineEnd = end + 1;
            if (lineEnd < html.size() && html[lineEnd] == '\n') ++lineEnd;
            html.erase(at, lineEnd - at);
            continue;
        }
        at = end + 1;
    }
    return html;
}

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

// Whether the request's Host names the table. This machine's addresses are read again when an
// address is not among them (a network's addresses change), at most every few seconds.
bool hostAllowed(std::string_view host) {
    if (isTablesHost(host, tableState.hostNames, tableState.ownAddresses)) return true;
    const std::int64_t now = platform::monotonicMicroseconds();
    if (now - tableState.ownAddressesReadAt < kAddressesReadEvery) return false;
    tableState.ownAddresses = machineAddresses();
    tableState.ownAddressesReadAt = now;
    return isTablesHost(host, tableState.hostNames, tableState.ownAddresses);
}

// The response's body is the page file itself (the files stay as long as the table), never a copy.
void sendResponse(const ConnectionPtr& c, http::status status, const std::string* body,
                  const char* type, bool head) {
    auto response = std::make_shared<http::response<http::span_body<const char>>>(status, 11);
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
        if (!head) response->body() = std::span<const char>(body->data(), body->size());
        response->content_length(body->size());
    } else {
        response->content_length(0);
    }
    response->keep_alive(false);  // one request a connection: no idle connections to keep
    c->serving = true;
    c->stream.expires_after(kHttpTimeout);
    http::async_write(c->stream, *response,
                      [c, response](beast::error_code, std::size_t) { closeConnection(c); });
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
    // Pings, pongs and closes count against the page's bounds as its messages do. The stream
    // is the connection's own, so it holds the connection only weakly.
    c->ws->control_callback([weak = std::weak_ptr<Connection>(c)](websocket::frame_type, beast::string_view) {
        if (const ConnectionPtr page = weak.lock()) countFrame(page);
    });
    c->ws->async_accept(request, [c](beast::error_code error) {
        if (c->closed) return;
        if (error) {
            closeConnection(c);
            return;
        }
        readMessages(c);  // a page that does not join in time is let go by the tick
    });
}

void readRequest(const ConnectionPtr& c) {
    c->parser.emplace();
    c->parser->header_limit(kMaxRequestHeader);
    c->parser->body_limit(0);
    // The whole head in this time, however slowly its bytes come.
    c->stream.expires_after(kRequestHeadTimeout);
    http::async_read(c->stream, c->buffer, *c->parser, [c](beast::error_code error, std::size_t) {
        if (c->closed) return;
        if (error) {
            closeConnection(c);
            return;
        }
        const http::request<http::empty_body>& request = c->parser->get();
        if (!hostAllowed(request[http::field::host])) {
            sendResponse(c, http::status::misdirected_request, nullptr, nullptr, false);
            return;
        }
        const std::string path = localPath(pathOf(request.target()));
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
                sendResponse(c, http::status::ok, &tableState.files.at(file.fileName), file.type, head);
                return;
            }
        }
        sendResponse(c, http::status::not_found, nullptr, nullptr, head);
    });
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("the table's page has no " + path +
                                 " (make web builds the page; --page DIR names its folder)");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bound on the places the address's newcomers take (the shared one past
// kMostArrivalAddresses; addresses quiet long enough to have their whole burst again are
// forgotten first).
RateBucket& placesTakenBy(const std::string& address, std::int64_t now) {
    auto& taken = tableState.placesTaken;
    if (const auto found = taken.find(address); found != taken.end()) return found->second;
    if (taken.size() >= kMostArrivalAddresses) {
        for (auto at = taken.begin(); at != taken.end();) {
            const bool quiet = tokensNow(at->second, now, kPlacesTakenPerAddressPerSecond,
                                         kPlacesTakenBurst) >= kPlacesTakenBurst;
            at = quiet ? taken.erase(at) : std::next(at);
        }
        if (taken.size() >= kMostArrivalAddresses) return tableState.placesTakenByOthers;
    }
    return taken[address];
}

// Room for a newcomer among the connections not joined; false when it gets none. When its
// address holds its share, its address's oldest gives way to it. When all are taken, the
// oldest of the address holding most (of those, the one whose newcomers took places the most
// lately) gives way, as often as the newcomer's address may take places. Connections held
// open without a word cannot keep a page out, and a page joins in the moment it connects, so
// it is seldom the one to go.
bool makeRoomFor(const std::string& address, std::int64_t now) {
    std::map<std::string, int> perAddress;
    for (const ConnectionPtr& c : tableState.connections) {
        if (c->seat == 0 && !c->listing && !c->closed) ++perAddress[c->address];
    }
    int pending = 0;
    for (const auto& [from, count] : perAddress) pending += count;
    std::string from;
    if (perAddress[address] >= kMaxPendingPerAddress) {
        from = address;
    } else if (pending >= kMaxPending) {
        if (!takeToken(placesTakenBy(address, now), now, kPlacesTakenPerAddressPerSecond, kPlacesTakenBurst)) {
            return false;
        }
        double fewestTokens = 0;
        int most = 0;
        for (const auto& [candidate, count] : perAddress) {
            if (count == 0) continue;
            const double tokens = tokensNow(placesTakenBy(candidate, now), now,
                                            kPlacesTakenPerAddressPerSecond, kPlacesTakenBurst);
            if (count > most || (count == most && tokens < fewestTokens)) {
                from = candidate;
                most = count;
                fewestTokens = tokens;
            }
        }
    } else {
        return true;
    }
    ConnectionPtr oldest;
    for (const ConnectionPtr& c : tableState.connections) {
        if (c->seat == 0 && !c->listing && !c->closed && c->address == from &&
            (!oldest || c->openedAt < oldest->openedAt)) {
            oldest = c;
        }
    }
    if (oldest) closeConnection(oldest);
    return true;
}

void acceptNext() {
    tableState.acceptor->async_accept([](beast::error_code error, tcp::socket socket) {
        if (!tableState.active) return;
        if (!error) takeConnection(std::move(socket));
        acceptNext();
    });
}

}  // namespace

void loadPageFiles(const std::string& folder) {
    for (const PageFile& file : kPageFiles) {
        if (!tableState.files.contains(file.fileName)) {
            std::string bytes = readFile(folder + "/" + file.fileName);
            if (std::string_view(file.fileName) == "table.html")
                bytes = withServedPreloadsOnly(std::move(bytes));
            tableState.files[file.fileName] = std::move(bytes);
        }
    }
}

void startListening() {
    asio::ip::address address;
    unsigned short port = 0;
    platform::parseListenAddress(tableState.listen, address, port);
    tableState.acceptor.emplace(tableState.io);
    const tcp::endpoint endpoint(address, port);
    beast::error_code error;
    tableState.acceptor->open(endpoint.protocol(), error);
    if (!error) tableState.acceptor->set_option(asio::socket_base::reuse_address(true), error);
    if (!error) tableState.acceptor->bind(endpoint, error);
    if (!error) tableState.acceptor->listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        tableState.acceptor.reset();
        throw std::runtime_error("cannot serve the table at " + tableState.listen + ": " + error.message());
    }
    const unsigned short actualPort = tableState.acceptor->local_endpoint().port();
    tableState.ownAddresses = machineAddresses();
    tableState.ownAddressesReadAt = platform::monotonicMicroseconds();
    tableState.hosts.clear();
    for (const std::string& host : reachableAddresses(address.to_string())) {
        const bool six = host.find(':') != std::string::npos;
        tableState.hosts.push_back((six ? "[" + host + "]" : host) + ":" + std::to_string(actualPort));
    }
    acceptNext();
}

void takeConnection(tcp::socket socket, std::string_view preRead) {
    beast::error_code ignored;
    const std::string address = socket.remote_endpoint(ignored).address().to_string();
    if (!makeRoomFor(address, platform::monotonicMicroseconds()) ||
        static_cast<int>(tableState.connections.size()) >= kMaxConnections) {
        socket.close(ignored);  // the table is as full as it lets itself be
        return;
    }
    // Frames are small and must go at once, not wait for the last one's answer.
    socket.set_option(tcp::no_delay(true), ignored);
    auto c = std::make_shared<Connection>(std::move(socket));
    c->address = address;
    if (!preRead.empty()) {
        const auto room = c->buffer.prepare(preRead.size());
        std::memcpy(room.data(), preRead.data(), preRead.size());
        c->buffer.commit(preRead.size());
    }
    tableState.connections.push_back(c);
    readRequest(c);
}

}  // namespace table
