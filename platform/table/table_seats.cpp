// The seats: who joins at which, who leaves, and the host's display of them.
#include <algorithm>
#include <cstdio>

#include "platform/table/host_display.h"
#include "platform/table/table_state.h"

namespace table {

std::array<SeatState, kSeats> seatStates() {
    std::array<SeatState, kSeats> states{};
    for (int i = 0; i < kSeats; ++i) states[i] = tableState.seats[i].state;
    return states;
}

int watcherCount() {
    return static_cast<int>(std::count_if(tableState.connections.begin(), tableState.connections.end(),
                                          [](const ConnectionPtr& c) { return c->seat == kWatch && !c->closed; }));
}

int pendingCount(const std::string* address) {
    return static_cast<int>(std::count_if(tableState.connections.begin(), tableState.connections.end(), [&](const ConnectionPtr& c) {
        return c->seat == 0 && !c->closed && (address == nullptr || c->address == *address);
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
    return "http://" + host + "/" + (seat.empty() ? "" : "?seat=" + seat) + "#" + tableState.code;
}

}  // namespace

void showHost(bool force) {
    if (!tableState.active) return;
    std::vector<std::string> links;
    for (const std::string& host : tableState.hosts) links.push_back(joinLink(host, ""));
    std::vector<SeatLine> lines;
    const std::int64_t now = platform::monotonicMicroseconds();
    for (int i = 0; i < kSeats; ++i) {
        const Seat& seat = tableState.seats[i];
        SeatLine line;
        line.name = "Player " + std::to_string(i + 1);
        if (seat.state == SeatState::Free) {
            line.state = i == 0 ? "free (the host's menus)" : "free (played from seat 1)";
        } else if (seat.state == SeatState::Away) {
            line.state = "away";
            if (tableState.terminal) {
                line.state += ", kept " + clockText(std::max<std::int64_t>(0, seat.since + kSeatKeptMicroseconds - now));
            }
        } else {
            line.state = "connected";
            // A log (not a terminal) gets a line for each change of the seats, not each second.
            if (const ConnectionPtr page = seat.page.lock(); page && tableState.terminal) {
                line.state += " " + clockText(now - page->joinedAt);
                if (page->roundTripMilliseconds >= 0) {
                    line.state += ", " + std::to_string(static_cast<int>(page->roundTripMilliseconds + 0.5)) + " ms";
                }
            }
        }
        line.link = joinLink(tableState.hosts.front(), std::to_string(i + 1));
        lines.push_back(line);
    }
    SeatLine watchers;
    watchers.name = "Watchers";
    watchers.state = std::to_string(watcherCount()) + " of " + std::to_string(kMaxWatchers);
    watchers.link = joinLink(tableState.hosts.front(), "watch");
    lines.push_back(watchers);
    const std::string screen = hostScreen(tableState.code, links, lines, tableState.terminal);
    if (!force && screen == tableState.shownScreen) return;
    tableState.shownScreen = screen;
    if (tableState.terminal) {
        std::fputs(("\x1b[H\x1b[2J" + screen).c_str(), stdout);
    } else {
        // A log, not a screen: each change of the seats on its own lines.
        std::fputs((screen + "\n").c_str(), stdout);
    }
    std::fflush(stdout);
}

void seatsChanged() {
    for (const ConnectionPtr& c : tableState.connections) {
        if (c->seat != 0) {
            c->seatsDue = true;
            c->turnDue = true;
        }
    }
}
void join(const ConnectionPtr& c, const PageMessage& message) {
    const std::int64_t now = platform::monotonicMicroseconds();
    std::int64_t retry = 0;
    if (!tryAllowed(tableState.limiter, c->address, now, retry)) {
        refuse(c, Refusal::SlowDown, static_cast<int>((retry + 999) / 1000));
        return;
    }
    if (!sameCode(message.code, tableState.code)) {
        tryFailed(tableState.limiter, c->address, now);
        refuse(c, Refusal::WrongCode, 0);
        return;
    }
    trySucceeded(tableState.limiter, c->address);
    int seatNumber = message.seat;
    // A page that lost its connection takes its seat back by its token, whichever it asks for.
    if (message.token) {
        for (int i = 0; i < kSeats; ++i) {
            Seat& seat = tableState.seats[i];
            if (seat.state != SeatState::Free && sameCode(std::string(seat.token.begin(), seat.token.end()),
                                                          std::string(message.token->begin(), message.token->end()))) {
                if (const ConnectionPtr old = seat.page.lock(); old && old != c) {
                    old->seat = 0;  // the old connection gives the seat up quietly
                    closeConnection(old);
                }
                seatNumber = i + 1;
                seat.state = SeatState::Free;
                break;
            }
        }
    }
    if (seatNumber == kAskSeats) {
        c->seatsDue = true;
        c->closeAfterWrite = true;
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
            refuse(c, Refusal::SeatTaken, 0);
            return;
        }
        const bool sameToken = seat.state == SeatState::Free && message.token &&
                               sameCode(std::string(seat.token.begin(), seat.token.end()),
                                        std::string(message.token->begin(), message.token->end()));
        seat.state = SeatState::Playing;
        if (!sameToken) seat.token = newToken();
        seat.page = c;
        seat.since = now;
    }
    c->seat = seatNumber;
    c->joinedAt = now;
    c->welcomeDue = true;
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
    c->seat = 0;
    c->seatsDue = true;
    c->closeAfterWrite = true;
    seatsChanged();
    pumpAll();
    showHost();
}

}  // namespace table
