// Key-to-screen latency of the terminal back end: the test card runs in a pty, a key is
// written into the pty, and the time until the frame that echoes it arrives is taken, many
// times over. The card echoes the key's own glyph, so its frame is told apart from a blink.
// Status requests in the output are answered as a terminal answers them.
//   terminal_latency_bench [TERM] [ROUNDS]     (default xterm-256color, 300)
#include <limits.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string besideMe(const char* name) {
    char path[PATH_MAX] = {};
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "";
    return self.substr(0, self.rfind('/') + 1) + name;
}

// Answers the status requests that end in these bytes, however the reads cut them.
void answerRequests(int fd, const char* data, std::size_t size) {
    static std::string tail;
    for (std::size_t i = 0; i < size; ++i) {
        tail = (tail + data[i]).substr(tail.size() >= 4 ? 1 : 0);
        if (tail == "\x1b[5n" && write(fd, "\x1b[0n", 4) != 4) return;
    }
}

// Reads whatever arrives within the time; returns it.
std::string readFor(int fd, int milliseconds) {
    std::string got;
    char buffer[65536];
    auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        pollfd in{fd, POLLIN, 0};
        if (poll(&in, 1, static_cast<int>(left)) <= 0) break;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        answerRequests(fd, buffer, static_cast<std::size_t>(n));
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

}  // namespace

int main(int argc, char** argv) {
    const char* term = argc > 1 ? argv[1] : "xterm-256color";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 300;
    std::string card = besideMe("mudglider-termcheck");
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return 1;
    if (child == 0) {
        setenv("TERM", term, 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        execl(card.c_str(), card.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    readFor(master, 300);  // the first full frame
    const char keys[] = {'x', 'y', 'z'};
    std::vector<double> microseconds;
    char buffer[65536];
    for (int round = 0; round < rounds; ++round) {
        char key = keys[round % 3];
        auto sent = Clock::now();
        if (write(master, &key, 1) != 1) break;
        bool seen = false;
        while (!seen) {
            pollfd in{master, POLLIN, 0};
            if (poll(&in, 1, 1000) <= 0) break;
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            answerRequests(master, buffer, static_cast<std::size_t>(n));
            seen = std::string(buffer, static_cast<std::size_t>(n)).find(key) != std::string::npos;
        }
        auto arrived = Clock::now();
        if (!seen) {
            std::printf("round %d: no echo within a second\n", round);
            break;
        }
        microseconds.push_back(std::chrono::duration<double, std::micro>(arrived - sent).count());
        readFor(master, 5);  // let the frame settle before the next key
    }
    if (write(master, "\x1b\x1b", 2) != 2) kill(child, SIGTERM);
    readFor(master, 200);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    if (microseconds.empty()) return 1;
    std::sort(microseconds.begin(), microseconds.end());
    auto at = [&](double q) {
        return microseconds[static_cast<std::size_t>(q * (microseconds.size() - 1))];
    };
    std::printf("Key-to-screen latency through a pty, TERM=%s, %zu keys: median %.0f us, "
                "90%% %.0f us, min %.0f us, max %.0f us\n",
                term, microseconds.size(), at(0.5), at(0.9), microseconds.front(), microseconds.back());
    return 0;
}
