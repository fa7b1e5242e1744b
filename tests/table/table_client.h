// What the table's tests and benchmarks share: the real mudglider-table started in a scratch
// game folder on 127.0.0.1 at a free port, and a page's side of the table's protocol over a
// real WebSocket (Boost.Beast), so every byte goes through the table as a browser's would.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
// Boost after the standard headers it relies on.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/table/protocol.h"
#include "tests/process_end.h"

namespace tabletest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

inline std::int64_t nowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A checked build (AddressSanitizer) keeps freed memory in quarantine and maps shadow memory of
// its own: the table's memory is not the table's there, and goes unmeasured.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

inline constexpr const char* kPageFileNames[] = {
    "table.html",           "page.js",           "page_input.js",
    "page_taps.js",         "page_caller.js",    "page_text.js",
    "page_files.js",        "page_folder.js",    "table.js",
    "table_raster.js",      "table_raster.wasm", "table_sw.js",
    "manifest.webmanifest", "favicon.ico",       "icon-180.png",
    "icon-192.png",         "icon-512.png",      "icon-maskable-512.png",
    "licences.txt"};

// The table's program: MG_TABLE_PROGRAM names another build's (to measure it the same way).
inline std::string tableProgram() {
    const char* other = std::getenv("MG_TABLE_PROGRAM");
    return other != nullptr && *other != '\0' ? other : MG_TABLE_PROGRAM;
}

// How the table's standard output is taken: a pipe, or a terminal (a pty) as the host's.
enum class HostOutput { Pipe, Terminal };

// The table in a fresh folder holding the game's images; ends by SIGKILL when it goes out of
// scope (by its own id), and the folder is removed. Its output is read only until it has
// shown its code and port.
struct TableProcess {
    pid_t pid = -1;
    int port = 0;
    std::string code;
    std::filesystem::path folder;
    int output = -1;  // the table's standard output (a pty's master with HostOutput::Terminal)
    std::string log;

    // `pageFiles` gives some of the page's files contents of their own. HostOutput::Terminal runs
    // it on a pseudo-terminal of its own, as a host runs it, in place of a pipe.
    explicit TableProcess(const std::vector<std::string>& extra = {}, HostOutput how = HostOutput::Pipe,
                          const std::map<std::string, std::string>& pageFiles = {}) {
        const bool onTerminal = how == HostOutput::Terminal;
        char pattern[] = "/tmp/mudglider-table-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no scratch folder");
        folder = pattern;
        for (int n = 1; n <= 5; ++n) {
            const std::string name = "GLID" + std::to_string(n) + ".SCN";
            std::filesystem::copy_file(std::filesystem::path(MG_RUN_DIR) / name, folder / name);
        }
        // The page's files: the tests of the table itself need only their bytes.
        std::filesystem::create_directory(folder / "page");
        for (const char* name : kPageFileNames) {
            std::FILE* file = std::fopen((folder / "page" / name).c_str(), "wb");
            if (file == nullptr) throw std::runtime_error("cannot write the page");
            const auto own = pageFiles.find(name);
            std::fputs(own != pageFiles.end() ? own->second.c_str()
                                              : (std::string("the page's ") + name + "\n").c_str(),
                       file);
            std::fclose(file);
        }
        int pipeEnds[2] = {-1, -1};
        if (onTerminal) {
            pid = forkpty(&output, nullptr, nullptr, nullptr);
        } else {
            if (pipe(pipeEnds) != 0) throw std::runtime_error("no pipe");
            pid = fork();
        }
        if (pid == 0) {
            if (!onTerminal) {
                dup2(pipeEnds[1], STDOUT_FILENO);
                close(pipeEnds[0]);
                close(pipeEnds[1]);
            }
            std::vector<std::string> words = {
                tableProgram(), "--dir",      folder.string(), "--page", (folder / "page").string(),
                "--listen",     "127.0.0.1:0"};
            words.insert(words.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (pid < 0) throw std::runtime_error("no table process");
        if (!onTerminal) {
            close(pipeEnds[1]);
            output = pipeEnds[0];
        }
        // The display's first screen names the port and the code.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (port == 0 || code.empty()) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the table did not start: " + log);
            char chunk[4096];
            const ssize_t n = read(output, chunk, sizeof chunk);
            if (n <= 0) throw std::runtime_error("the table ended at start: " + log);
            log.append(chunk, static_cast<std::size_t>(n));
            if (auto at = log.find("Code:  "); at != std::string::npos) {
                at += 7;
                if (log.compare(at, 4, "\x1b[1m") == 0) at += 4;  // bold on a terminal
                if (log.size() >= at + table::kCodeLength)
                    code = log.substr(at, table::kCodeLength);
            }
            for (const std::string listened : {"http://127.0.0.1:", "http://[::1]:"}) {
                if (const auto at = log.find(listened); at != std::string::npos && port == 0) {
                    const auto from = at + listened.size();
                    const auto end = log.find('/', from);
                    if (end != std::string::npos) port = std::stoi(log.substr(from, end - from));
                }
            }
        }
    }

