// The table as one of a hall's tables (mudglider-table --hall-socket FD, started by
// mudglider-hall): it listens on no port of its own. The hall's Unix socket (SOCK_SEQPACKET)
// brings it, first, its code, its host's key and the address the hall is reached at, then each
// of its pages' connections as a descriptor (SCM_RIGHTS) with the bytes the hall read of it
// already; the table takes each one over as if it had accepted it. Its pages live under
// /t/CODE/. It has no display of its own (its host's page shows the table), keeps seat 1 for
// the holder of the host's key until the host first comes, and ends when no page has joined
// for the idle time, when the hall's end of the socket closes, or on SIGTERM.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "platform/table/table_state.h"

namespace table {

namespace {

struct HallLink {
    int fd = -1;
    int idleMinutes = 30;
    std::optional<asio::posix::stream_descriptor> socket;
    std::optional<asio::steady_timer> timer;
    std::string prefix;  // "/t/CODE"
    Token hostKey{};
    bool hostCame = false;
    std::int64_t lastJoinedAt = 0;
};
HallLink hall;

constexpr std::size_t kMostRecordBytes = 32768;

// A page connection's descriptor: the table's own from here.
void adopt(int fd, std::string_view bytes) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (address.ss_family != AF_INET && address.ss_family != AF_INET6)) {
        close(fd);
        return;
    }
    tcp::socket socket(tableState.io);
    beast::error_code error;
    socket.assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, error);
    if (error) {
        close(fd);
        return;
    }
    takeConnection(std::move(socket), bytes);
}

void readHall() {
    hall.socket->async_wait(asio::posix::stream_descriptor::wait_read, [](beast::error_code error) {
        if (error || !tableState.active) return;
        static std::vector<char> record(kMostRecordBytes);
        for (;;) {
            iovec part{record.data(), record.size()};
            alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t n = recvmsg(hall.fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {
                tableState.quitAsked = true;  // the hall has gone: so does its table
                return;
            }
            std::vector<int> fds;
            for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
                 header = CMSG_NXTHDR(&message, header)) {
                if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
                const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < count; ++i) {
                    int fd = -1;
                    std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                    fds.push_back(fd);
                }
            }
            const bool whole = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0;
            if (whole && record[0] == 'C' && fds.size() == 1) {
                adopt(fds[0], std::string_view(record.data() + 1, static_cast<std::size_t>(n) - 1));
            } else {
                for (int fd : fds) close(fd);
            }
        }
        readHall();
    });
}

// Once a second: seat 1 kept for the host until the host first comes, and the idle end.
void onHallTick() {
    hall.timer->expires_after(std::chrono::seconds(1));
    hall.timer->async_wait([](beast::error_code error) {
        if (error || !tableState.active) return;
        const std::int64_t now = platform::monotonicMicroseconds();
        Seat& first = tableState.seats[0];
        if (!hall.hostCame) {
            if (first.state == SeatState::Playing && first.token == hall.hostKey) {
                hall.hostCame = true;
            } else if (first.state == SeatState::Away && first.token == hall.hostKey) {
                first.since = now;
            }
        }
        if (std::any_of(tableState.connections.begin(), tableState.connections.end(),
                        [](const ConnectionPtr& c) { return c->seat != 0 && !c->closed; })) {
            hall.lastJoinedAt = now;
        } else if (now - hall.lastJoinedAt > static_cast<std::int64_t>(hall.idleMinutes) * 60'000'000) {
            tableState.quitAsked = true;
        }
        onHallTick();
    });
}

}  // namespace

bool inHall() { return hall.fd >= 0; }

bool takeHallOption(std::string_view name, std::string_view value) {
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    const bool whole = error == std::errc() && end == value.data() + value.size();
    if (name == "--hall-socket") {
        if (!whole || number < 0) return false;  // refused as misuse
        hall.fd = number;
        return true;
    }
    if (name == "--idle-minutes") {
        if (!whole || number < 1 || number > 24 * 60) return false;
        hall.idleMinutes = number;
        return true;
    }
    return false;
}

void startInHall() {
    // The hall's first record is waiting already: 'H', the code, the host's key, the address.
    pollfd waiting{hall.fd, POLLIN, 0};
    if (poll(&waiting, 1, 10'000) != 1)
        throw std::runtime_error("the hall's socket brought nothing");
    std::vector<char> record(1 + kCodeLength + kTokenLength + 256);
    const ssize_t n = recv(hall.fd, record.data(), record.size(), 0);
    if (n < static_cast<ssize_t>(1 + kCodeLength + kTokenLength) || record[0] != 'H') {
        throw std::runtime_error("the hall's socket brought no table");
    }
    const std::string code(record.data() + 1, kCodeLength);
    if (normalisedCode(code) != code) throw std::runtime_error("the hall gave no table's code");
    tableState.code = code;
    std::memcpy(hall.hostKey.data(), record.data() + 1 + kCodeLength, kTokenLength);
    const std::string reachedAt(record.data() + 1 + kCodeLength + kTokenLength,
                                static_cast<std::size_t>(n) - 1 - kCodeLength - kTokenLength);
    hall.prefix = "/t/" + code;
    // The join links are the hall's address and this table's folder on it.
    tableState.hosts = {(reachedAt.empty() ? std::string("127.0.0.1") : reachedAt) + hall.prefix};
    Seat& first = tableState.seats[0];
    first.state = SeatState::Away;
    first.token = hall.hostKey;
    first.since = platform::monotonicMicroseconds();
    hall.lastJoinedAt = first.since;
    hall.socket.emplace(tableState.io, hall.fd);
    hall.socket->non_blocking(true);
    hall.timer.emplace(tableState.io);
    readHall();
    onHallTick();
}

std::string localPath(const std::string& path) {
    if (!inHall()) return path;
    if (!path.starts_with(hall.prefix + "/")) return "";
    return path.substr(hall.prefix.size());
}

}  // namespace table
