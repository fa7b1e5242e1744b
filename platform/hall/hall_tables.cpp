// The tables' processes. Each table is mudglider-table in its own folder under the hall's, with
// one end of a Unix socket (SOCK_SEQPACKET) as its descriptor 3: the first record gives it its
// code and its host's credential, every later one is a page's connection (the descriptor, by
// SCM_RIGHTS) with the bytes of it the hall has read. A table ends by itself (its host ends it,
// or it is idle), when the hall tells it to (SIGTERM), or when it fails; the hall hears of it
// by SIGCHLD, forgets its code and removes its folder.
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/hall/hall.h"
#include "platform/hall/hall_limits.h"

extern char** environ;

namespace hall {

namespace {

std::string hexOf(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

int tablesOpenedBy(const std::string& address) {
    int count = 0;
    for (const auto& [code, table] : hallState.tables) count += table.openedBy == address ? 1 : 0;
    return count;
}

void forgetOldEnded(std::int64_t now) {
    std::erase_if(hallState.ended,
                  [now](const auto& entry) { return now - entry.second > kEndedKeptMicroseconds; });
    while (hallState.ended.size() >= kMaxEndedCodes) {
        auto oldest = hallState.ended.begin();
        for (auto it = hallState.ended.begin(); it != hallState.ended.end(); ++it) {
            if (it->second < oldest->second) oldest = it;
        }
        hallState.ended.erase(oldest);
    }
}

void removeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error)
        std::fprintf(stderr, "mudglider-hall: cannot remove %s: %s\n", folder.c_str(),
                     error.message().c_str());
}

// Starts the table's process; -1 when it cannot be started.
pid_t spawnTable(const std::string& folder, int childSocket) {
    const std::string idle = std::to_string(hallState.options.idleMinutes);
    std::vector<std::string> words = {hallState.options.tableProgram,
                                      "--dir",
                                      folder,
                                      "--hall-socket",
                                      "3",
                                      "--idle-minutes",
                                      idle};
    for (const std::string& name : hallState.options.hostNames) {
        words.push_back("--host-name");
        words.push_back(name);
    }
    if (!hallState.options.pageDir.empty()) {
        words.push_back("--page");
        words.push_back(hallState.options.pageDir);
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The table's socket as its descriptor 3 (a dup2 clears close-on-exec); no terminal, no
    // input; its errors go where the hall's go; nothing else of the hall's goes with it (the
    // listener, other pages' connections, other tables' sockets).
    posix_spawn_file_actions_adddup2(&actions, childSocket, 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The hall ignores SIGPIPE; the table starts with every signal as a program does.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGHUP);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "mudglider-hall: cannot start %s: %s\n", argv[0], std::strerror(error));
        return -1;
    }
    return pid;
}

}  // namespace

bool tableEnded(const std::string& code) { return hallState.ended.contains(code); }

Opened openTable(const std::string& address, const std::string& reachedAt) {
    Opened opened;
    const std::int64_t now = nowMicroseconds();
    if (hallState.stopping || static_cast<int>(hallState.tables.size()) >= hallState.options.maxTables) {
        opened.refusal = "This hall has as many tables open as it can hold.";
        opened.retrySeconds = kFullRetrySeconds;
        return opened;
    }
    if (tablesOpenedBy(address) >= hallState.options.tablesPerAddress) {
        opened.refusal = "Your address has as many tables open as one address may.";
        opened.retrySeconds = kFullRetrySeconds;
        return opened;
    }
    if (!takeOpen(hallState.opens[address], now, opened.retrySeconds)) {
        opened.refusal = "Tables are being opened from your address too fast.";
        return opened;
    }
    // Forgotten once full again: the buckets of addresses that have not opened a table lately.
    if (hallState.opens.size() > 4096) {
        std::erase_if(hallState.opens, [now](const auto& entry) {
            return now - entry.second.last > static_cast<std::int64_t>(kOpenBurst) * kOpenRefillMicroseconds;
        });
    }
    forgetOldEnded(now);
    std::string code;
    do {
        code = newCode(hallState.options.letter);
    } while (hallState.tables.contains(code) || hallState.ended.contains(code));
    std::uint8_t key[16];
    if (getrandom(key, sizeof key, 0) != static_cast<ssize_t>(sizeof key)) {
        opened.refusal = "The hall could not open a table.";
        opened.retrySeconds = 5;
        return opened;
    }

    const std::string folder = hallState.tablesFolder + "/" + code;
    std::error_code folderError;
    if (!std::filesystem::create_directory(folder, folderError)) {
        std::fprintf(stderr, "mudglider-hall: cannot make %s: %s\n", folder.c_str(),
                     folderError.message().c_str());
        opened.refusal = "The hall could not open a table.";
        opened.retrySeconds = 5;
        return opened;
    }
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        removeFolder(folder);
        opened.refusal = "The hall could not open a table.";
        opened.retrySeconds = 5;
        return opened;
    }
    // The table's first record, waiting for it in the socket: 'H', its code, its host's key,
    // the hall's address.
    std::string first = "H" + code;
    first.append(reinterpret_cast<const char*>(key), sizeof key);
    first += reachedAt.substr(0, 255);
    const bool sent = send(ends[0], first.data(), first.size(), MSG_NOSIGNAL) ==
                      static_cast<ssize_t>(first.size());
    const pid_t pid = sent ? spawnTable(folder, ends[1]) : -1;
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        removeFolder(folder);
        opened.refusal = "The hall could not open a table.";
        opened.retrySeconds = 5;
        return opened;
    }
    Table table;
    table.code = code;
    table.pid = pid;
    table.socket = ends[0];
    table.folder = folder;
    table.openedBy = address;
    table.openedAt = now;
    table.hostKey = hexOf(key, sizeof key);
    hallState.tables[code] = table;
    hallState.codeOfPid[pid] = code;
    opened.code = code;
    opened.hostKey = hexOf(key, sizeof key);
    std::fprintf(stderr, "mudglider-hall: a table opened (process %d), %zu open\n",
                 static_cast<int>(pid), hallState.tables.size());
    return opened;
}

