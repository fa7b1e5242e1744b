// Strangers on the same network, for the table's attack tests and their figures: threads that
// each hold many non-blocking connections to the table (from any loopback source address given)
// and run one script on each again and again until stopped: floods of requests, WebSocket
// upgrades, pings, joins and wrong codes, and connections that hold a slot and say nothing.
// Everything stays on 127.0.0.0/8 and ::1, and ends when the Attack goes out of scope.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/table/protocol.h"

namespace tabletest {

// Whether a message of the table's welcomes the page to its seat (a 'W' among its records).
inline bool welcomed(const std::string& payload) {
    table::PageView view;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload.data());
    return table::applyTableMessage(view, std::span<const std::uint8_t>(bytes, payload.size())) &&
           view.seat != 0;
}

enum class Script {
    Get,              // GET / and read the answer to its end
    UpgradeClose,     // upgrade to the WebSocket, then close at once
    Pings,            // upgrade, never join, and send 125-byte pings without a pause
    JoinLeave,        // upgrade, join as a watcher with the right code, leave
    WrongCode,        // upgrade and join with a wrong code; the answer is counted
    SlowHead,         // a request head that never ends, a byte every half second
    SilentWebSocket,  // upgrade, then say nothing
    Idle,             // connect and say nothing
};

// A masked client frame (opcode 0x2 binary, 0x8 close, 0x9 ping).
inline std::string clientFrame(int opcode, const std::string& payload) {
    std::string frame;
    frame += static_cast<char>(0x80 | opcode);
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    if (payload.size() < 126) {
        frame += static_cast<char>(0x80 | payload.size());
    } else {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(payload.size() >> 8);
        frame += static_cast<char>(payload.size() & 0xFF);
    }
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        frame += static_cast<char>(payload[i] ^ mask[i % 4]);
    return frame;
}

inline std::string upgradeRequest(int port) {
    const std::string host = "127.0.0.1:" + std::to_string(port);
    return "GET /table HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           "Sec-WebSocket-Version: 13\r\n\r\n";
}

inline std::string joinPayload(int seat, const std::string& code) {
    std::string payload = "J";
    payload += static_cast<char>(seat);
    return payload + code;
}

// Whether a socket can be bound to the source address here (127.3.0.1 and the like are not on
// every machine's loopback).
inline bool sourceBindable(const std::string& address) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) return false;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    close(fd);
    return bound;
}

// The process's resident memory now and at its peak, in kB (/proc/PID/status).
struct Memory {
    long residentKb = 0;
    long peakKb = 0;
};
inline Memory memoryOf(pid_t pid) {
    Memory memory;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) memory.residentKb = std::stol(line.substr(6));
        if (line.rfind("VmHWM:", 0) == 0) memory.peakKb = std::stol(line.substr(6));
    }
    return memory;
}

struct AttackCounts {
    std::atomic<long> opened{0};     // connections made
    std::atomic<long> done{0};       // scripts run to their end (pings: the table's pongs)
    std::atomic<long> wrongCode{0};  // WrongCode: answers that the code was wrong (checked)
    std::atomic<long> slowDown{0};   // WrongCode: answers to slow down (not checked)
};

class Attack {
public:
    Attack(int port, Script script, int threads, int connectionsPerThread,
           std::vector<std::string> sources = {}, std::string code = "")
        : port_(port), script_(script), sources_(std::move(sources)), code_(std::move(code)) {
        if (sources_.empty()) sources_.push_back("127.0.0.1");
        for (int i = 0; i < threads; ++i) {
            threads_.emplace_back([this, i, connectionsPerThread] { run(i, connectionsPerThread); });
        }
    }
    ~Attack() { stop(); }
    Attack(const Attack&) = delete;
    Attack& operator=(const Attack&) = delete;

