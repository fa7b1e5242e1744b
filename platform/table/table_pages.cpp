// The pages' connections: what is due for each page, sent as one message whenever its last one
// has gone, and what each page sends, one bounded message at a time.
#include <algorithm>
#include <span>

#include "platform/table/table_state.h"

namespace table {

namespace {

// When the queue is full the newest event is dropped, so the events already waiting keep their
// order.
void queueInput(int seat, platform::InputEvent event) {
    if (tableState.input.size() >= kMaxQueuedEvents)
        return;  // a flood: the game could not use it anyway
    tableState.input.push_back({seat, std::move(event)});
}

// Runs for frames countFrame() let through, and what a message may do depends on c->seat. A branch
// may close the connection and simply return: readMessages() checks closed and closing before it
// reads again.
void onMessage(const ConnectionPtr& c, std::span<const std::uint8_t> bytes) {
    const std::optional<PageMessage> message = decodePageMessage(bytes);
    if (!message) {
        closeConnection(c);  // a malformed message closes its connection, nothing else
        return;
    }
    if (c->seat == 0) {
        // A page at the seat list may take a seat, answer pings and act as the host; a page
        // that has not joined may only join.
        const bool listed = c->listing && !c->closeAfterWrite;
        // Once closeAfterWrite is set the page is on its way out: listed is false, so a further
        // message, even another join, falls to the last branch and closes it at once.
        if (message->kind == PageMessage::Kind::Join && !c->closeAfterWrite) {
            join(c, *message);
        } else if (listed && message->kind == PageMessage::Kind::Host) {
            hostMessage(c, *message);
        } else if (!listed || (message->kind != PageMessage::Kind::Pong &&
                               message->kind != PageMessage::Kind::Leave)) {
            closeConnection(c);
        }
        return;
    }
    switch (message->kind) {
    case PageMessage::Kind::Join: closeConnection(c); return;  // one join a connection
    case PageMessage::Kind::Host: hostMessage(c, *message); return;
    case PageMessage::Kind::Pong:
        // A pong with another stamp is ignored, since it would be timed from the wrong ping. Sent
        // at 1,000,000 and answered at 1,042,500 microseconds gives 42.5 ms.
        if (message->stamp == c->pingStamp && c->pingSentAt != 0) {
            c->roundTripMilliseconds =
                static_cast<double>(platform::monotonicMicroseconds() - c->pingSentAt) / 1000.0;
        }
        return;
    case PageMessage::Kind::Leave: leave(c); return;
    case PageMessage::Kind::Key: {
        // A watcher's keys and mouse are dropped without closing the connection.
        if (c->seat == kWatch) return;
        std::string text = web::keyText(message->keyCode, message->keyName, message->modifiers);
        if (text.empty()) return;
        platform::InputEvent event;
        event.kind = platform::EventKind::Key;
        event.key = std::move(text);
        queueInput(c->seat, std::move(event));
        return;
    }
    case PageMessage::Kind::Mouse: {
        if (c->seat == kWatch) return;
        web::MouseReport report;
        report.kind = static_cast<web::MouseReport::Kind>(message->mouseKind);
        report.button = message->button;
        report.buttons = message->buttons;
        report.x = message->x;
        report.y = message->y;
        // The pointer's state is kept per connection, and a report that yields no event queues
        // nothing.
        if (auto event = web::trackPointer(c->pointer, report)) queueInput(c->seat, *event);
        return;
    }
    }
}

// Closes the connection once the handler running now is done: the WebSocket's control
// callback may not close the stream it is called from.
void closeSoon(const ConnectionPtr& c) {
    // The closing flag makes repeated calls post one close, and stops readMessages() from starting
    // another read meanwhile.
    if (c->closing || c->closed) return;
    c->closing = true;
    asio::post(tableState.io, [c] { closeConnection(c); });
}

}  // namespace

// Callers set the due flags and call this; what is due goes into one message and its flags are
// cleared. During a write the call returns and the flags wait, until the write's handler calls
// pump() again.
void pump(const ConnectionPtr& c) {
    // The write in flight still reads c->out, so this check must come before the buffer is
    // cleared.
    if (c->closed || !c->ws || c->writing) return;
    std::vector<std::uint8_t>& out = c->out;
    out.clear();
    // The seats before a refusal, so a page refused a seat shows the list as it is.
    if (c->seatsDue) {
        appendSeats(out, seatStates(), watcherCount(), kMaxWatchers);
        c->seatsDue = false;
    }
    if (c->namesDue && (c->seat != 0 || c->listing || c->refusalDue)) {
        appendNames(out, tableState.turnInfo.players, tableState.names);
        c->namesDue = false;
    }
    if (c->refusalDue) {
        appendRefusal(out, *c->refusalDue, c->retryMilliseconds);
        c->refusalDue.reset();
    }
    if (c->welcomeDue) {
        // A watcher holds no seat and gets an empty token. The time a seat is kept goes out in
        // seconds: 300,000,000 microseconds become 300.
        const Token token = c->seat >= 1 && c->seat <= kSeats ? tableState.seats[c->seat - 1].token : Token{};
        appendWelcome(out, c->seat, token, static_cast<int>(kSeatKeptMicroseconds / 1'000'000));
        c->welcomeDue = false;
    }
    if (c->hostTokenDue) {
        appendHostToken(out, tableState.hostToken);
        c->hostTokenDue = false;
    }
    if (c->panelDue && c->host) {
        appendPanel(out, tableState.code, firstJoinLink(), tableState.qrWidth, tableState.qrModules);
        c->panelDue = false;
    }
    if (c->seat != 0) {
        if (c->turnDue) {
            appendTurn(out, tableState.turn, currentPlayingSeat(), keysSeat(seatStates()),
                       tableState.turnPassed);
            c->turnDue = false;
            // Set before the line kind's own block below, so the line kind follows the turn in the
            // same message.
            c->lineKindDue = true;
        }
        if (c->stakeDue) {
            appendStake(out, tableState.turnInfo.horse, tableState.turnInfo.odds,
                        tableState.turnInfo.horseName);
            c->stakeDue = false;
        }
        if (c->lineKindDue) {
            appendLineKind(out, tableState.lineKind);
            c->lineKindDue = false;
        }
        // The frame is built against what this page was last sent, or against nothing when sentAny
        // is false, as after a join. If the table went from frame 7 to 10 during a write, one
        // update covers the whole step.
        if (!c->sentAny || c->sentFrame != tableState.frame) {
            appendFrame(out, c->sentAny ? c->sent.data() : nullptr, tableState.cells.data(),
                        tableState.cursor, tableState.pointerShown);
            c->sent = tableState.cells;
            c->sentAny = true;
            c->sentFrame = tableState.frame;
        }
        for (; c->beepsDue > 0; --c->beepsDue) appendBeep(out);
        for (const auto& [kind, text] : c->announcementsDue) appendAnnouncement(out, kind, text);
        c->announcementsDue.clear();
    }
    if (c->pingDue && (c->seat != 0 || c->listing)) {
        appendPing(out, *c->pingDue);
        // Timed here, not when the ping fell due, so waiting behind an earlier write does not
        // count as round trip.
        c->pingSentAt = platform::monotonicMicroseconds();
        c->pingDue.reset();
    }
    if (c->endDue) {
        appendEnd(out, c->endReason.value_or(EndReason::HostEnded));
        c->endDue = false;
        c->closeAfterWrite = true;
    }
    // A closing page gets its last message first: the write's handler pumps again, finds nothing
    // due and closes here.
    if (out.empty()) {
        if (c->closeAfterWrite) closeConnection(c);
        return;
    }
    c->writing = true;
    c->ws->binary(true);
    c->ws->async_write(asio::buffer(out), [c](beast::error_code error, std::size_t bytes) {
        // Cleared before pump(), which would otherwise return at once and send nothing more.
        c->writing = false;
        if (error) {
            closeConnection(c);
            return;
        }
        c->bytesSent += bytes;
        pump(c);
    });
}

void pumpAll() {
    // pump() may close a connection, which changes the list.
    const std::vector<ConnectionPtr> all = tableState.connections;
    // The copy keeps the connections alive, and one closed by an earlier pump() returns at the
    // first check.
    for (const ConnectionPtr& c : all) pump(c);
}

// Pass a pointer of your own, not an element of tableState.connections: std::erase() shifts those
// elements, and c is used after it.
void closeConnection(const ConnectionPtr& c) {
    if (c->closed) return;
    // Set first, so that repeated calls and the pumpAll() below pass this connection by.
    c->closed = true;
    beast::error_code ignored;
    // The upgrade moved the stream into the WebSocket, so the socket is reached through it from
    // then on.
    if (c->ws) {
        beast::get_lowest_layer(*c->ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(*c->ws).socket().close(ignored);
    } else {
        c->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        c->stream.socket().close(ignored);
    }
    std::erase(tableState.connections, c);
    ++tableState.freedSinceTrim;
    bool changed = c->seat == kWatch;
    if (c->seat >= 1 && c->seat <= kSeats) {
        Seat& seat = tableState.seats[c->seat - 1];
        // A seat now held by another live connection is left alone. Otherwise it turns Away with
        // its token kept, so join() can give it back, and since starts the time it is kept.
        if (seat.page.lock() == c || seat.page.expired()) {
            if (seat.state == SeatState::Playing) {
                seat.state = SeatState::Away;
                seat.since = platform::monotonicMicroseconds();
                changed = true;
            }
        }
    }
    if (changed) {
        // Marks what is due first; pumpAll() then sends it.
        seatsChanged();
        pumpAll();
        showHost();
    }
}

// The refusal is sent before the close; if a write is in flight, it waits for that write to end.
void refuse(const ConnectionPtr& c, Refusal reason, int retryMilliseconds) {
    c->refusalDue = reason;
    c->retryMilliseconds = retryMilliseconds;
    c->closeAfterWrite = true;
    pump(c);
}

// Tells whether the frame may be handled. The control callback ignores the answer and calls this
// for the counting and the close.
bool countFrame(const ConnectionPtr& c) {
    if (c->closed) return false;
    // A page at the seat list has joined the table (its code was right): it has a page's bound.
    if (c->seat == 0 && !c->listing) {
        ++c->framesBeforeJoin;
        if (c->framesBeforeJoin == 1) return true;  // the page's join, whatever comes before
        // Frames 2 to 8 draw on one bucket shared by the pages not joined; the ninth closes the
        // connection without taking a token.
        if (c->framesBeforeJoin <= kMostFramesBeforeJoin &&
            takeToken(tableState.framesBeforeJoin, platform::monotonicMicroseconds(),
                      kFramesBeforeJoinPerSecond, kFramesBeforeJoinBurst)) {
            return true;
        }
        closeSoon(c);
        return false;
    }
    if (takeToken(c->bucket, platform::monotonicMicroseconds(), kMessagesPerSecond, kMessageBurst))
        return true;
    // The 2001st dropped frame closes the connection; until then the excess is just ignored.
    if (++c->dropped > kMostDroppedMessages) closeSoon(c);  // a flood that does not stop
    return false;
}

void readMessages(const ConnectionPtr& c) {
    // async_read() appends to the buffer, so the last message must go first. The bytes given to
    // onMessage() point into it and last until this clear.
    c->buffer.clear();
    c->ws->async_read(c->buffer, [c](beast::error_code error, std::size_t) {
        if (c->closed) return;
        if (error) {
            closeConnection(c);
            return;
        }
        if (!c->ws->got_binary()) {
            closeConnection(c);
            return;
        }
        const auto data = c->buffer.cdata();
        const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data.data()), data.size());
        if (countFrame(c)) onMessage(c, bytes);
        if (!c->closed && !c->closing) readMessages(c);
    });
}

}  // namespace table