bool handOver(Table& table, int fd, std::string_view bytes, bool& busy) {
    busy = false;
    if (table.ending || table.socket < 0) return false;
    std::string record = "C";
    record.append(bytes);
    iovec part{record.data(), record.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    for (;;) {
        if (sendmsg(table.socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return true;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
            busy = true;  // the table has not taken the connections before this one yet
            return false;
        }
        // The table's end is closed: its process has gone, whether or not SIGCHLD has come.
        table.ending = true;
        return false;
    }
}

void endTable(Table& table) {
    if (table.pid > 0 && !table.ending) kill(table.pid, SIGTERM);
    table.ending = true;
}

void tableGone(const std::string& code) {
    const auto it = hallState.tables.find(code);
    if (it == hallState.tables.end()) return;
    Table& table = it->second;
    if (table.socket >= 0) close(table.socket);
    removeFolder(table.folder);
    hallState.codeOfPid.erase(table.pid);
    forgetOldEnded(nowMicroseconds());
    hallState.ended[code] = nowMicroseconds();
    hallState.tables.erase(it);
}

void reapChildren() {
    for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0) return;
        const auto it = hallState.codeOfPid.find(pid);
        if (it == hallState.codeOfPid.end()) continue;
        const std::string code = it->second;
        if (WIFSIGNALED(status) && WTERMSIG(status) != SIGTERM) {
            std::fprintf(stderr, "mudglider-hall: a table's process (%d) ended by signal %d\n",
                         static_cast<int>(pid), WTERMSIG(status));
        } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "mudglider-hall: a table's process (%d) ended with status %d\n",
                         static_cast<int>(pid), WEXITSTATUS(status));
        }
        tableGone(code);
        std::fprintf(stderr, "mudglider-hall: a table ended, %zu open\n", hallState.tables.size());
    }
}

void endAllTables() {
    for (auto& [code, table] : hallState.tables) endTable(table);
    const auto deadline = std::chrono::steady_clock::now() + kTableEndTime;
    while (!hallState.codeOfPid.empty() && std::chrono::steady_clock::now() < deadline) {
        reapChildren();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const auto& [pid, code] : hallState.codeOfPid) kill(pid, SIGKILL);
    while (!hallState.codeOfPid.empty()) {
        const pid_t pid = hallState.codeOfPid.begin()->first;
        waitpid(pid, nullptr, 0);
        tableGone(hallState.codeOfPid.begin()->second);
    }
}

void prepareFolder() {
    const std::filesystem::path folder = std::filesystem::path(hallState.options.dir) / "tables";
    std::filesystem::create_directories(folder);
    // Tables of an earlier run of the hall ended with it: their folders go.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == kCodeLength && normalisedCode(name) == name)
            removeFolder(entry.path().string());
    }
    hallState.tablesFolder = std::filesystem::absolute(folder).string();
}

}  // namespace hall