    void stop() {
        stopping_ = true;
        for (std::thread& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
    }

    AttackCounts counts;

private:
    enum class Phase { Closed, Connecting, Running };
    struct Slot {
        int fd = -1;
        Phase phase = Phase::Closed;
        std::string out;        // to send
        std::string in;         // received
        bool headSeen = false;  // the upgrade's answer
        bool joinSent = false;
        bool leaveSent = false;
        std::int64_t nextByteAt = 0;  // SlowHead
    };

    static std::int64_t now() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void closeSlot(Slot& slot) {
        if (slot.fd >= 0) close(slot.fd);
        slot = Slot{};
    }

    void open(Slot& slot, std::size_t source) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) return;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, sources_[source % sources_.size()].c_str(), &local.sin_addr);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return;
        }
        sockaddr_in table{};
        table.sin_family = AF_INET;
        table.sin_port = htons(static_cast<std::uint16_t>(port_));
        inet_pton(AF_INET, "127.0.0.1", &table.sin_addr);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&table), sizeof table) != 0 && errno != EINPROGRESS) {
            close(fd);
            return;
        }
        slot.fd = fd;
        slot.phase = Phase::Connecting;
        ++counts.opened;
    }

    void started(Slot& slot) {
        slot.phase = Phase::Running;
        switch (script_) {
        case Script::Get: slot.out = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; break;
        case Script::SlowHead: slot.out = "GET / HTTP/1.1\r\n"; break;
        case Script::Idle: break;
        default: slot.out = upgradeRequest(port_); break;
        }
    }

    // The payloads of the whole frames received after the upgrade's head (the table's frames
    // are unmasked and short).
    static std::vector<std::string> frames(const std::string& in) {
        std::vector<std::string> payloads;
        const std::size_t head = in.find("\r\n\r\n");
        if (head == std::string::npos) return payloads;
        std::size_t at = head + 4;
        while (in.size() - at >= 2) {
            std::size_t length = static_cast<unsigned char>(in[at + 1]) & 0x7F;
            std::size_t header = 2;
            if (length == 126) {
                if (in.size() - at < 4) break;
                length = static_cast<std::size_t>(static_cast<unsigned char>(in[at + 2])) << 8 |
                         static_cast<unsigned char>(in[at + 3]);
                header = 4;
            } else if (length == 127) {
                break;
            }
            if (in.size() - at < header + length) break;
            payloads.push_back(in.substr(at + header, length));
            at += header + length;
        }
        return payloads;
    }

    // What the script does with what has come; false when the slot is done with (closed).
    bool received(Slot& slot) {
        switch (script_) {
        case Script::UpgradeClose:
            if (slot.in.find("\r\n\r\n") == std::string::npos) return true;
            ++counts.done;
            return false;
        case Script::Pings: {
            // The table's pongs are counted: the pings it answered.
            if (!slot.headSeen) {
                const std::size_t head = slot.in.find("\r\n\r\n");
                if (head == std::string::npos) return true;
                if (slot.in.compare(0, 12, "HTTP/1.1 101") != 0) return false;
                slot.headSeen = true;
                slot.in.erase(0, head + 4);
            }
            std::size_t at = 0;
            while (slot.in.size() - at >= 2) {
                const std::size_t length = static_cast<unsigned char>(slot.in[at + 1]) & 0x7F;
                if (length >= 126 || slot.in.size() - at < 2 + length) break;
                if (static_cast<unsigned char>(slot.in[at]) == 0x8A) ++counts.done;
                at += 2 + length;
            }
            slot.in.erase(0, at);
            return true;
        }
        case Script::JoinLeave:
        case Script::WrongCode: {
            // A page that has left its seat stays at the seat list: this one goes, and comes again.
            if (slot.leaveSent) return false;
            if (slot.in.find("\r\n\r\n") == std::string::npos) return true;
            if (slot.in.compare(0, 12, "HTTP/1.1 101") != 0) return false;
            if (!slot.joinSent) {
                slot.joinSent = true;
                slot.out += clientFrame(
                    0x2, joinPayload(script_ == Script::JoinLeave ? table::kWatch : 1, code_));
                return true;
            }
            for (const std::string& payload : frames(slot.in)) {
                if (script_ == Script::WrongCode && !payload.empty() && payload[0] == 'R' &&
                    payload.size() >= 2) {
                    if (payload[1] == static_cast<char>(table::Refusal::WrongCode))
                        ++counts.wrongCode;
                    if (payload[1] == static_cast<char>(table::Refusal::SlowDown))
                        ++counts.slowDown;
                    ++counts.done;
                    return false;
                }
                if (script_ == Script::JoinLeave && !slot.leaveSent && welcomed(payload)) {
                    slot.leaveSent = true;
                    slot.out += clientFrame(0x2, "X");
                    ++counts.done;
                }
            }
            return true;
        }
        default: slot.in.clear(); return true;
        }
    }

    void run(int thread, int count) {
        std::vector<Slot> slots(static_cast<std::size_t>(count));
        std::size_t nextSource = static_cast<std::size_t>(thread) * 7919;
        // A buffer of pings, sent again and again.
        std::string pings;
        for (int i = 0; i < 64; ++i) pings += clientFrame(0x9, std::string(125, 'p'));
        std::vector<pollfd> polled;
        while (!stopping_) {
            polled.clear();
            for (Slot& slot : slots) {
                if (slot.phase == Phase::Closed) open(slot, nextSource++);
                short events = 0;
                if (slot.phase == Phase::Connecting) events = POLLOUT;
                if (slot.phase == Phase::Running) {
                    events = POLLIN;
                    if (script_ == Script::Pings && slot.headSeen && slot.out.empty())
                        slot.out = pings;
                    if (script_ == Script::SlowHead && now() >= slot.nextByteAt && slot.out.empty()) {
                        slot.out = "X";
                        slot.nextByteAt = now() + 500'000;
                    }
                    if (!slot.out.empty()) events |= POLLOUT;
                }
                polled.push_back({slot.fd, events, 0});
            }
            if (poll(polled.data(), polled.size(), 5) < 0 && errno != EINTR) break;
            for (std::size_t i = 0; i < slots.size(); ++i) {
                Slot& slot = slots[i];
                const short ready = polled[i].revents;
                if (slot.fd < 0 || polled[i].fd != slot.fd || ready == 0) continue;
                if (slot.phase == Phase::Connecting) {
                    int error = 0;
                    socklen_t size = sizeof error;
                    getsockopt(slot.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                    if (error != 0) {
                        closeSlot(slot);
                        continue;
                    }
                    started(slot);
                    continue;
                }
                if ((ready & POLLOUT) != 0 && !slot.out.empty()) {
                    const ssize_t sent = send(slot.fd, slot.out.data(), slot.out.size(), MSG_NOSIGNAL);
                    if (sent > 0) {
                        slot.out.erase(0, static_cast<std::size_t>(sent));
                    } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                        closeSlot(slot);
                        continue;
                    }
                }
                if ((ready & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    char chunk[8192];
                    const ssize_t got = recv(slot.fd, chunk, sizeof chunk, 0);
                    if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
                        if (script_ == Script::Get) ++counts.done;
                        closeSlot(slot);
                        continue;
                    }
                    if (got > 0) {
                        if (slot.in.size() < 65536)
                            slot.in.append(chunk, static_cast<std::size_t>(got));
                        if (!received(slot)) closeSlot(slot);
                    }
                }
            }
        }
        for (Slot& slot : slots) closeSlot(slot);
    }

    int port_;
    Script script_;
    std::vector<std::string> sources_;
    std::string code_;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

}  // namespace tabletest
