// The seats: who joins at which, who leaves, and the host's display of them.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/table/host_display.h"
#include "platform/table/table_state.h"

namespace table {

namespace {

// At the end, the host's display's last words get this long to go.
constexpr std::int64_t kHostOutputLastWait = 200'000;

}  // namespace

std::array<SeatState, kSeats> seatStates() {
    std::array<SeatState, kSeats> states{};
    for (int i = 0; i < kSeats; ++i) states[i] = tableState.seats[i].state;
    return states;
}

int watcherCount() {
    return static_cast<int>(
        std::count_if(tableState.connections.begin(), tableState.connections.end(),
                      [](const ConnectionPtr& c) { return c->seat == kWatch && !c->closed; }));
}

int pendingCount(const std::string* address) {
    return static_cast<int>(std::count_if(tableState.connections.begin(),
                                          tableState.connections.end(), [&](const ConnectionPtr& c) {
                                              return c->seat == 0 && !c->listing && !c->closed &&
                                                     (address == nullptr || c->address == *address);
                                          }));
}

namespace {

std::string clockText(std::int64_t microseconds) {
    const long seconds = static_cast<long>(microseconds / 1'000'000);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

std::string joinLink(const std::string& host, const std::string& seat) {
    // A hall's table is reached at the hall's address, which comes with its scheme.
    const bool withScheme = host.starts_with("http://") || host.starts_with("https://");
    return (withScheme ? "" : "http://") + host + "/" + (seat.empty() ? "" : "?seat=" + seat) +
           "#" + tableState.code;
}

}  // namespace

void showHost(bool force) {
    if (!tableState.active) return;
    std::vector<std::string> links;
    for (const std::string& host : tableState.hosts) links.push_back(joinLink(host, ""));
    std::vector<SeatLine> lines;
    const std::int64_t now = platform::monotonicMicroseconds();
    const int players = tableState.turnInfo.players;
    const int keys = keysSeat(seatStates());
    for (int i = 0; i < kSeats; ++i) {
        const Seat& seat = tableState.seats[i];
        SeatLine line;
        line.name = (tableState.hostKeys.chosen == i + 1 ? ">" : " ") + std::string("Player ") +
                    std::to_string(i + 1);
        if (!tableState.names[i].empty()) line.state = tableState.names[i] + ": ";
        if (seat.state == SeatState::Free) {
            line.state += "free (the host's keys)";
        } else if (seat.state == SeatState::Away) {
            line.state += "away";
            if (tableState.terminal) {
                line.state += ", kept " +
                              clockText(std::max<std::int64_t>(0, seat.since + kSeatKeptMicroseconds - now));
            }
        } else {
            line.state += "connected";
            // A log (not a terminal) gets a line for each change of the seats, not each second.
            if (const ConnectionPtr page = seat.page.lock(); page && tableState.terminal) {
                line.state += " " + clockText(now - page->joinedAt);
                if (page->roundTripMilliseconds >= 0) {
                    line.state +=
                        ", " + std::to_string(static_cast<int>(page->roundTripMilliseconds + 0.5)) + " ms";
                }
            }
        }
        if (keys == i + 1) line.state += ", has the host's keys";
        if (players > 0 && i + 1 > players && seat.state != SeatState::Free)
            line.state += ", plays from the next new game";
        line.link = joinLink(tableState.hosts.front(), std::to_string(i + 1));
        lines.push_back(line);
    }
    SeatLine watchers;
    watchers.name = " Watchers";
    watchers.state = std::to_string(watcherCount()) + " of " + std::to_string(kMaxWatchers);
    watchers.link = joinLink(tableState.hosts.front(), "watch");
    lines.push_back(watchers);
    std::string screen = hostScreen(tableState.code, links, lines, tableState.terminal);
    if (keys == 0) {
        screen += "\nNobody is seated: the game waits for a player to take a seat.\n";
    } else if (keys != 1) {
        screen += "\nPlayer 1 is not at the table: Player " + std::to_string(keys) +
                  " has the host's keys (the menus,\nthe standings, the race's Esc) until Player 1 is back.\n";
    }
    screen += hostKeysHelp();
    if (!tableState.hostNote.empty()) screen += tableState.hostNote + "\n";
    if (!force && screen == tableState.shownScreen) return;
    tableState.shownScreen = screen;
    // A log, not a screen, gets each change of the seats on its own lines.
    writeHostOutput(tableState.terminal ? "\x1b[H\x1b[2J" + screen : screen + "\n", true);
}

void openHostOutput() {
    HostOutput& output = tableState.output;
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0) {
        output.writable = false;
        return;
    }
    output.fd = STDOUT_FILENO;
    output.way = HostOutput::Way::AsItIs;  // a file on disk is written as it is
    if (S_ISREG(status.st_mode)) return;
    if (S_ISSOCK(status.st_mode)) {
        output.way = HostOutput::Way::Send;
        return;
    }
    // A terminal or a pipe: opened anew, so that only the table's own description of it is
    // non-blocking (the shell's, shared with it, stays as it was).
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    const int fd = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                               (flags >= 0 && (flags & O_APPEND) != 0 ? O_APPEND : 0));
    if (fd >= 0) {
        output.fd = fd;
        output.ownFd = true;
        output.way = HostOutput::Way::Nonblocking;
    } else {
        output.way = HostOutput::Way::Polled;
    }
}

