// The hall's HTTP side (Boost.Beast over Asio). A connection's request head is read, bounded
// in size and time, and its target decides: the hall's own pages and POST /tables are
// answered here, one request a connection; a table's (/t/CODE/...) is handed, with the bytes
// read so far, to that table's process, and the hall closes its own copy of the connection.
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/hall/hall.h"
#include "platform/hall/hall_limits.h"
#include "platform/hall/hall_request.h"
#include "platform/listen_address.h"

namespace hall {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

// A table's pages are told by this end record, on their WebSocket, that their table ended
// (the table's own protocol: 'E' and a reason, 1 for "its process has gone").
constexpr std::array<std::uint8_t, 2> kTableGoneRecord = {'E', 1};

struct Connection {
    explicit Connection(tcp::socket s) : socket(std::move(s)), deadline(hallState.io) {}
    ~Connection() {
        --hallState.connections;
        if (--hallState.connectionsFrom[peer] <= 0) hallState.connectionsFrom.erase(peer);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    tcp::socket socket;
    asio::steady_timer deadline;
    std::string peer;     // the connection's own address
    std::string address;  // the client's (the proxy's X-Real-IP behind a proxy)
    std::string raw;      // every byte read
    std::size_t parsed = 0;
    std::size_t bodyLimit = kMaxRequestBody;
    std::array<char, 4096> chunk{};
    RequestParser parser;
};
using ConnectionPtr = std::shared_ptr<Connection>;

void takeRequest(const ConnectionPtr& c, bool body);

void closeConnection(const ConnectionPtr& c) {
    beast::error_code ignored;
    c->deadline.cancel();
    c->socket.shutdown(tcp::socket::shutdown_both, ignored);
    c->socket.close(ignored);
}

// A request that does not come in time (or an answer not taken) ends its connection.
void armDeadline(const ConnectionPtr& c) {
    c->deadline.expires_after(kRequestTimeout);
    c->deadline.async_wait([weak = std::weak_ptr<Connection>(c)](beast::error_code error) {
        if (error) return;
        if (const ConnectionPtr c = weak.lock()) closeConnection(c);
    });
}

void setCommonHeaders(http::response<http::string_body>& response) {
    response.set(http::field::server, "mudglider-hall");
    response.set(http::field::cache_control, "no-cache");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
    // The hall's pages have no scripts; their one form posts to the hall.
    response.set("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'; "
                                            "base-uri 'none'");
    response.keep_alive(false);
}

void send(const ConnectionPtr& c, http::status status, std::string body, const char* type,
          bool head, const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
    setCommonHeaders(*response);
    for (const auto& [name, value] : extra) response->set(name, value);
    response->set(http::field::content_type, type);
    response->content_length(body.size());
    if (!head) response->body() = std::move(body);
    armDeadline(c);
    http::async_write(c->socket, *response,
                      [c, response](beast::error_code, std::size_t) { closeConnection(c); });
}

void sendPage(const ConnectionPtr& c, http::status status, const std::string& title, const std::string& text,
              bool head, const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    send(c, status, messagePage(title, text), "text/html; charset=utf-8", head, extra);
}

// The address others reach the hall at, as the request names it: a host name or address and
// a port, nothing else.
bool plainHost(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    for (char ch : host) {
        const bool fine = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                          ch == '.' || ch == '-' || ch == ':' || ch == '[' || ch == ']';
        if (!fine) return false;
    }
    return true;
}

std::string jsonString(const std::string& text) {
    // The hall's strings are codes, hexadecimal keys, host names and its own sentences.
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

void openTableFor(const ConnectionPtr& c, const http::request<http::string_body>& request) {
    const bool form = request[http::field::content_type].starts_with("application/x-www-form-urlencoded");
    const std::string host(plainHost(request[http::field::host]) ? request[http::field::host] : "");
    if (!form && host.empty()) {
        send(c, http::status::bad_request, "{\"error\": \"a request needs the hall's address as its Host\"}\n",
             "application/json", false);
        return;
    }
    // The table's join address (its QR code on the host's panel) is the hall's as the page
    // reached it, https behind a proxy that says so.
    const bool secure = hallState.options.behindProxy && request["X-Forwarded-Proto"] == "https";
    const std::string base = host.empty() ? "" : std::string(secure ? "https://" : "http://") + host;
    const Opened opened = openTable(c->address, base);
    if (!opened.refusal.empty()) {
        const std::vector<std::pair<std::string, std::string>> retry = {
            {"Retry-After", std::to_string(opened.retrySeconds)}};
        if (form) {
            sendPage(c, http::status::too_many_requests, "No table for now",
                     opened.refusal + " Try again in " + std::to_string(opened.retrySeconds) + " seconds.",
                     false, retry);
        } else {
            send(c, http::status::too_many_requests,
                 "{\"error\": " + jsonString(opened.refusal) + "}\n", "application/json", false, retry);
        }
        return;
    }
    const std::string path = "/t/" + opened.code + "/";
    const std::string hostPath = path + "?seat=1#key=" + opened.hostKey;
    if (form) {
        // The landing page's button: the opener's page goes to seat 1.
        send(c, http::status::see_other, "", "text/plain", false, {{"Location", hostPath}});
        return;
    }
    send(c, http::status::ok,
         "{\"code\": " + jsonString(opened.code) + ", \"join\": " + jsonString(base + path) +
             ", \"host\": " + jsonString(base + hostPath) + "}\n",
         "application/json", false);
}

// An ended table's page that asks for its WebSocket again is told, on the WebSocket, that the
// table has ended.
void tellTableEnded(const ConnectionPtr& c, const http::request<http::string_body>& request) {
    auto ws = std::make_shared<websocket::stream<tcp::socket&>>(c->socket);
    ws->read_message_max(256);
    ws->set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(http::field::server, "mudglider-hall");
    }));
    armDeadline(c);
    ws->async_accept(request, [c, ws](beast::error_code error) {
        if (error) {
            closeConnection(c);
            return;
        }
        ws->binary(true);
        ws->async_write(asio::buffer(kTableGoneRecord), [c, ws](beast::error_code writeError, std::size_t) {
            if (writeError) {
                closeConnection(c);
                return;
            }
            ws->async_close(websocket::close_code::going_away,
                            [c, ws](beast::error_code) { closeConnection(c); });
        });
    });
}

