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
        return c->seat == 0 && !c->listing && !c->closed && (address == nullptr || c->address == *address);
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
    const int players = tableState.turnInfo.players;
    const int keys = keysSeat(seatStates());
    for (int i = 0; i < kSeats; ++i) {
        const Seat& seat = tableState.seats[i];
        SeatLine line;
        line.name = (tableState.hostKeys.chosen == i + 1 ? ">" : " ") + std::string("Player ") + std::to_string(i + 1);
        if (!tableState.names[i].empty()) line.state = tableState.names[i] + ": ";
        if (seat.state == SeatState::Free) {
            line.state += "free (the host's keys)";
        } else if (seat.state == SeatState::Away) {
            line.state += "away";
            if (tableState.terminal) {
                line.state += ", kept " + clockText(std::max<std::int64_t>(0, seat.since + kSeatKeptMicroseconds - now));
            }
        } else {
            line.state += "connected";
            // A log (not a terminal) gets a line for each change of the seats, not each second.
            if (const ConnectionPtr page = seat.page.lock(); page && tableState.terminal) {
                line.state += " " + clockText(now - page->joinedAt);
                if (page->roundTripMilliseconds >= 0) {
                    line.state += ", " + std::to_string(static_cast<int>(page->roundTripMilliseconds + 0.5)) + " ms";
                }
            }
        }
        if (keys == i + 1) line.state += ", has the host's keys";
        if (players > 0 && i + 1 > players && seat.state != SeatState::Free) line.state += ", plays from the next new game";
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
    if (tableState.terminal) {
        std::fputs(("\x1b[H\x1b[2J" + screen).c_str(), stdout);
    } else {
        // A log, not a screen: each change of the seats on its own lines.
        std::fputs((screen + "\n").c_str(), stdout);
    }
    std::fflush(stdout);
}

std::string firstJoinLink() { return joinLink(tableState.hosts.front(), ""); }

int currentPlayingSeat() { return playingSeat(tableState.turn, seatStates(), tableState.turnPassed); }

int listingCount() {
    return static_cast<int>(std::count_if(tableState.connections.begin(), tableState.connections.end(),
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

}  // namespace

void join(const ConnectionPtr& c, const PageMessage& message) {
    const std::int64_t now = platform::monotonicMicroseconds();
    if (!c->listing) {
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
        if (const ConnectionPtr page = seat.page.lock(); page && !page->closed && seat.state == SeatState::Playing) {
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