    ~TableProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0) close(output);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    bool running() { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

    // Reads the table's output until it holds the text (the host's display is written as the
    // seats change), or the time is up.
    bool readLogUntil(const std::string& text, int milliseconds = 5000) {
        const std::size_t from = log.size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (log.find(text, from) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd ready{output, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t n = read(output, chunk, sizeof chunk);
            if (n <= 0) return false;
            log.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    }

    // Sends the signal and waits for the end; returns the exit status (or 128 + signal).
    int endWith(int signal, int seconds = 10) {
        return testing_support::endProcess(pid, signal, seconds);
    }
};

// One page's connection to the table.
struct Page {
    std::string address = "127.0.0.1";  // the table's, as the page reaches it (or "::1")
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
    table::PageView view;
    bool open = false;
    bool closedByTable = false;
    bool reading = false;
    std::int64_t lastMessageAt = 0;
    std::uint64_t bytesReceived = 0;
    std::function<void(Page&)> onMessage;  // after each message is applied

    // Connects and upgrades; false when the table refuses (closed, or a status other than 101).
    // path: the table's WebSocket (a hall's table has its own under /t/CODE/).
    bool connect(int port, const std::string& origin = "", const std::string& path = "/table") {
        beast::error_code error;
        tcp::endpoint endpoint(asio::ip::make_address(address), static_cast<unsigned short>(port));
        beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(5));
        bool done = false;
        beast::get_lowest_layer(ws).async_connect(endpoint, [&](beast::error_code e) {
            error = e;
            done = true;
        });
        runUntil([&] { return done; }, 5000);
        if (!done || error) return false;
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), error);
        const std::string host = (address.find(':') != std::string::npos ? "[" + address + "]" : address) +
                                 ":" + std::to_string(port);
        const std::string from = origin.empty() ? "http://" + host : origin;
        ws.set_option(websocket::stream_base::decorator([from](websocket::request_type& request) {
            request.set(beast::http::field::origin, from);
        }));
        done = false;
        ws.async_handshake(host, path, [&](beast::error_code e) {
            error = e;
            done = true;
        });
        runUntil([&] { return done; }, 5000);
        beast::get_lowest_layer(ws).expires_never();
        if (!done || error) return false;
        ws.binary(true);
        open = true;
        return true;
    }

    void send(const std::vector<std::uint8_t>& bytes) {
        beast::error_code error;
        ws.write(asio::buffer(bytes), error);
        if (error) open = false;
    }
    void send(const table::PageMessage& message) { send(table::encodePageMessage(message)); }

    void join(int seat, const std::string& code, std::optional<table::Token> token = std::nullopt) {
        table::PageMessage message;
        message.kind = table::PageMessage::Kind::Join;
        message.seat = seat;
        message.code = code;
        message.token = token;
        send(message);
    }

    void key(const std::string& code, const std::string& name, int modifiers = 0) {
        table::PageMessage message;
        message.kind = table::PageMessage::Kind::Key;
        message.keyCode = code;
        message.keyName = name;
        message.modifiers = modifiers;
        send(message);
    }

    // Types text as key presses (letters, digits and Enter as "\r").
    void type(const std::string& text) {
        for (char c : text) {
            if (c == '\r') {
                key("Enter", "Enter");
            } else if (c >= '0' && c <= '9') {
                key(std::string("Digit") + c, std::string(1, c));
            } else {
                key(std::string("Key") + static_cast<char>(std::toupper(static_cast<unsigned char>(c))),
                    std::string(1, c));
            }
        }
    }

    void startReading() {
        if (reading || !open) return;
        reading = true;
        buffer.clear();
        ws.async_read(buffer, [this](beast::error_code error, std::size_t) {
            reading = false;
            if (error) {
                open = false;
                closedByTable = true;
                return;
            }
            const auto data = buffer.cdata();
            if (!table::applyTableMessage(view, {static_cast<const std::uint8_t*>(data.data()), data.size()})) {
                throw std::runtime_error("a malformed message from the table");
            }
            lastMessageAt = nowMicroseconds();
            bytesReceived += data.size();
            if (view.ping) {
                table::PageMessage pong;
                pong.kind = table::PageMessage::Kind::Pong;
                pong.stamp = *view.ping;
                view.ping.reset();
                send(pong);
            }
            if (onMessage) onMessage(*this);
            startReading();
        });
    }

    // Runs this page's network until the condition holds or the time is up.
    bool runUntil(const std::function<bool()>& condition, int milliseconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            io.restart();
            io.run_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Runs what has arrived, without waiting.
    void poll() {
        startReading();
        io.restart();
        io.poll();
    }

    // Reads until the condition on the view holds (or the connection ends, or time is up).
    bool readUntil(const std::function<bool(const table::PageView&)>& condition, int milliseconds = 5000) {
        return runUntil(
                   [&] {
                       if (condition(view)) return true;
                       startReading();
                       return !open;
                   },
                   milliseconds) &&
               condition(view);
    }

    // The text of a row of the cells as this page has them (code-page-437 bytes as they are).
    std::string text(int row, int column, int length) const {
        std::string out;
        for (int i = 0; i < length; ++i)
            out += static_cast<char>(view.cells[platform::cellOffset(row, column + i)]);
        return out;
    }
    bool shows(int row, int column, const std::string& text) const {
        return this->text(row, column, static_cast<int>(text.size())) == text;
    }
};