void toTable(const ConnectionPtr& c, const std::string& code, const http::request<http::string_body>& request) {
    const bool head = request.method() == http::verb::head;
    const std::int64_t now = nowMicroseconds();
    int retrySeconds = 0;
    if (!codeTryAllowed(hallState.tries, c->address, now, retrySeconds)) {
        sendPage(c, http::status::too_many_requests, "Slow down",
                 "Too many wrong codes from your address: wait a moment.", head,
                 {{"Retry-After", std::to_string(retrySeconds)}});
        return;
    }
    const auto it = hallState.tables.find(code);
    if (it != hallState.tables.end() && !it->second.ending) {
        bool busy = false;
        if (handOver(it->second, c->socket.native_handle(), c->raw, busy)) {
            // The table has the connection now; the hall's copy goes (a close, not a shutdown).
            beast::error_code ignored;
            c->deadline.cancel();
            c->socket.close(ignored);
            return;
        }
        if (busy) {
            sendPage(c, http::status::service_unavailable, "The table is busy",
                     "Try again in a moment.", head, {{"Retry-After", "1"}});
            return;
        }
    }
    if (it != hallState.tables.end() || tableEnded(code)) {
        if (websocket::is_upgrade(request)) {
            tellTableEnded(c, request);
            return;
        }
        sendPage(c, http::status::gone, "This table has ended",
                 "The table with this code has ended. Open a new one from the hall's first page.", head);
        return;
    }
    codeTryFailed(hallState.tries, c->address, now);
    sendPage(c, http::status::not_found, "No table has this code",
             "Check the code with the table's host, or open a table of your own from the hall's first page.",
             head);
}

// Compares in a time that does not depend on where the keys differ.
bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

bool isTableFile(const std::filesystem::directory_entry& entry, std::string& name) {
    std::error_code error;
    if (!entry.is_regular_file(error) || entry.is_symlink(error)) return false;
    name = entry.path().filename().string();
    return tableFileName(name) == name;
}

