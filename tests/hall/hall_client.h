// What the hall's tests and benchmark share: the real mudglider-hall started in a scratch
// folder on 127.0.0.1 at a free port with the real mudglider-table as its tables, plain HTTP
// requests to it, and the tables it opens.
#pragma once

#include <fcntl.h>
#include <poll.h>

#include <regex>

#include "tests/process_end.h"
#include "tests/table/table_client.h"

namespace halltest {

using namespace tabletest;

// An HTTP answer: its status, head and body.
struct Answer {
    int status = 0;
    std::string head;
    std::string body;
    std::string header(const std::string& name) const {
        const std::regex line("\r\n" + name + ": ([^\r]*)\r\n", std::regex::icase);
        std::smatch match;
        return std::regex_search(head, match, line) ? match[1].str() : "";
    }
};

// Sends the request bytes as they are and reads the answer until the hall closes.
inline Answer request(int port, const std::string& bytes, int timeoutMilliseconds = 10000) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    asio::write(socket, asio::buffer(bytes));
    std::string all;
    pollfd waiting{socket.native_handle(), POLLIN, 0};
    char chunk[8192];
    for (;;) {
        if (poll(&waiting, 1, timeoutMilliseconds) != 1) break;
        beast::error_code error;
        const std::size_t n = socket.read_some(asio::buffer(chunk), error);
        all.append(chunk, n);
        if (error) break;
    }
    Answer answer;
    const std::size_t end = all.find("\r\n\r\n");
    if (all.starts_with("HTTP/1.1 ") && end != std::string::npos) {
        answer.status = std::stoi(all.substr(9, 3));
        answer.head = all.substr(0, end + 2);
        answer.body = all.substr(end + 4);
    }
    return answer;
}

inline Answer get(int port, const std::string& path, const std::string& extra = "") {
    return request(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\n" + extra + "\r\n");
}

inline Answer post(int port, const std::string& path, const std::string& extra = "") {
    return request(port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\nContent-Length: 0\r\n" + extra + "\r\n");
}

// A JSON answer's string field (the hall's answers are flat objects of plain strings).
inline std::string field(const std::string& json, const std::string& name) {
    const std::regex pattern("\"" + name + "\": \"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? match[1].str() : "";
}

struct OpenedTable {
    std::string code;
    std::string join;
    std::string host;
    table::Token key{};
    pid_t pid = -1;
};

// The hall in a fresh folder; ends by SIGKILL with its tables when it goes out of scope, and
// the folder is removed.
struct HallProcess {
    pid_t pid = -1;
    int port = 0;
    std::filesystem::path folder;
    int output = -1;  // the hall's standard output and error
    std::string log;

    explicit HallProcess(const std::vector<std::string>& extra = {}) {
        char pattern[] = "/tmp/mudglider-hall-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no scratch folder");
        folder = pattern;
        std::filesystem::create_directory(folder / "page");
        for (const char* name : kPageFileNames) {
            std::FILE* file = std::fopen((folder / "page" / name).c_str(), "wb");
            if (file == nullptr) throw std::runtime_error("cannot write the page");
            std::fputs((std::string("the page's ") + name + "\n").c_str(), file);
            std::fclose(file);
        }
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) throw std::runtime_error("no pipe");
        pid = fork();
        if (pid == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            dup2(pipeEnds[1], STDERR_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            std::vector<std::string> words = {MG_HALL_PROGRAM,
                                              "--dir",
                                              folder.string(),
                                              "--page",
                                              (folder / "page").string(),
                                              "--table",
                                              MG_TABLE_PROGRAM,
                                              "--listen",
                                              "127.0.0.1:0"};
            words.insert(words.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        output = pipeEnds[0];
        fcntl(output, F_SETFL, O_NONBLOCK);
        if (!waitForLog([&] { return log.find("(port ") != std::string::npos; }, 20000)) {
            throw std::runtime_error("the hall did not start: " + log);
        }
        port = std::stoi(log.substr(log.find("(port ") + 6));
    }

    ~HallProcess() {
        // SIGTERM: the hall ends its tables; a hall that does not end is killed, and its tables
        // end when their sockets close.
        if (pid > 0 && endWith(SIGTERM) < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0) close(output);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::vector<pid_t> tables;  // every table process the hall said it started

    void readLog() {
        char chunk[4096];
        for (;;) {
            const ssize_t n = read(output, chunk, sizeof chunk);
            if (n <= 0) return;
            log.append(chunk, static_cast<std::size_t>(n));
        }
    }

    bool waitForLog(const std::function<bool()>& condition, int milliseconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            readLog();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            usleep(5'000);
        }
    }

    // Opens a table by POST /tables; throws when the hall does not.
    OpenedTable open() {
        const std::size_t before = log.size();
        const Answer answer = post(port, "/tables");
        if (answer.status != 200)
            throw std::runtime_error("no table: " + std::to_string(answer.status) + " " + answer.body);
        OpenedTable opened;
        opened.code = field(answer.body, "code");
        opened.join = field(answer.body, "join");
        opened.host = field(answer.body, "host");
        const std::size_t at = opened.host.find("#key=");
        if (at == std::string::npos || opened.host.size() != at + 5 + 32)
            throw std::runtime_error("no host key: " + answer.body);
        for (std::size_t i = 0; i < 16; ++i) {
            opened.key[i] =
                static_cast<std::uint8_t>(std::stoi(opened.host.substr(at + 5 + 2 * i, 2), nullptr, 16));
        }
        const std::regex started("a table opened \\(process ([0-9]+)\\)");
        waitForLog([&] { return std::regex_search(log.substr(before), started); }, 5000);
        std::smatch match;
        const std::string after = log.substr(before);
        if (std::regex_search(after, match, started)) {
            opened.pid = std::stoi(match[1].str());
            tables.push_back(opened.pid);
        }
        return opened;
    }

    bool running() { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

    int endWith(int signal, int seconds = 10) {
        return testing_support::endProcess(pid, signal, seconds);
    }
};

// A page of a hall's table, joined at the seat (with the host's key for seat 1), with its
// first screen.
inline std::unique_ptr<Page> seatedAt(int port, const OpenedTable& opened, int seat, bool withKey) {
    auto page = std::make_unique<Page>();
    if (!page->connect(port, "", "/t/" + opened.code + "/table"))
        throw std::runtime_error("no connection");
    page->join(seat, opened.code, withKey ? std::optional<table::Token>(opened.key) : std::nullopt);
    if (!page->readUntil([&](const table::PageView& v) { return v.seat == seat && v.frames > 0; }, 10000)) {
        throw std::runtime_error("seat " + std::to_string(seat) + " not given");
    }
    return page;
}

}  // namespace halltest