inline std::string rowText(const table::PageView& v, int row, int column, int length) {
    std::string out;
    for (int i = 0; i < length; ++i)
        out += static_cast<char>(v.cells[platform::cellOffset(row, column + i)]);
    return out;
}

inline std::function<bool(const table::PageView&)> showing(int row, int column, std::string text) {
    return [=](const table::PageView& v) {
        return v.frames > 0 && rowText(v, row, column, static_cast<int>(text.size())) == text;
    };
}

// A horse at the finish: its lane's top row dotted all the way from the start (the lanes' top
// rows are 5, 7, ... 21, the track from column 2 to 69).
inline bool raceOver(const table::PageView& v) {
    if (rowText(v, 2, 1, 80).find("AND THEY'RE OFF!") == std::string::npos) return false;
    for (int row = 5; row <= 21; row += 2) {
        if (rowText(v, row, 2, 68) == std::string(68, '.')) return true;
    }
    return false;
}

// A page joined at the seat, with its first screen.
inline std::unique_ptr<Page> seated(TableProcess& table, int seat) {
    auto page = std::make_unique<Page>();
    if (!page->connect(table.port)) throw std::runtime_error("no connection");
    page->join(seat, table.code);
    if (!page->readUntil([&](const table::PageView& v) { return v.seat == seat && v.frames > 0; })) {
        throw std::runtime_error("seat " + std::to_string(seat) + " not given");
    }
    return page;
}

}  // namespace tabletest