// The host's files: the table's settings and saved games, listed, downloaded and uploaded by
// the host's page, with the host's key. The table's folder is the hall's; an upload is
// written whole, then put in place, so the game reads the old file or the new one.
void tableFiles(const ConnectionPtr& c, const Route& route, const http::request<http::string_body>& request) {
    const bool head = request.method() == http::verb::head;
    const std::int64_t now = nowMicroseconds();
    int retrySeconds = 0;
    if (!codeTryAllowed(hallState.tries, c->address, now, retrySeconds)) {
        send(c, http::status::too_many_requests, "{\"error\": \"too many wrong codes or keys\"}\n",
             "application/json", head, {{"Retry-After", std::to_string(retrySeconds)}});
        return;
    }
    const auto it = hallState.tables.find(route.code);
    if (it == hallState.tables.end() || it->second.ending) {
        const bool ended = it != hallState.tables.end() || tableEnded(route.code);
        if (!ended) codeTryFailed(hallState.tries, c->address, now);
        send(c, ended ? http::status::gone : http::status::not_found,
             "{\"error\": \"no such table\"}\n", "application/json", head);
        return;
    }
    const Table& table = it->second;
    const std::string_view authorization = request[http::field::authorization];
    if (!authorization.starts_with("Bearer ") || !sameKey(authorization.substr(7), table.hostKey)) {
        codeTryFailed(hallState.tries, c->address, now);
        send(c, http::status::forbidden, "{\"error\": \"the host's key is needed\"}\n", "application/json", head);
        return;
    }
    const std::filesystem::path folder(table.folder);
    std::error_code error;
    if (route.file.empty()) {
        if (request.method() != http::verb::get && !head) {
            send(c, http::status::method_not_allowed, "", "text/plain", head);
            return;
        }
        std::vector<std::pair<std::string, std::uintmax_t>> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::string name;
            if (isTableFile(entry, name)) files.emplace_back(name, entry.file_size(error));
        }
        std::sort(files.begin(), files.end());
        std::string body = "{\"files\": [";
        for (std::size_t i = 0; i < files.size(); ++i) {
            body += (i > 0 ? ", " : "") + std::string("{\"name\": ") + jsonString(files[i].first) +
                    ", \"size\": " + std::to_string(files[i].second) + "}";
        }
        send(c, http::status::ok, body + "]}\n", "application/json", head);
        return;
    }
    const std::filesystem::path path = folder / route.file;
    if (request.method() == http::verb::get || head) {
        const std::filesystem::directory_entry entry(path, error);
        std::string name;
        if (error || !isTableFile(entry, name)) {
            send(c, http::status::not_found, "{\"error\": \"no such file\"}\n", "application/json", head);
            return;
        }
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        send(c, http::status::ok, std::move(bytes), "application/octet-stream", head,
             {{"Content-Disposition", "attachment; filename=\"" + route.file + "\""}});
        return;
    }
    if (request.method() != http::verb::put) {
        send(c, http::status::method_not_allowed, "", "text/plain", head);
        return;
    }
    // The same name in another case is the same file to the game: the upload replaces it.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name != route.file && tableFileName(name) == route.file)
            std::filesystem::remove(entry.path(), error);
    }
    const std::filesystem::path partial = folder / (".upload-" + route.file);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(request.body().data(), static_cast<std::streamsize>(request.body().size()));
        if (!out.flush()) error = std::make_error_code(std::errc::io_error);
    }
    if (!error) std::filesystem::rename(partial, path, error);
    if (error) {
        std::filesystem::remove(partial, error);
        send(c, http::status::internal_server_error,
             "{\"error\": \"the file could not be written\"}\n", "application/json", false);
        return;
    }
    send(c, http::status::no_content, "", "text/plain", false);
}

void dispatch(const ConnectionPtr& c) {
    const http::request<http::string_body>& request = c->parser.get();
    if (hallState.options.behindProxy) {
        beast::error_code error;
        const auto forwarded = asio::ip::make_address(std::string(request["X-Real-IP"]), error);
        if (!error) c->address = forwarded.to_string();
    }
    const Route route = routeOf(request.target());
    const bool head = request.method() == http::verb::head;
    const bool get = head || request.method() == http::verb::get;
    switch (route.kind) {
    case Route::Kind::Table: toTable(c, route.code, request); return;
    case Route::Kind::Files: tableFiles(c, route, request); return;
    case Route::Kind::FilesScript:
        if (!get) break;
        send(c, http::status::ok, hostFilesScript(), "text/javascript; charset=utf-8", head);
        return;
    case Route::Kind::TableBare: {
        const std::string_view target = request.target();
        const std::size_t query = target.find('?');
        const std::string location = "/t/" + route.code + "/" +
                                     std::string(query == std::string_view::npos ? "" : target.substr(query));
        send(c, http::status::moved_permanently, "", "text/plain", head, {{"Location", location}});
        return;
    }
    case Route::Kind::Landing:
        if (!get) break;
        send(c, http::status::ok, landingPage(), "text/html; charset=utf-8", head);
        return;
    case Route::Kind::Join:
        if (!get) break;
        if (route.code.empty()) {
            sendPage(c, http::status::bad_request, "Not a table's code",
                     "A code is ten letters and digits, as the host's page shows it.", head);
        } else {
            send(c, http::status::see_other, "", "text/plain", head, {{"Location", "/t/" + route.code + "/"}});
        }
        return;
    case Route::Kind::OpenTable:
        if (request.method() != http::verb::post) break;
        openTableFor(c, request);
        return;
    case Route::Kind::NotFound:
        sendPage(c, http::status::not_found, "Not here", "The hall has no such page.", head);
        return;
    }
    sendPage(c, http::status::method_not_allowed, "Not allowed", "The hall does not take that here.", head);
}