namespace {

// Writes some of the text without blocking: the bytes written, 0 when the output takes none
// now, -1 when it has gone.
ssize_t writeSome(HostOutput& output, const std::string& text) {
    for (;;) {
        ssize_t written = 0;
        switch (output.way) {
        case HostOutput::Way::AsItIs:
        case HostOutput::Way::Nonblocking:
            written = write(output.fd, text.data(), text.size());
            break;
        case HostOutput::Way::Send:
            written = send(output.fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            break;
        case HostOutput::Way::Polled: {
            // Where the output could not be opened anew: a write after poll() says there is
            // room, of no more than a pipe takes at once.
            pollfd ready{output.fd, POLLOUT, 0};
            if (poll(&ready, 1, 0) <= 0 || (ready.revents & POLLOUT) == 0) return 0;
            written = write(output.fd, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
            break;
        }
        }
        if (written >= 0) return written;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

}  // namespace

void flushHostOutput() {
    HostOutput& output = tableState.output;
    while (output.writable && output.fd >= 0) {
        if (output.writing.empty()) {
            if (output.next.empty()) return;
            output.writing.swap(output.next);
            output.next.clear();
        }
        const ssize_t written = writeSome(output, output.writing);
        if (written == 0) return;
        if (written < 0) {
            output.writable = false;  // the terminal hung up, the pipe's reader went
            break;
        }
        output.writing.erase(0, static_cast<std::size_t>(written));
    }
    output.writing.clear();
    output.next.clear();
}

void writeHostOutput(std::string text, bool replacesWaiting) {
    HostOutput& output = tableState.output;
    if (replacesWaiting) {
        output.next = std::move(text);
    } else if (output.next.size() + text.size() <= kMostHostOutput) {
        output.next += text;
    }
    flushHostOutput();
}

void closeHostOutput() {
    HostOutput& output = tableState.output;
    // The last words get a moment to go, no more.
    const std::int64_t until = platform::monotonicMicroseconds() + kHostOutputLastWait;
    flushHostOutput();
    while (output.writable && output.fd >= 0 && !(output.writing.empty() && output.next.empty())) {
        const std::int64_t left = until - platform::monotonicMicroseconds();
        if (left <= 0) break;
        pollfd ready{output.fd, POLLOUT, 0};
        poll(&ready, 1, static_cast<int>(left / 1000) + 1);
        flushHostOutput();
    }
    if (output.ownFd) close(output.fd);
    output = HostOutput{};
}

std::string firstJoinLink() { return joinLink(tableState.hosts.front(), ""); }

int currentPlayingSeat() {
    return playingSeat(tableState.turn, seatStates(), tableState.turnPassed);
}

int listingCount() {
    return static_cast<int>(
        std::count_if(tableState.connections.begin(), tableState.connections.end(),
                      [](const ConnectionPtr& c) { return c->listing && !c->closed; }));
}

void seatsChanged() {
    for (const ConnectionPtr& c : tableState.connections) {
        if (c->seat != 0 || c->listing) c->seatsDue = true;
        if (c->seat != 0) c->turnDue = true;
    }
    checkTurnPassed();
}

void turnChanged() {
    for (const ConnectionPtr& c : tableState.connections) {
        if (c->seat != 0) c->turnDue = true;
    }
    pumpAll();
}

bool checkTurnPassed() {
    bool passed = false;
    if (tableState.turn >= 1 && tableState.turn <= kSeats) {
        const Seat& seat = tableState.seats[tableState.turn - 1];
        passed = seat.state == SeatState::Away &&
                 turnPasses(platform::monotonicMicroseconds(), tableState.turnSince, seat.since,
                            tableState.awayTurnMicroseconds);
    }
    if (passed == tableState.turnPassed) return false;
    tableState.turnPassed = passed;
    return true;
}

namespace {

bool sameToken(const Token& a, const Token& b) {
    return sameCode(std::string(a.begin(), a.end()), std::string(b.begin(), b.end()));
}

// The seat (1 to 5) held (played or kept) for the token, or 0.
int seatOfToken(const Token& token) {
    for (int i = 0; i < kSeats; ++i) {
        const Seat& seat = tableState.seats[i];
        if (seat.state != SeatState::Free && sameToken(seat.token, token)) return i + 1;
    }
    return 0;
}

}  // namespace

void join(const ConnectionPtr& c, const PageMessage& message) {
    const std::int64_t now = platform::monotonicMicroseconds();
    // A page coming back to its seat carries the seat's token, which no guesser has (16 random
    // bytes): it is not slowed by the guessing of others on its network.
    const bool comingBack = message.token && seatOfToken(*message.token) != 0;
    if (!c->listing) {
        std::int64_t retry = 0;
        if (!comingBack && !tryAllowed(tableState.limiter, c->address, now, retry)) {
            refuse(c, Refusal::SlowDown, static_cast<int>((retry + 999) / 1000));
            return;
        }
        if (!sameCode(message.code, tableState.code)) {
            if (!comingBack) tryFailed(tableState.limiter, c->address, now);
            refuse(c, Refusal::WrongCode, 0);
            return;
        }
    } else if (!sameCode(message.code, tableState.code)) {
        closeConnection(c);  // a page at the seat list has shown the right code already
        return;
    }
    int seatNumber = message.seat;
    // A page of the seat's player takes it back by its token, whichever seat it asks for: after
    // a lost connection, and from another tab or a restarted browser of the same device (the
    // page that had it is told, and does not try to take it back).
    if (message.token) {
        for (int i = 0; i < kSeats; ++i) {
            Seat& seat = tableState.seats[i];
            if (seat.state != SeatState::Free && sameToken(seat.token, *message.token)) {
                if (const ConnectionPtr old = seat.page.lock(); old && old != c && !old->closed) {
                    old->seat = 0;  // the old connection gives the seat up without leaving it
                    old->endDue = true;
                    old->endReason = EndReason::SeatTakenBack;
                    pump(old);
                }
                seatNumber = i + 1;
                seat.state = SeatState::Free;
                break;
            }
        }
    }
    if (seatNumber == kAskSeats) {
        if (!c->listing && listingCount() >= kMaxListing) {
            c->seatsDue = true;
            c->closeAfterWrite = true;
            pump(c);
            return;
        }
        c->listing = true;
        c->seatsDue = true;
        c->namesDue = true;
        pump(c);
        return;
    }
    if (seatNumber == kWatch) {
        if (watcherCount() >= kMaxWatchers) {
            c->seatsDue = true;
            refuse(c, Refusal::Full, 0);
            return;
        }
    } else {
        Seat& seat = tableState.seats[seatNumber - 1];
        if (seat.state != SeatState::Free) {
            c->seatsDue = true;
            c->namesDue = true;
            refuse(c, Refusal::SeatTaken, 0);
            return;
        }
        const bool kept = message.token && sameToken(seat.token, *message.token);
        seat.state = SeatState::Playing;
        if (!kept) seat.token = newToken();
        seat.page = c;
        seat.since = now;
        // The first page at seat 1 is the host's: it holds the host's credential from then on.
        if (seatNumber == 1 && !tableState.hostTokenGiven) {
            tableState.hostTokenGiven = true;
            c->hostTokenDue = true;
            c->host = true;
            c->panelDue = true;
        }
    }
    c->listing = false;
    c->seat = seatNumber;
    c->joinedAt = now;
    c->welcomeDue = true;
    c->namesDue = true;
    c->stakeDue = true;
    c->sentAny = false;
    seatsChanged();
    pumpAll();
    showHost();
}

void leave(const ConnectionPtr& c) {
    if (c->seat >= 1 && c->seat <= kSeats) {
        Seat& seat = tableState.seats[c->seat - 1];
        seat = Seat{};
    }
    // The page stays, at the seat list.
    c->seat = 0;
    c->listing = true;
    c->seatsDue = true;
    c->namesDue = true;
    seatsChanged();
    pumpAll();
    showHost();
}

std::string hostAct(HostAction action, int seatNumber) {
    const std::string player = "Player " + std::to_string(seatNumber);
    std::string outcome;
    if (action == HostAction::End) {
        tableState.quitAsked = true;  // the game ends as at the host's quit: every page is told
        return "The table is ending.";
    }
    if (action == HostAction::Show || seatNumber < 1 || seatNumber > kSeats) return "";
    Seat& seat = tableState.seats[seatNumber - 1];
    if (seat.state == SeatState::Free) {
        outcome = player + "'s seat is free already.";
    } else if (action == HostAction::Free && seat.state == SeatState::Playing) {
        outcome = player + " is at the table: W makes them a watcher.";
    } else if (action == HostAction::Free) {
        seat = Seat{};
        outcome = player + "'s seat is free for anyone.";
    } else {
        if (const ConnectionPtr page = seat.page.lock();
            page && !page->closed && seat.state == SeatState::Playing) {
            page->seat = kWatch;
            page->welcomeDue = true;
            page->sentAny = false;
        }
        seat = Seat{};
        outcome = player + " watches now; the seat is free.";
    }
    seatsChanged();
    pumpAll();
    showHost();
    return outcome;
}

void hostMessage(const ConnectionPtr& c, const PageMessage& message) {
    const std::int64_t now = platform::monotonicMicroseconds();
    std::int64_t retry = 0;
    // A wrong credential counts as a wrong code: the same slowing, and the page is let go.
    if (!message.token || !tryAllowed(tableState.limiter, c->address, now, retry) ||
        !sameToken(*message.token, tableState.hostToken)) {
        tryFailed(tableState.limiter, c->address, now);
        closeConnection(c);
        return;
    }
    if (!c->host) {
        c->host = true;
        c->panelDue = true;
        c->seatsDue = true;
    }
    if (message.hostAction == HostAction::Show) {
        c->panelDue = true;
        pump(c);
        return;
    }
    tableState.hostNote = "From the host's page: " + hostAct(message.hostAction, message.seat);
    showHost();
}

}  // namespace table
