// The terminal back end: the 80 x 25 cell buffer drawn on the controlling terminal through
// ncursesw's terminfo layer, keys and mouse reports read back from it. What the terminal shows
// is kept cell by cell, so that each frame sends only the cells that changed, in one write; the
// output never blocks the game, and frames wait while the terminal has not read the ones before.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/system_clock.h"
#include "platform/terminal/terminal_flow.h"
#include "platform/terminal/terminal_frame.h"
#include "platform/terminal/terminal_glyphs.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_stats.h"
#include "platform/terminal/terminal_terminfo.h"

namespace terminal {
namespace {

using platform::CursorMark;
using platform::CursorShape;
using platform::InputEvent;

constexpr int kCells = platform::kCellCount;
// How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
constexpr int kEscapeDelayMs = 25;
// How long stopping waits for the answers to status requests still on their way, so that they
// never reach the shell.
constexpr std::int64_t kLastAnswersWaitMicroseconds = 1'000'000;

// Button-event tracking with SGR reports: presses, releases and drags, at any column.
constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// GNU screen holds a lone Esc for as long as its window asks for mouse reports, in any mode,
// and lets it go only with the next key: a race could not be called off. Where the terminal
// says it is screen, the reports are asked for only while the pointer is shown (the race
// hides it), and Esc then comes after screen's own wait for a key's sequence (maptimeout).

struct Terminal {
    terminal::Capabilities caps;
    bool utf8 = true;               // the locale encodes characters as UTF-8
    bool pointerAvailable = false;  // the terminal is asked for mouse reports
    bool mouseWhileShown = false;   // only while the pointer is shown (the terminal is GNU screen)
    bool mouseReporting = false;    // the terminal has been asked for them and not told to stop

    int rows = 25;  // terminal size
    int columns = 80;
    int originRow = 0;  // terminal cell of the screen's top-left cell, 0-based
    int originColumn = 0;
    bool fits = true;           // the whole 80 x 25 screen fits on the terminal
    bool messageShown = false;  // the "too small" message is on the terminal
    bool quitAsked = false;     // a quit key was typed on that message
    bool needFullRedraw = true;

    std::array<std::uint8_t, platform::kCellBytes> cells{};  // the last frame handed in
    bool haveFrame = false;
    CursorMark cursor;
    bool pointerShown = false;
    bool frameBlinks = false;  // some cell of the last frame blinks
    bool blinkVisible = true;  // the blink phase the terminal's cells were drawn in

    terminal::TerminalView view;  // what the terminal shows, and its cursor and colours
    CursorShape shownShape = CursorShape::Hidden;
    bool frameWaiting = false;    // the newest frame is not yet sent (the terminal is behind)
    bool inputHandedOut = false;  // an input event went to the game since it last handed in a frame
    bool cellsAnswer = false;     // the cells handed in since the last frame went may answer it
    std::string unsent;           // output the terminal has not taken yet (it was not writable)
    terminal::OutputFlow flow;

    terminal::KeyDecoder decoder;
    terminal::PointerTracker tracker;  // what the game was told: buttons, and the mark's cell
    std::deque<InputEvent> ready;      // decoded events not yet handed out
    std::int64_t pendingSince = 0;     // when the decoder began holding half a sequence
    std::int64_t answerPieceAt = -1;   // when the first piece of an answer still unfinished came
    bool motionSeen = false;           // the terminal reports pointer motion

    std::int64_t pausedMicroseconds = 0;  // time spent too small, kept off the steady clock
    std::int64_t pauseStarted = 0;