// Reads until the head (then, for the hall's own requests, any small body) has come.
void readRequest(const ConnectionPtr& c, bool body = false) {
    c->socket.async_read_some(asio::buffer(c->chunk), [c, body](beast::error_code error, std::size_t n) {
        if (error) {
            closeConnection(c);
            return;
        }
        c->raw.append(c->chunk.data(), n);
        takeRequest(c, body);
    });
}

void takeRequest(const ConnectionPtr& c, bool body) {
    switch (readHead(c->parser, c->raw, c->parsed, body, c->bodyLimit)) {
    case HeadState::NeedMore: readRequest(c, body); return;
    case HeadState::HeadTooLarge:
        send(c, http::status::request_header_fields_too_large, "", "text/plain", false);
        return;
    case HeadState::TooLarge:
        send(c, http::status::payload_too_large, "", "text/plain", false);
        return;
    case HeadState::Bad: send(c, http::status::bad_request, "", "text/plain", false); return;
    case HeadState::Whole: dispatch(c); return;
    case HeadState::Head:
        // A table's request goes on with the head alone; the table reads the rest.
        if (routeOf(c->parser.get().target()).kind == Route::Kind::Table) {
            dispatch(c);
        } else {
            // The host's uploads are the one larger body the hall takes.
            if (routeOf(c->parser.get().target()).kind == Route::Kind::Files)
                c->bodyLimit = kMaxUpload;
            takeRequest(c, true);
        }
        return;
    }
}

void accepted(tcp::socket socket) {
    beast::error_code ignored;
    const std::string peer = socket.remote_endpoint(ignored).address().to_string();
    // Behind a proxy every connection is the proxy's, which bounds each client itself.
    const bool fromOneTooMany = !hallState.options.behindProxy &&
                                hallState.connectionsFrom[peer] >= kMaxConnectionsPerAddress;
    if (hallState.connections >= kMaxConnections || fromOneTooMany) {
        if (hallState.connectionsFrom[peer] == 0) hallState.connectionsFrom.erase(peer);
        socket.close(ignored);
        return;
    }
    ++hallState.connections;
    ++hallState.connectionsFrom[peer];
    socket.set_option(tcp::no_delay(true), ignored);
    auto c = std::make_shared<Connection>(std::move(socket));
    c->peer = peer;
    c->address = peer;
    prepareParser(c->parser);
    armDeadline(c);
    readRequest(c);
}

void acceptNext() {
    hallState.acceptor->async_accept([](beast::error_code error, tcp::socket socket) {
        if (hallState.stopping) return;
        if (!error) accepted(std::move(socket));
        acceptNext();
    });
}

}  // namespace

void startListening() {
    asio::ip::address address;
    unsigned short port = 0;
    platform::parseListenAddress(hallState.options.listen, address, port);
    hallState.acceptor.emplace(hallState.io);
    const tcp::endpoint endpoint(address, port);
    beast::error_code error;
    hallState.acceptor->open(endpoint.protocol(), error);
    if (!error) hallState.acceptor->set_option(asio::socket_base::reuse_address(true), error);
    if (!error) hallState.acceptor->bind(endpoint, error);
    if (!error) hallState.acceptor->listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        hallState.acceptor.reset();
        throw std::runtime_error(
            "cannot serve the hall at " + hallState.options.listen + ": " + error.message());
    }
    acceptNext();
}

unsigned short listeningPort() { return hallState.acceptor->local_endpoint().port(); }

}  // namespace hall
