// The HTTP side: the listener, the fixed list of files, and the upgrade to the table's
// WebSocket. One request a connection; a page's WebSocket is handed to table_pages.cpp.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/table/host_display.h"
#include "platform/table/table_state.h"

namespace table {

namespace {

struct PageFile {
    const char* path;      // as requested
    const char* fileName;  // in the page folder
    const char* type;
};

// The fixed list of files the table serves. The page is the browser build's; its program
// (mudglider.js) is the table's client, which draws the cells the table sends, and its worker
// (sw.js) the table's own, which keeps nothing: a table is played live. The manifest and the
// icons let a phone keep the table's page as an app; the licences are the page's.
constexpr std::array<PageFile, 15> kPageFiles = {{
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/page.js", "page.js", "text/javascript; charset=utf-8"},
    {"/mudglider.data", "mudglider.data", "application/octet-stream"},
    {"/mudglider.js", "table.js", "text/javascript; charset=utf-8"},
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

bool served(std::string_view path) {
    return std::any_of(kPageFiles.begin(), kPageFiles.end(), [&](const PageFile& file) { return path == file.path; });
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
        auto timer = std::make_shared<asio::steady_timer>(tableState.io, kJoinTimeout);
        timer->async_wait([c, timer](beast::error_code waitError) {
            if (!waitError && c->seat == 0 && !c->listing) closeConnection(c);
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
                sendResponse(c, http::status::ok, &tableState.files.at(file.fileName), file.type, head);
                return;
            }
        }
        sendResponse(c, http::status::not_found, nullptr, nullptr, head);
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
            if (std::string_view(file.fileName) == "index.html") bytes = withServedPreloadsOnly(std::move(bytes));
            tableState.files[file.fileName] = std::move(bytes);
        }
    }
}

void startListening() {
    asio::ip::address address;
    unsigned short port = 0;
    parseListen(tableState.listen, address, port);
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
    tableState.hosts.clear();
    for (const std::string& host : reachableAddresses(address.to_string())) {
        const bool six = host.find(':') != std::string::npos;
        tableState.hosts.push_back((six ? "[" + host + "]" : host) + ":" + std::to_string(actualPort));
    }
    acceptNext();
}

void takeConnection(tcp::socket socket) {
    beast::error_code ignored;
    const std::string address = socket.remote_endpoint(ignored).address().to_string();
    if (static_cast<int>(tableState.connections.size()) >= kMaxConnections || pendingCount(nullptr) >= kMaxPending ||
        pendingCount(&address) >= kMaxPendingPerAddress) {
        socket.close(ignored);  // the table is as full as it lets itself be
        return;
    }
    // Frames are small and must go at once, not wait for the last one's answer.
    socket.set_option(tcp::no_delay(true), ignored);
    auto c = std::make_shared<Connection>(std::move(socket));
    c->address = address;
    tableState.connections.push_back(c);
    readRequest(c);
}

}  // namespace table