    terminal::OutputStats stats;
};

Terminal terminalState;  // the terminal as the game last drew it, and its input
using platform::monotonicMicroseconds;

// Writes what the terminal takes now without waiting; the rest waits in terminalState.unsent for
// the terminal to be writable.
void flushUnsent() {
    while (!terminalState.unsent.empty()) {
        ssize_t sent = ::write(session.fd, terminalState.unsent.data(), terminalState.unsent.size());
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                terminalState.unsent.clear();  // the terminal has gone
            return;
        }
        terminalState.stats.bytes += sent;
        terminalState.unsent.erase(0, static_cast<std::size_t>(sent));
    }
}

void send(const std::string& text) {
    if (session.fd < 0 || text.empty()) return;
    ++terminalState.stats.writes;
    terminal::noteSent(terminalState.flow, static_cast<long long>(text.size()), monotonicMicroseconds());
    terminalState.unsent += text;
    flushUnsent();
}

void updateGeometry() {
    winsize size{};
    if (::ioctl(session.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        terminalState.rows = size.ws_row;
        terminalState.columns = size.ws_col;
        session.columns = size.ws_col;
    }
    bool fitted = terminalState.fits;
    terminalState.fits = terminalState.rows >= platform::kRows && terminalState.columns >= platform::kColumns;
    terminalState.originRow = terminalState.fits ? (terminalState.rows - platform::kRows) / 2 : 0;
    terminalState.originColumn = terminalState.fits ? (terminalState.columns - platform::kColumns) / 2 : 0;
    std::int64_t now = monotonicMicroseconds();
    if (fitted && !terminalState.fits) terminalState.pauseStarted = now;
    if (!fitted && terminalState.fits)
        terminalState.pausedMicroseconds += now - terminalState.pauseStarted;
    terminalState.needFullRedraw = true;
    terminalState.messageShown = false;
}

terminal::Layout layout() {
    terminal::Layout where;
    where.caps = &terminalState.caps;
    where.utf8 = terminalState.utf8;
    where.rows = terminalState.rows;
    where.columns = terminalState.columns;
    where.originRow = terminalState.originRow;
    where.originColumn = terminalState.originColumn;
    return where;
}

void hideCursor(std::string& out) {
    if (terminalState.shownShape != CursorShape::Hidden) out += terminalState.caps.hideCursor;
    terminalState.shownShape = CursorShape::Hidden;
}

// A terminal smaller than the screen shows why the game has stopped, word-wrapped to its width,
// and how to leave without enlarging it, in the terminal's own colours: a black background
// under the terminal's own text colour is black on black on a light terminal.
void showTooSmall(std::string& out) {
    out += terminalState.caps.resetAttributes + terminalState.caps.originalColours +
           terminalState.caps.clearScreen;
    terminal::forgetView(terminalState.view);
    // Always sent: a resize forgets which shape the terminal shows, and a cursor left on
    // from a line being typed would sit at the end of the message.
    out += terminalState.caps.hideCursor;
    terminalState.shownShape = CursorShape::Hidden;
    std::string text = "Mud Glider needs a terminal of at least 80 x 25; this one is " +
                       std::to_string(terminalState.columns) + " x " + std::to_string(terminalState.rows) +
                       ". Please enlarge it, or press Q or Esc to quit.";
    std::vector<std::string> lines;
    std::string line;
    std::size_t width = static_cast<std::size_t>(terminalState.columns);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word.substr(0, width);
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    int top = std::max(0, (terminalState.rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < terminalState.rows; ++i) {
        std::string shown = lines[i].substr(0, width);
        int column = std::max(0, (terminalState.columns - static_cast<int>(shown.size())) / 2);
        out += terminal::cursorTo(top + static_cast<int>(i), column);
        out += shown;
    }
    terminal::forgetView(terminalState.view);
    terminalState.messageShown = true;
}

// The cells as the terminal should show them now: blinking cells drawn and blanked in turn by
// the blink phase (platform::kBlinkPhaseMilliseconds), since the terminal's own blink
// attribute is ignored by too many terminals to rely on; and the pointer's mark where the
// pointer is.
void wantedCells(std::array<std::uint16_t, kCells>& wanted) {
    terminalState.blinkVisible = platform::blinkPhaseVisible(monotonicMicroseconds());
    const terminal::PointerTracker& pointer = terminalState.tracker;  // the mark stands on its cell
    int mark = terminalState.pointerShown && terminalState.motionSeen
                   ? (pointer.row - 1) * platform::kColumns + (pointer.column - 1)
                   : -1;
    bool blinks = false;
    for (int i = 0; i < kCells; ++i) {
        std::uint8_t glyph = terminalState.cells[2 * i];
        std::uint8_t attribute = terminalState.cells[2 * i + 1];
        if (platform::blinks(attribute)) {
            blinks = true;
            if (!terminalState.blinkVisible) glyph = ' ';
            attribute &= static_cast<std::uint8_t>(~platform::kBlinkBit);
        }
        if (i == mark) attribute = platform::pointerMarked(attribute);
        wanted[i] = terminal::shownCell(glyph, attribute);
    }
    terminalState.frameBlinks = blinks;
}

// The text cursor: hidden, or shown in its shape on its cell.
void drawCursorMark(std::string& out) {
    CursorShape want = terminalState.haveFrame ? terminalState.cursor.shape : CursorShape::Hidden;
    if (want == CursorShape::Hidden) {
        hideCursor(out);
        return;
    }
    int row = terminalState.originRow + std::clamp(terminalState.cursor.row, 1, platform::kRows) - 1;
    int column = terminalState.originColumn +
                 std::clamp(terminalState.cursor.column, 1, platform::kColumns) - 1;
    if (want != terminalState.shownShape) {
        const std::string& shape = want == CursorShape::Block ? terminalState.caps.blockShape
                                                              : terminalState.caps.underlineShape;
        // Shown first: cnorm may reset what the shape set (xterm's stops the blinking), and
        // some terminals' cvvis does not show a hidden cursor on its own.
        out += terminalState.caps.showCursor;
        if (!shape.empty()) {
            out += shape;
        } else if (want == CursorShape::Block) {
            out += terminalState.caps.blockCursor;
        }
        terminalState.shownShape = want;
    }
    terminal::placeCursor(out, layout(), terminalState.view, row, column);
}

// A frame that takes longer than this on the link sends the screen's news first.
constexpr double kNewsFirstSeconds = 0.1;

// What differs between the newest frame and what the terminal shows, as the bytes of one frame;
// what the terminal will show is taken as shown.
std::string composeFrame(bool newsFirst) {
    std::string out;
    if (!terminalState.fits) {
        if (!terminalState.messageShown) showTooSmall(out);
        return out;
    }
    if (terminalState.needFullRedraw) {
        terminal::clearTerminal(out, layout(), terminalState.view);
        terminalState.needFullRedraw = false;
    }
    if (terminalState.haveFrame) {
        std::array<std::uint16_t, kCells> wanted;
        wantedCells(wanted);
        terminal::drawCells(out, layout(), terminalState.view, wanted.data(), newsFirst);
    }
    drawCursorMark(out);
    return out;
}

// What composeFrame changes, to take a frame back that does not go after all.
struct FrameSnapshot {
    terminal::TerminalView view;
    CursorShape shownShape = CursorShape::Hidden;
    bool needFullRedraw = false;
    bool messageShown = false;
};

FrameSnapshot snapshot() {
    return {terminalState.view, terminalState.shownShape, terminalState.needFullRedraw,
            terminalState.messageShown};
}

void restore(const FrameSnapshot& before) {
    terminalState.view = before.view;
    terminalState.shownShape = before.shownShape;
    terminalState.needFullRedraw = before.needFullRedraw;
    terminalState.messageShown = before.messageShown;
}

// The newest frame waits for the terminal; an answer must be on its way for what it waits on
// (the bytes a small frame sent since the last request are covered by none).
void holdFrame(std::int64_t now) {
    terminalState.frameWaiting = true;
    terminal::OutputFlow& flow = terminalState.flow;
    terminal::noteHeld(flow);
    if (terminalState.unsent.empty() && flow.requests.empty() && terminal::wantsRequest(flow, now)) {
        terminal::noteSent(flow, static_cast<long long>(terminal::kStatusRequest.size()), now);
        terminal::noteRequest(flow, now);
        terminalState.unsent += terminal::kStatusRequest;
        flushUnsent();
    }
}

// The line's speed as the tty reports it, in baud (0 when it has none).
long lineBaud(const termios& modes) {
    static const std::pair<speed_t, long> kSpeeds[] = {
        {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},     {B150, 150},
        {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},   {B1800, 1800},
        {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200}, {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
    };
    const speed_t speed = ::cfgetospeed(&modes);
    for (const auto& [constant, baud] : kSpeeds) {
        if (constant == speed) return baud;
    }
    return 0;
}

// Where the terminal gives no answers, how far the line has read, from its rate and from the
// bytes its driver says it still holds (a serial line's; a pseudo-terminal says none).
void followLine(std::int64_t now) {
    if (!terminal::pacedByLine(terminalState.flow)) return;
    int queued = 0;
    if (::ioctl(session.fd, TIOCOUTQ, &queued) != 0) queued = 0;
    terminal::followLine(
        terminalState.flow, now,
        static_cast<long long>(queued) + static_cast<long long>(terminalState.unsent.size()));
}

// Sends what differs between the newest frame and what the terminal shows, as one frame, when
// the terminal has read enough of what went before (or the frame is small and the link should
// have read everything before it by now); otherwise the frame waits.
void render() {
    if (session.fd < 0) return;
    std::int64_t now = monotonicMicroseconds();
    followLine(now);
    terminal::OutputFlow& flow = terminalState.flow;
    const bool writable = terminalState.unsent.empty();
    const bool byWindow = writable && terminal::mayDraw(flow);
    // A frame that may answer the player: a key's echo, the blink turned.
    const bool answersPlayer = terminalState.cellsAnswer || terminalState.inputHandedOut ||
                               (terminalState.haveFrame && terminalState.frameBlinks &&
                                terminalState.blinkVisible != platform::blinkPhaseVisible(now));
    const bool smallOnly = writable && !byWindow && terminal::maySendSmall(flow, now, answersPlayer);
    if (!byWindow && !smallOnly) {
        holdFrame(now);
        return;
    }
    terminalState.frameWaiting = false;
    // Kept only where the frame may be taken back or written again in another order (a copy of
    // what the terminal shows is no cost worth paying on every frame of a fast link).
    const bool mayRedo = smallOnly || terminal::frameIsSlow(flow, 4 * kCells, kNewsFirstSeconds);
    FrameSnapshot before;
    if (mayRedo) before = snapshot();
    std::string out = composeFrame(false);
    if (smallOnly && static_cast<long long>(out.size()) > terminal::kSmallFrameBytes) {
        restore(before);
        holdFrame(now);
        return;
    }
    terminalState.cellsAnswer = false;
    if (smallOnly) terminal::noteSmallFrame(flow, static_cast<long long>(out.size()));
    if (mayRedo && terminal::frameIsSlow(flow, static_cast<long long>(out.size()), kNewsFirstSeconds)) {
        restore(before);
        out = composeFrame(true);
    }
    if (out.empty()) return;
    std::string text;
    if (terminal::wantsLeadingRequest(flow, now)) {
        // On an idle link, a request ahead of the frame measures the round trip.
        text = terminal::kStatusRequest;
        terminal::noteSent(flow, static_cast<long long>(text.size()), now);
        terminal::noteRequest(flow, now);
    }
    terminal::noteSent(flow, static_cast<long long>(out.size()), now);
    text += out;
    if (terminal::wantsRequest(flow, now)) {
        text += terminal::kStatusRequest;
        terminal::noteSent(flow, static_cast<long long>(terminal::kStatusRequest.size()), now);
        terminal::noteRequest(flow, now);
    }
    ++terminalState.stats.writes;
    terminalState.unsent += text;
    flushUnsent();
}

// A frame that waited goes out once the terminal has caught up.
void renderIfWaiting() {
    if (terminalState.frameWaiting) render();
}

// A lone Esc waits the escape delay for the rest of a key's sequence; while a status answer is
// awaited, an Esc that may be the answer's first byte waits for as long as answers have been
// seen to take to arrive whole.
std::int64_t escapeDeadline() {
    bool mayBeAnswer = terminal::answerAwaited(terminalState.flow) &&
                       terminal::pendingMayBeStatus(terminalState.decoder);
    std::int64_t wait = mayBeAnswer ? terminal::answerHold(terminalState.flow)
                                    : std::int64_t{kEscapeDelayMs} * 1000;
    return terminalState.pendingSince + wait;
}

// Mouse reports on or off as the pointer is shown, where the terminal holds Esc while they are
// on. A button held when they stop is let go, as no release would come.
void followPointerShown() {
    if (!terminalState.mouseWhileShown || !terminalState.pointerAvailable) return;
    const bool wanted = terminalState.pointerShown;
    if (wanted == terminalState.mouseReporting) return;
    terminalState.mouseReporting = wanted;
    send(wanted ? kMouseOn : kMouseOff);
    terminal::PointerTracker& tracker = terminalState.tracker;
    if (wanted || (!tracker.heldLeft && !tracker.heldRight)) return;
    tracker.heldLeft = tracker.heldRight = false;
    InputEvent release;
    release.kind = platform::EventKind::Pointer;
    release.row = tracker.row;
    release.column = tracker.column;
    terminalState.ready.push_back(release);
}

// Ctrl+Z suspends the game, as in any program the terminal's shell can stop.
const std::string kSuspendKey = "\x1a";

// Q, Esc and Ctrl+C: the keys that quit from the "too small" message.
bool isQuitKey(const std::string& key) {
    return key == "q" || key == "Q" || key == "\x1b" || key == "\x03";
}

void takeDecoded(std::vector<terminal::Decoded>& decoded) {
    for (const terminal::Decoded& item : decoded) {
        if (item.kind == terminal::Decoded::Kind::Status) {
            terminal::noteAnswer(terminalState.flow, monotonicMicroseconds());
            renderIfWaiting();
            continue;
        }
        if (item.kind == terminal::Decoded::Kind::Identity) {
            if (item.identity == terminal::kGnuScreenIdentity && !terminalState.mouseWhileShown) {
                terminalState.mouseWhileShown = true;
                followPointerShown();
            }
            continue;
        }
        if (item.kind == terminal::Decoded::Kind::Key && item.key == kSuspendKey) {
            askSuspend();  // taken by the event loop, where the signal is seen waiting
            continue;
        }
        if (item.kind == terminal::Decoded::Kind::Key) {
            // The game is not on the terminal: typing is not for it, but the keys that
            // leave end the program, as the message says (a terminal too small to grow, the
            // common 80 x 24 among them, must not hold the player).
            if (!terminalState.fits) {
                if (isQuitKey(item.key)) terminalState.quitAsked = true;
                continue;
            }
            InputEvent event;
            event.kind = platform::EventKind::Key;
            event.key = item.key;
            terminalState.ready.push_back(event);
            continue;
        }
        terminalState.pointerAvailable = true;
        if (item.mouse.motion) terminalState.motionSeen = true;
        const int rowWas = terminalState.tracker.row;
        const int columnWas = terminalState.tracker.column;
        auto event = terminal::trackPointer(terminalState.tracker, item.mouse, terminalState.originRow,
                                            terminalState.originColumn, terminalState.fits);
        if (!event) continue;
        bool markMoved = rowWas != event->row || columnWas != event->column;
        terminalState.ready.push_back(*event);
        if (markMoved && terminalState.pointerShown && terminalState.motionSeen && terminalState.haveFrame)
            render();
    }
    decoded.clear();
}

// Reads what the terminal has sent. Returns false when the terminal has hung up.
bool readTerminal() {
    char buffer[4096];
    ssize_t got = ::read(session.fd, buffer, sizeof buffer);
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    if (got == 0) return false;
    std::vector<terminal::Decoded> decoded;
    terminal::feed(terminalState.decoder, std::string_view(buffer, static_cast<std::size_t>(got)), decoded);
    std::int64_t now = monotonicMicroseconds();
    if (terminal::hasPending(terminalState.decoder)) terminalState.pendingSince = now;
    // How long answers take from their first byte to their last, for the wait above.
    for (const terminal::Decoded& item : decoded) {
        if (item.kind != terminal::Decoded::Kind::Status || terminalState.answerPieceAt < 0)
            continue;
        terminal::noteAnswerSpread(terminalState.flow, now - terminalState.answerPieceAt);
        terminalState.answerPieceAt = -1;
    }
    bool piece = terminal::pendingMayBeStatus(terminalState.decoder) ||
                 !terminalState.decoder.answerStart.empty() ||
                 (!terminalState.decoder.abandoned.empty() && terminalState.decoder.abandoned[0] == '\x1b');
    if (!piece) {
        terminalState.answerPieceAt = -1;
    } else if (terminalState.answerPieceAt < 0) {
        terminalState.answerPieceAt = now;
    }
    takeDecoded(decoded);
    return true;
}

// The terminal changed size, or was taken anew after a stop: the whole screen is drawn again.
void redrawWhole() {
    terminalState.shownShape = CursorShape::Hidden;
    terminalState.view.row = terminalState.view.column = -1;
    updateGeometry();
    render();
}

void handleResize() {
    char drain[64];
    while (::read(session.wakeRead, drain, sizeof drain) > 0) {
    }
    redrawWhole();
}

// Ctrl+Z or kill -TSTP: the terminal is given back while the game is stopped, and taken and
// drawn again when it continues. The time stopped is kept off the steady clock.
void handleSuspend() {
    std::int64_t before = monotonicMicroseconds();
    if (!suspendIfAsked()) return;
    terminalState.pausedMicroseconds += monotonicMicroseconds() - before;
    // Taking the terminal again dropped whatever it had answered meanwhile; what was sent
    // before the stop is read by now.
    terminalState.flow.requests.clear();
    terminalState.flow.confirmed = terminalState.flow.lastMark = terminalState.flow.sent;
    terminalState.flow.firstUncovered = -1;
    // Taken anew, the terminal was asked for mouse reports again.
    terminalState.mouseReporting = terminalState.pointerAvailable;
    redrawWhole();
    followPointerShown();
}

// Before the terminal is given back: what waits to be written goes, and the answers to status
// requests still on their way are read, so that none reaches the shell as typed text.
void finishOutput() {
    std::int64_t end = monotonicMicroseconds() + kLastAnswersWaitMicroseconds;
    std::vector<terminal::Decoded> decoded;
    for (;;) {
        std::int64_t now = monotonicMicroseconds();
        bool answersDue = !terminalState.flow.requests.empty() && !terminalState.flow.silent;
        if ((terminalState.unsent.empty() && !answersDue) || now >= end) return;
        terminal::checkAnswers(terminalState.flow, now);
        pollfd watched{session.fd,
                       static_cast<short>(terminalState.unsent.empty() ? POLLIN : POLLIN | POLLOUT), 0};
        if (::poll(&watched, 1, static_cast<int>((end - now + 999) / 1000)) <= 0) continue;
        if (watched.revents & POLLOUT) flushUnsent();
        if (watched.revents & (POLLHUP | POLLERR)) return;
        if (watched.revents & POLLIN) {
            char buffer[256];
            ssize_t got = ::read(session.fd, buffer, sizeof buffer);
            if (got <= 0) return;
            terminal::feed(terminalState.decoder,
                           std::string_view(buffer, static_cast<std::size_t>(got)), decoded);
            for (const terminal::Decoded& item : decoded) {
                if (item.kind == terminal::Decoded::Kind::Status)
                    terminal::noteAnswer(terminalState.flow, monotonicMicroseconds());
            }
            decoded.clear();
        }
    }
}

}  // namespace
}  // namespace terminal

namespace platform {

using namespace terminal;

void start() {
    if (sessionActive) return;
    if (std::setlocale(LC_ALL, "") != nullptr || std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        terminalState.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    } else {
        // The locale asked for is not installed: its name still says what the terminal speaks.
        terminalState.utf8 = terminal::localeNameIsUtf8(std::getenv("LC_ALL"),
                                                        std::getenv("LC_CTYPE"), std::getenv("LANG"));
    }
    // Non-blocking: a slow terminal never holds the game inside a write.
    session.fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (session.fd < 0) throw std::runtime_error("there is no terminal to play in (/dev/tty)");
    std::string error;
    if (!terminal::loadCapabilities(session.fd, terminalState.caps, error) ||
        ::tcgetattr(session.fd, &session.original) != 0) {
        ::close(session.fd);
        session.fd = -1;
        throw std::runtime_error(error.empty() ? "the terminal cannot be set up" : error);
    }
    const char* type = std::getenv("TERM");
    std::string termName = type == nullptr ? "" : type;
    terminalState.pointerAvailable = terminalState.caps.mouse || termName.find("xterm") != std::string::npos;
    terminalState.decoder = terminal::KeyDecoder{};
    terminalState.decoder.terminfoKeys = terminalState.caps.keys;
    terminalState.decoder.utf8 = terminalState.utf8;

    session.restoreText.clear();
    if (terminalState.pointerAvailable) session.restoreText += kMouseOff;
    session.restoreText += terminalState.caps.resetAttributes + terminalState.caps.originalColours +
                           terminalState.caps.cursorShapeReset + terminalState.caps.showCursor +
                           terminalState.caps.keypadOff;
    // Cleared before the alternate screen is left: a terminal without one (mosh) would otherwise
    // keep the game's last screen under the farewell and the shell.
    session.restoreText += terminalState.caps.clearScreen + terminalState.caps.leaveScreen;

    int wake[2];
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0) {
        session.wakeRead = wake[0];
        session.wakeWrite = wake[1];
    }
    session.raw = session.original;
    ::cfmakeraw(&session.raw);
    session.raw.c_cc[VMIN] = 1;
    session.raw.c_cc[VTIME] = 0;
    session.enterText =
        terminalState.caps.enterScreen + terminalState.caps.keypadOn + terminalState.caps.hideCursor;
    if (terminalState.pointerAvailable) session.enterText += kMouseOn;
    terminalState.mouseReporting = terminalState.pointerAvailable;
    terminalState.mouseWhileShown = false;
    // A terminal named screen may be GNU screen or tmux, and screen may be told to name itself
    // otherwise (its windows still have STY set): it says which it is.
    const bool maybeScreen = termName.rfind("screen", 0) == 0 || std::getenv("STY") != nullptr;
    if (terminalState.pointerAvailable && maybeScreen)
        session.enterText += terminal::kIdentityRequest;
    terminalState.shownShape = CursorShape::Hidden;
    terminalState.flow = terminal::OutputFlow{};
    terminalState.flow.lineRate = terminal::lineRateOfBaud(lineBaud(session.original));
    terminalState.unsent.clear();
    terminalState.frameWaiting = false;
    terminal::forgetView(terminalState.view);
    session.autoMargins = terminalState.caps.autoMargins;
    session.lateWrap = terminalState.caps.lateWrap;
    beginSession();
    terminalState.fits = true;
    updateGeometry();
    render();
}

void stop() {
    if (!sessionActive) return;
    finishOutput();
    endSession();
    terminalState.haveFrame = false;
    terminalState.ready.clear();
    terminalState.quitAsked = false;
}

void present(const std::uint8_t* cells, CursorMark cursor, bool pointerShown) {
    if (!sessionActive) return;
    bool same = terminalState.haveFrame &&
                std::memcmp(terminalState.cells.data(), cells, terminalState.cells.size()) == 0 &&
                terminalState.cursor.row == cursor.row && terminalState.cursor.column == cursor.column &&
                terminalState.cursor.shape == cursor.shape &&
                terminalState.pointerShown == pointerShown && !terminalState.needFullRedraw &&
                (!terminalState.frameBlinks ||
                 terminalState.blinkVisible == platform::blinkPhaseVisible(monotonicMicroseconds()));
    if (same) return;
    std::memcpy(terminalState.cells.data(), cells, terminalState.cells.size());
    terminalState.cursor = cursor;
    terminalState.pointerShown = pointerShown;
    terminalState.haveFrame = true;
    // The first cells handed in after an input event are what the game made of it (the frames
    // the back end sends in between, a blink say, are not).
    terminalState.cellsAnswer = terminalState.cellsAnswer || terminalState.inputHandedOut;
    terminalState.inputHandedOut = false;
    render();
    followPointerShown();
}

InputEvent nextEvent(int waitMilliseconds) {
    if (!sessionActive) return {};
    if (waitMilliseconds < 0 && terminalState.stats.firstUnboundedWait < 0)
        terminalState.stats.firstUnboundedWait = monotonicMicroseconds();
    std::int64_t deadline = monotonicMicroseconds() + std::int64_t{std::max(waitMilliseconds, 0)} * 1000;
    for (;;) {
        handleSuspend();
        if (terminalState.quitAsked) {
            terminalState.quitAsked = false;
            InputEvent event;
            event.kind = platform::EventKind::Quit;
            return event;
        }
        if (terminalState.fits && !terminalState.ready.empty()) {
            InputEvent event = terminalState.ready.front();
            terminalState.ready.pop_front();
            terminalState.inputHandedOut = true;
            return event;
        }
        std::int64_t now = monotonicMicroseconds();
        if (terminal::hasPending(terminalState.decoder) && now >= escapeDeadline()) {
            std::vector<terminal::Decoded> decoded;
            terminal::flushPending(terminalState.decoder, decoded,
                                   terminal::answerAwaited(terminalState.flow));
            takeDecoded(decoded);
            continue;
        }
        if (terminalState.fits && terminalState.haveFrame && terminalState.frameBlinks &&
            terminalState.blinkVisible != platform::blinkPhaseVisible(now)) {
            render();
        }
        // A terminal that stopped answering is sent every frame from now on.
        std::int64_t answerDeadline = terminal::checkAnswers(terminalState.flow, now);
        followLine(now);
        renderIfWaiting();
        // The longest sleep that misses nothing: the caller's bound, the end of the escape
        // delay, the next blink phase. A terminal too small holds the game until it grows.
        std::int64_t sleepUntil = -1;
        auto sooner = [&](std::int64_t when) {
            if (sleepUntil < 0 || when < sleepUntil) sleepUntil = when;
        };
        if (terminalState.fits && waitMilliseconds >= 0) {
            if (now >= deadline && waitMilliseconds > 0) return {};
            sooner(deadline);
        }
        if (terminal::hasPending(terminalState.decoder)) sooner(escapeDeadline());
        if (terminalState.fits && terminalState.haveFrame && terminalState.frameBlinks) {
            sooner(platform::nextBlinkPhase(now));
        }
        if (answerDeadline >= 0 && terminalState.frameWaiting) sooner(answerDeadline);
        // A frame the line's rate holds may go once the line should have read enough.
        if (terminalState.frameWaiting) {
            std::int64_t lineAt = terminal::lineDrawTime(terminalState.flow);
            if (lineAt >= 0) sooner(std::max(lineAt, now + 1000));
        }
        // A small frame that waits may go once the link should have read what went before.
        if (terminalState.frameWaiting && terminalState.unsent.empty()) {
            std::int64_t smallAt = terminal::smallFrameTime(terminalState.flow);
            if (smallAt > now) sooner(smallAt);
        }
        int timeout = -1;
        if (sleepUntil >= 0) {
            timeout = static_cast<int>(std::max<std::int64_t>(0, (sleepUntil - now + 999) / 1000));
        }
        // The output that waits goes on while the game waits for input.
        short events = terminalState.unsent.empty() ? POLLIN : POLLIN | POLLOUT;
        // A suspend signal waiting wakes the poll too (it is held, so it interrupts nothing).
        pollfd watched[3] = {{session.fd, events, 0}, {session.wakeRead, POLLIN, 0}, {session.suspendFd, POLLIN, 0}};
        int count = ::poll(watched, 3, timeout);
        if (count < 0 && errno != EINTR) return {};
        if (count > 0 && (watched[0].revents & POLLOUT)) {
            flushUnsent();
            if (terminalState.unsent.empty()) renderIfWaiting();
        }
        if (count > 0 && (watched[1].revents & POLLIN)) handleResize();
        if (count > 0 && (watched[2].revents & POLLIN)) handleSuspend();
        if (count > 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (!readTerminal()) {
                // The terminal hung up: end as a hang-up signal would, also where the game was
                // started with that signal ignored (nohup): nothing is left to play on.
                std::raise(SIGHUP);
                restoreTerminal();
                ::_exit(128 + SIGHUP);
            }
        }
        if (terminalState.fits && waitMilliseconds == 0 && terminalState.ready.empty()) return {};
    }
}

double timeOfDay() { return platform::localTimeOfDay(); }

std::int64_t steadyMicroseconds() {
    std::int64_t now = monotonicMicroseconds();
    std::int64_t paused = terminalState.pausedMicroseconds +
                          (terminalState.fits ? 0 : now - terminalState.pauseStarted);
    return now - paused;
}

bool pointerPresent() { return terminalState.pointerAvailable; }
void readingLine(LineKind) {}

void beep() {
    if (sessionActive)
        send(terminalState.caps.beepSound.empty() ? std::string("\a") : terminalState.caps.beepSound);
}
// One screen, one keyboard: every player plays at it.
void setTurn(const Turn&) {}
// A screen shows the meaning itself: nobody is told it in words here.
void announce(const Announcement&) {}

// The terminal is whatever TERM names: nothing to choose on the command line.
const char* optionUsage() { return ""; }
bool takeOption(std::string_view, std::string_view) { return false; }

}  // namespace platform

namespace terminal {

OutputStats outputStats() { return terminalState.stats; }

}  // namespace terminal
