// Fuzz target for what reaches the table from a stranger before a join: the bytes of one
// connection (a request head, an upgrade request and WebSocket frames after it) sent to the
// real table running on 127.0.0.1 in this process, with its own limits in force (a wrong code
// counts against the wrong-code limit as any other). The table answers with one response at
// most, of no more than its largest file, and once the stranger has said all it will, the
// table lets the connection go and keeps nothing of it.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/table/table_state.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

constexpr std::size_t kMostInput = 64 * 1024;
// A response's head beside its body.
constexpr std::size_t kMostResponseHead = 2048;

std::size_t largestFile = 0;

// A connection to the table, from the next of many loopback addresses where they can be
// bound (each input is a connection of its own, and the ones the table closed wait in
// TIME_WAIT for a while); -1 when none can be made.
int connectToTable() {
    static unsigned next = 0;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ++next;
    source.sin_addr.s_addr = htonl(0x7F000000u | ((next % 64) << 8) | (1 + next / 64 % 250));  // 127.0.N.M
    bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source);  // else the system's choice
    sockaddr_in table{};
    table.sin_family = AF_INET;
    table.sin_port = htons(table::tableState.acceptor->local_endpoint().port());
    table.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&table), sizeof table) != 0) {
        close(fd);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The table's display goes nowhere (it opens its output as it starts: /dev/null, then
    // standard output is the runner's again); its page is a small file for each it serves.
    const int out = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (out < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) std::abort();
    close(null);
    const std::string page = scratchFolder() + "/page";
    std::filesystem::create_directories(page);
    for (const table::PageFile& served : table::kPageFiles) {
        const char* name = served.fileName;
        std::FILE* file = std::fopen((page + "/" + name).c_str(), "wb");
        if (file == nullptr) std::abort();
        const std::string text = std::string("the page's ") + name + "\n";
        std::fputs(text.c_str(), file);
        std::fclose(file);
        largestFile = std::max(largestFile, text.size());
    }
    platform::takeOption("--listen", "127.0.0.1:0");
    platform::takeOption("--page", page);
    platform::start();
    if (dup2(out, STDOUT_FILENO) < 0) std::abort();
    close(out);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace table;
    const std::size_t before = tableState.connections.size();
    const int fd = connectToTable();
    if (fd < 0) return 0;
    // The head first; what follows it once the table has answered, as a browser waits for its
    // WebSocket to open before it sends a frame.
    std::string input(reinterpret_cast<const char*>(data), std::min(size, kMostInput));
    std::string after;
    if (const std::size_t head = input.find("\r\n\r\n"); head != std::string::npos) {
        after = input.substr(head + 4);
        input.resize(head + 4);
    }
    std::string answer;
    bool ended = false;
    bool shut = false;
    auto headSentBy = std::chrono::steady_clock::now();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ended) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "the table held the connection after the stranger had said all\n");
            std::abort();
        }
        if (!input.empty()) {
            headSentBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            const ssize_t sent = send(fd, input.data(), input.size(), MSG_NOSIGNAL);
            if (sent > 0) input.erase(0, static_cast<std::size_t>(sent));
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                input.clear();  // the table closed first
        }
        // (A head the table is still reading, its parser's view of the end being another, gets
        // the rest after a moment.)
        if (input.empty() && !after.empty() &&
            (answer.find("\r\n\r\n") != std::string::npos || std::chrono::steady_clock::now() > headSentBy)) {
            input.swap(after);
        }
        if (input.empty() && after.empty() && !shut) {
            shutdown(fd, SHUT_WR);
            shut = true;
        }
        // The game's wait: the network runs in its slices meanwhile.
        platform::nextEvent(1);
        char chunk[65536];
        for (;;) {
            const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                answer.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) ended = true;
            break;
        }
    }
    close(fd);
    // Whatever it was, it gets one answer at most, bounded, and leaves nothing behind.
    if (countOf(answer, "HTTP/1.1 ") > 1) std::abort();
    if (answer.size() > kMostResponseHead + largestFile + 4096) std::abort();
    while (tableState.connections.size() > before && std::chrono::steady_clock::now() < deadline) {
        platform::nextEvent(1);
    }
    if (tableState.connections.size() > before) std::abort();
    return 0;
}
