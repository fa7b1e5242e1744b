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
#include "platform/terminal_flow.h"
#include "platform/terminal_frame.h"
#include "platform/terminal_glyphs.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_stats.h"
#include "platform/terminal_terminfo.h"

namespace {

using platform::CursorMark;
using platform::CursorShape;
using platform::InputEvent;

constexpr int kCells = platform::kCellCount;
// How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
constexpr int kEscapeDelayMs = 25;
// Blinking cells are drawn and blanked in turn (platform::kBlinkPhaseMilliseconds); the
// terminal's own blink attribute is ignored by too many terminals to rely on.
// How long stopping waits for the answers to status requests still on their way, so that they
// never reach the shell.
constexpr std::int64_t kLastAnswersWaitMicroseconds = 1'000'000;
// How long giving the terminal back waits, at most, for the terminal to take what is left.
constexpr int kRestoreWaitMs = 2000;

// Button-event tracking with SGR reports: presses, releases and drags, at any column.
constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

struct Terminal {
    int fd = -1;                   // the controlling terminal, opened for the game's session
    termios original{};            // its settings when the game took it over
    terminal::Capabilities caps;
    bool utf8 = true;              // the locale encodes characters as UTF-8
    bool pointerAvailable = false; // the terminal is asked for mouse reports
    termios raw{};                 // the settings the game runs it with
    std::string enterText;         // everything that takes the terminal over, ready to write
    std::string restoreText;       // everything that gives the terminal back, ready to write
    int savedStderr = -1;          // standard error as it was, while the game holds it
    int stderrCapture = -1;        // where standard error goes meanwhile
    int wakeRead = -1;             // self-pipe written by the resize handler
    int wakeWrite = -1;

    int rows = 25;                 // terminal size
    int columns = 80;
    int originRow = 0;             // terminal cell of the screen's top-left cell, 0-based
    int originColumn = 0;
    bool fits = true;              // the whole 80 x 25 screen fits on the terminal
    bool messageShown = false;     // the "too small" message is on the terminal
    bool quitAsked = false;        // a quit key was typed on that message
    bool needFullRedraw = true;

    std::array<std::uint8_t, platform::kCellBytes> cells{};  // the last frame handed in
    bool haveFrame = false;
    CursorMark cursor;
    bool pointerShown = false;
    bool frameBlinks = false;      // some cell of the last frame blinks
    bool blinkVisible = true;      // the blink phase the terminal's cells were drawn in

    terminal::TerminalView view;   // what the terminal shows, and its cursor and colours
    CursorShape shownShape = CursorShape::Hidden;
    bool frameWaiting = false;     // the newest frame is not yet sent (the terminal is behind)
    std::string unsent;            // output the terminal has not taken yet (it was not writable)
    terminal::OutputFlow flow;

    terminal::KeyDecoder decoder;
    terminal::PointerTracker tracker;
    std::deque<InputEvent> ready;  // decoded events not yet handed out
    std::int64_t pendingSince = 0; // when the decoder began holding half a sequence
    bool motionSeen = false;       // the terminal reports pointer motion
    int markRow = 1;               // the pointer's cell, for its mark
    int markColumn = 1;

    std::int64_t pausedMicroseconds = 0;  // time spent too small, kept off the steady clock
    std::int64_t pauseStarted = 0;

    terminal::OutputStats stats;
    struct sigaction previous[32]{};  // the caught signals, then SIGWINCH, SIGTSTP and SIGCONT
};

Terminal t;
volatile std::sig_atomic_t active = 0;  // the terminal is the game's and must be given back
volatile std::sig_atomic_t continues = 0;  // how many continue signals have arrived

// Every signal whose default action ends the program, but those a debugger or a profiler
// uses (SIGTRAP, SIGPROF): the terminal is given back before the program goes.
constexpr int kCaughtSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGILL,  SIGPIPE, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGSYS,  SIGVTALRM};
constexpr int kFatalSignalCount = sizeof(kCaughtSignals) / sizeof(kCaughtSignals[0]);
static_assert(kFatalSignalCount + 3 <= 32, "room for the previous actions");

std::int64_t monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Writes what the terminal takes now without waiting; the rest waits in t.unsent for the
// terminal to be writable.
void flushUnsent() {
    while (!t.unsent.empty()) {
        ssize_t sent = ::write(t.fd, t.unsent.data(), t.unsent.size());
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) t.unsent.clear();  // the terminal has gone
            return;
        }
        t.stats.bytes += sent;
        t.unsent.erase(0, static_cast<std::size_t>(sent));
    }
}

void send(const std::string& text) {
    if (t.fd < 0 || text.empty()) return;
    ++t.stats.writes;
    terminal::noteSent(t.flow, static_cast<long long>(text.size()), monotonicMicroseconds());
    t.unsent += text;
    flushUnsent();
}

// Writes all of it, waiting a bounded time for a terminal that is slow to take it (the output is
// non-blocking). Only async-signal-safe calls.
void writeRaw(const char* data, std::size_t left) {
    int waited = 0;
    while (left > 0) {
        ssize_t sent = ::write(t.fd, data, left);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waited < kRestoreWaitMs) {
            pollfd out{t.fd, POLLOUT, 0};
            ::poll(&out, 1, 50);
            waited += 50;
            continue;
        }
        if (sent <= 0) break;
        data += sent;
        left -= static_cast<std::size_t>(sent);
    }
}

void writeRaw(const std::string& text) { writeRaw(text.data(), text.size()); }

// Puts the terminal back to the way it was found. Only async-signal-safe calls, since the
// signal handlers use it too.
//
// When the game ends, mouse reports already on their way (the release of the click that quit)
// are read and dropped so the shell never sees them; that happens before echo is switched back
// on, or the terminal would echo them onto the screen first. When the game is only being
// stopped nothing here waits: input already typed is dropped and the settings change at once,
// so the stop follows as soon as it can (a continue sent meanwhile must not be lost).
enum class Leaving { forGood, forAWhile };

// Leaves the cursor at column 1 of a line of its own, so that what is printed next (the
// farewell, a message, the shell's prompt) is not glued to text the shell left on the line it
// is put back on. The terminal has no cheap way to say where its cursor is; instead a line's
// width of blanks is written: from column 1 they end on the same line, from further along they
// wrap to the next one, and a carriage return then goes to column 1 of whichever line that is.
// How far the blanks must reach to wrap depends on when the terminal wraps; one that never
// wraps only gets a new line.
void startFreshLine() {
    static constexpr std::array<char, 128> kSpaces = [] {
        std::array<char, 128> spaces{};
        spaces.fill(' ');
        return spaces;
    }();
    if (!t.caps.autoMargins) {
        writeRaw("\r\n", 2);
        return;
    }
    int columns = t.columns;
    winsize size{};
    if (::ioctl(t.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns = size.ws_col;
    int left = t.caps.lateWrap ? columns : columns - 1;
    while (left > 0) {
        int chunk = std::min(left, static_cast<int>(kSpaces.size()));
        writeRaw(kSpaces.data(), static_cast<std::size_t>(chunk));
        left -= chunk;
    }
    writeRaw("\r", 1);
}

void giveTerminalBack(Leaving leaving) {
    if (t.fd < 0) return;
    writeRaw(t.restoreText);
    startFreshLine();
    if (leaving == Leaving::forAWhile) {
        ::tcflush(t.fd, TCIFLUSH);
        ::tcsetattr(t.fd, TCSANOW, &t.original);
        return;
    }
    char discard[256];
    pollfd in{t.fd, POLLIN, 0};
    for (int rounds = 0; rounds < 20 && ::poll(&in, 1, 30) > 0; ++rounds) {
        if ((in.revents & POLLIN) == 0 || ::read(t.fd, discard, sizeof discard) <= 0) break;
    }
    ::tcsetattr(t.fd, TCSAFLUSH, &t.original);  // also drops what came in after the last read
}

// Raw input, the alternate screen, keypad and mouse modes: the terminal as the game uses it.
void takeTerminal() {
    ::tcsetattr(t.fd, TCSAFLUSH, &t.raw);
    writeRaw(t.enterText);
}

void restoreTerminal() {
    if (!active) return;
    active = 0;
    giveTerminalBack(Leaving::forGood);
    if (t.savedStderr >= 0) {
        ::dup2(t.savedStderr, STDERR_FILENO);
        if (t.stderrCapture >= 0 && ::lseek(t.stderrCapture, 0, SEEK_SET) == 0) {
            char buffer[512];
            ssize_t got = 0;
            while ((got = ::read(t.stderrCapture, buffer, sizeof buffer)) > 0) {
                if (::write(STDERR_FILENO, buffer, static_cast<std::size_t>(got)) < 0) break;
            }
        }
    }
}

// Suspended from outside (kill -TSTP; the keyboard cannot, raw input has no signal keys): the
// terminal is given back while the game is stopped and taken again when it continues; the
// resize pipe then has the whole screen redrawn. A continue that arrives before the stop (sent
// right after the suspend) means the game goes on: stopping then would wait for a continue
// that has already come and gone.
void onSuspend(int) {
    int saved = errno;
    std::sig_atomic_t continuesBefore = continues;
    if (active) giveTerminalBack(Leaving::forAWhile);
    if (continues == continuesBefore) ::kill(::getpid(), SIGSTOP);
    if (active) {
        takeTerminal();
        char byte = 'c';
        if (t.wakeWrite >= 0 && ::write(t.wakeWrite, &byte, 1) < 0) {
            // the pipe is full: a redraw is already on its way
        }
    }
    errno = saved;
}

void onContinue(int) { continues = continues + 1; }

void onFatalSignal(int signal) {
    restoreTerminal();
    // The handler was installed to run once: raising again takes the default action (ending
    // the program with the signal's status, or a core dump) once this handler returns.
    std::raise(signal);
}

void onResize(int) {
    int saved = errno;
    if (t.wakeWrite >= 0) {
        char byte = 'r';
        [[maybe_unused]] ssize_t ignored = ::write(t.wakeWrite, &byte, 1);
    }
    errno = saved;
}

void installHandlers() {
    for (int i = 0; i < kFatalSignalCount; ++i) {
        struct sigaction action{};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(kCaughtSignals[i], &action, &t.previous[i]);
        // A signal the game was started with ignored (nohup, a background job) stays ignored.
        if (t.previous[i].sa_handler == SIG_IGN) sigaction(kCaughtSignals[i], &t.previous[i], nullptr);
    }
    struct sigaction resize{};
    resize.sa_handler = onResize;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, &t.previous[kFatalSignalCount]);
    struct sigaction suspend{};
    suspend.sa_handler = onSuspend;
    sigemptyset(&suspend.sa_mask);
    suspend.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &suspend, &t.previous[kFatalSignalCount + 1]);
    struct sigaction resume{};
    resume.sa_handler = onContinue;
    sigemptyset(&resume.sa_mask);
    resume.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &resume, &t.previous[kFatalSignalCount + 2]);
}

void removeHandlers() {
    for (int i = 0; i < kFatalSignalCount; ++i) sigaction(kCaughtSignals[i], &t.previous[i], nullptr);
    sigaction(SIGWINCH, &t.previous[kFatalSignalCount], nullptr);
    sigaction(SIGTSTP, &t.previous[kFatalSignalCount + 1], nullptr);
    sigaction(SIGCONT, &t.previous[kFatalSignalCount + 2], nullptr);
}

// Standard error, when it is a terminal, would scribble over the game's screen: it is kept in
// a file meanwhile and shown once the terminal is given back.
void holdStandardError() {
    if (!::isatty(STDERR_FILENO)) return;
    char path[] = "/tmp/mudglider-stderr-XXXXXX";
    int capture = ::mkstemp(path);
    if (capture < 0) capture = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    else ::unlink(path);
    if (capture < 0) return;
    t.savedStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (t.savedStderr < 0) {
        ::close(capture);
        return;
    }
    ::dup2(capture, STDERR_FILENO);
    t.stderrCapture = capture;
}

void updateGeometry() {
    winsize size{};
    if (::ioctl(t.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        t.rows = size.ws_row;
        t.columns = size.ws_col;
    }
    bool fitted = t.fits;
    t.fits = t.rows >= platform::kRows && t.columns >= platform::kColumns;
    t.originRow = t.fits ? (t.rows - platform::kRows) / 2 : 0;
    t.originColumn = t.fits ? (t.columns - platform::kColumns) / 2 : 0;
    std::int64_t now = monotonicMicroseconds();
    if (fitted && !t.fits) t.pauseStarted = now;
    if (!fitted && t.fits) t.pausedMicroseconds += now - t.pauseStarted;
    t.needFullRedraw = true;
    t.messageShown = false;
}

terminal::Layout layout() {
    terminal::Layout where;
    where.caps = &t.caps;
    where.utf8 = t.utf8;
    where.rows = t.rows;
    where.columns = t.columns;
    where.originRow = t.originRow;
    where.originColumn = t.originColumn;
    return where;
}

void hideCursor(std::string& out) {
    if (t.shownShape != CursorShape::Hidden) out += t.caps.hideCursor;
    t.shownShape = CursorShape::Hidden;
}

// A terminal smaller than the screen shows why the game has stopped, word-wrapped to its width,
// and how to leave without enlarging it.
void showTooSmall(std::string& out) {
    terminal::clearTerminal(out, layout(), t.view);
    // Always sent: a resize forgets which shape the terminal shows, and a cursor left on
    // from a line being typed would sit at the end of the message.
    out += t.caps.hideCursor;
    t.shownShape = CursorShape::Hidden;
    std::string text = "Mud Glider needs a terminal of at least 80 x 25; this one is " +
                       std::to_string(t.columns) + " x " + std::to_string(t.rows) +
                       ". Please enlarge it, or press Q or Esc to quit.";
    std::vector<std::string> lines;
    std::string line;
    std::size_t width = static_cast<std::size_t>(t.columns);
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
    int top = std::max(0, (t.rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < t.rows; ++i) {
        std::string shown = lines[i].substr(0, width);
        int column = std::max(0, (t.columns - static_cast<int>(shown.size())) / 2);
        out += terminal::cursorTo(top + static_cast<int>(i), column);
        out += shown;
    }
    terminal::forgetView(t.view);
    t.messageShown = true;
}

// The cells as the terminal should show them now: blinking cells in the current phase, and the
// pointer's mark where the pointer is.
void wantedCells(std::array<std::uint16_t, kCells>& wanted) {
    t.blinkVisible = platform::blinkPhaseVisible(monotonicMicroseconds());
    int mark = t.pointerShown && t.motionSeen ? (t.markRow - 1) * platform::kColumns + (t.markColumn - 1) : -1;
    bool blinks = false;
    for (int i = 0; i < kCells; ++i) {
        std::uint8_t glyph = t.cells[2 * i];
        std::uint8_t attribute = t.cells[2 * i + 1];
        if (platform::blinks(attribute)) {
            blinks = true;
            if (!t.blinkVisible) glyph = ' ';
            attribute &= static_cast<std::uint8_t>(~platform::kBlinkBit);
        }
        if (i == mark) attribute = platform::pointerMarked(attribute);
        wanted[i] = terminal::shownCell(glyph, attribute);
    }
    t.frameBlinks = blinks;
}

// The text cursor: hidden, or shown in its shape on its cell.
void drawCursorMark(std::string& out) {
    CursorShape want = t.haveFrame ? t.cursor.shape : CursorShape::Hidden;
    if (want == CursorShape::Hidden) {
        hideCursor(out);
        return;
    }
    int row = t.originRow + std::clamp(t.cursor.row, 1, platform::kRows) - 1;
    int column = t.originColumn + std::clamp(t.cursor.column, 1, platform::kColumns) - 1;
    if (want != t.shownShape) {
        const std::string& shape = want == CursorShape::Block ? t.caps.blockShape : t.caps.underlineShape;
        // Shown first: cnorm may reset what the shape set (xterm's stops the blinking), and
        // some terminals' cvvis does not show a hidden cursor on its own.
        out += t.caps.showCursor;
        if (!shape.empty()) {
            out += shape;
        } else if (want == CursorShape::Block) {
            out += t.caps.blockCursor;
        }
        t.shownShape = want;
    }
    terminal::placeCursor(out, layout(), t.view, row, column);
}

// Sends what differs between the newest frame and what the terminal shows, as one frame, when
// the terminal has read enough of what went before; otherwise the frame waits.
void render() {
    if (t.fd < 0) return;
    if (!t.unsent.empty() || !terminal::mayDraw(t.flow)) {
        t.frameWaiting = true;
        return;
    }
    t.frameWaiting = false;
    std::string out;
    if (!t.fits) {
        if (!t.messageShown) showTooSmall(out);
    } else {
        if (t.needFullRedraw) {
            terminal::clearTerminal(out, layout(), t.view);
            t.needFullRedraw = false;
        }
        if (t.haveFrame) {
            std::array<std::uint16_t, kCells> wanted;
            wantedCells(wanted);
            terminal::drawCells(out, layout(), t.view, wanted.data());
        }
        drawCursorMark(out);
    }
    if (out.empty()) return;
    std::int64_t now = monotonicMicroseconds();
    terminal::noteSent(t.flow, static_cast<long long>(out.size()), now);
    if (terminal::wantsRequest(t.flow, now)) {
        out += terminal::kStatusRequest;
        terminal::noteSent(t.flow, static_cast<long long>(terminal::kStatusRequest.size()), now);
        terminal::noteRequest(t.flow, now);
    }
    ++t.stats.writes;
    t.unsent += out;
    flushUnsent();
}

// A frame that waited goes out once the terminal has caught up.
void renderIfWaiting() {
    if (t.frameWaiting) render();
}

std::int64_t escapeDeadline() { return t.pendingSince + kEscapeDelayMs * 1000; }

// Q, Esc and Ctrl+C: the keys that quit from the "too small" message.
bool isQuitKey(const std::string& key) { return key == "q" || key == "Q" || key == "\x1b" || key == "\x03"; }

void takeDecoded(std::vector<terminal::Decoded>& decoded) {
    for (const terminal::Decoded& item : decoded) {
        if (item.kind == terminal::Decoded::Kind::Status) {
            terminal::noteAnswer(t.flow, monotonicMicroseconds());
            renderIfWaiting();
            continue;
        }
        if (item.kind == terminal::Decoded::Kind::Key) {
            // The game is not on the terminal: typing is not for it, but the keys that
            // leave end the program, as the message says (a terminal too small to grow, the
            // common 80 x 24 among them, must not hold the player).
            if (!t.fits) {
                if (isQuitKey(item.key)) t.quitAsked = true;
                continue;
            }
            InputEvent event;
            event.kind = platform::EventKind::Key;
            event.key = item.key;
            t.ready.push_back(event);
            continue;
        }
        t.pointerAvailable = true;
        if (item.mouse.motion) t.motionSeen = true;
        auto event = terminal::trackPointer(t.tracker, item.mouse, t.originRow, t.originColumn, t.fits);
        if (!event) continue;
        bool markMoved = t.markRow != event->row || t.markColumn != event->column;
        t.markRow = event->row;
        t.markColumn = event->column;
        t.ready.push_back(*event);
        if (markMoved && t.pointerShown && t.motionSeen && t.haveFrame) render();
    }
    decoded.clear();
}

// Reads what the terminal has sent. Returns false when the terminal has hung up.
bool readTerminal() {
    char buffer[4096];
    ssize_t got = ::read(t.fd, buffer, sizeof buffer);
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    if (got == 0) return false;
    std::vector<terminal::Decoded> decoded;
    terminal::feed(t.decoder, std::string_view(buffer, static_cast<std::size_t>(got)), decoded);
    if (terminal::hasPending(t.decoder)) t.pendingSince = monotonicMicroseconds();
    takeDecoded(decoded);
    return true;
}

void handleResize() {
    char drain[64];
    bool continued = false;
    for (ssize_t got = 0; (got = ::read(t.wakeRead, drain, sizeof drain)) > 0;) {
        continued = continued || std::memchr(drain, 'c', static_cast<std::size_t>(got)) != nullptr;
    }
    t.shownShape = CursorShape::Hidden;  // the terminal may have been taken anew (continued)
    t.view.row = t.view.column = -1;
    if (continued) {
        // Taking the terminal again dropped whatever it had answered meanwhile; what was sent
        // before the stop is read by now.
        t.flow.requests.clear();
        t.flow.confirmed = t.flow.lastMark = t.flow.sent;
        t.flow.firstUncovered = -1;
    }
    updateGeometry();
    render();
}

// Before the terminal is given back: what waits to be written goes, and the answers to status
// requests still on their way are read, so that none reaches the shell as typed text.
void finishOutput() {
    std::int64_t end = monotonicMicroseconds() + kLastAnswersWaitMicroseconds;
    std::vector<terminal::Decoded> decoded;
    for (;;) {
        std::int64_t now = monotonicMicroseconds();
        bool answersDue = !t.flow.requests.empty() && !t.flow.silent;
        if ((t.unsent.empty() && !answersDue) || now >= end) return;
        terminal::checkAnswers(t.flow, now);
        pollfd watched{t.fd, static_cast<short>(t.unsent.empty() ? POLLIN : POLLIN | POLLOUT), 0};
        if (::poll(&watched, 1, static_cast<int>((end - now + 999) / 1000)) <= 0) continue;
        if (watched.revents & POLLOUT) flushUnsent();
        if (watched.revents & (POLLHUP | POLLERR)) return;
        if (watched.revents & POLLIN) {
            char buffer[256];
            ssize_t got = ::read(t.fd, buffer, sizeof buffer);
            if (got <= 0) return;
            terminal::feed(t.decoder, std::string_view(buffer, static_cast<std::size_t>(got)), decoded);
            for (const terminal::Decoded& item : decoded) {
                if (item.kind == terminal::Decoded::Kind::Status) terminal::noteAnswer(t.flow, monotonicMicroseconds());
            }
            decoded.clear();
        }
    }
}

}  // namespace

namespace platform {

void start() {
    if (active) return;
    if (std::setlocale(LC_ALL, "") != nullptr || std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        t.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    } else {
        // The locale asked for is not installed: its name still says what the terminal speaks.
        t.utf8 = terminal::localeNameIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    }
    // Non-blocking: a slow terminal never holds the game inside a write.
    t.fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (t.fd < 0) throw std::runtime_error("there is no terminal to play in (/dev/tty)");
    std::string error;
    if (!terminal::loadCapabilities(t.fd, t.caps, error) || ::tcgetattr(t.fd, &t.original) != 0) {
        ::close(t.fd);
        t.fd = -1;
        throw std::runtime_error(error.empty() ? "the terminal cannot be set up" : error);
    }
    const char* type = std::getenv("TERM");
    std::string termName = type == nullptr ? "" : type;
    t.pointerAvailable = t.caps.mouse || termName.find("xterm") != std::string::npos;
    t.decoder = terminal::KeyDecoder{};
    t.decoder.terminfoKeys = t.caps.keys;
    t.decoder.utf8 = t.utf8;

    t.restoreText.clear();
    if (t.pointerAvailable) t.restoreText += kMouseOff;
    t.restoreText += t.caps.resetAttributes + t.caps.originalColours + t.caps.cursorShapeReset +
                     t.caps.showCursor + t.caps.keypadOff;
    t.restoreText += t.caps.leaveScreen.empty() ? t.caps.clearScreen : t.caps.leaveScreen;

    int wake[2];
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0) {
        t.wakeRead = wake[0];
        t.wakeWrite = wake[1];
    }
    t.raw = t.original;
    ::cfmakeraw(&t.raw);
    t.raw.c_cc[VMIN] = 1;
    t.raw.c_cc[VTIME] = 0;
    t.enterText = t.caps.enterScreen + t.caps.keypadOn + t.caps.hideCursor;
    if (t.pointerAvailable) t.enterText += kMouseOn;
    t.shownShape = CursorShape::Hidden;
    t.flow = terminal::OutputFlow{};
    t.unsent.clear();
    t.frameWaiting = false;
    terminal::forgetView(t.view);
    active = 1;
    installHandlers();
    holdStandardError();
    takeTerminal();
    t.fits = true;
    updateGeometry();
    render();
}

void stop() {
    if (!active) return;
    finishOutput();
    restoreTerminal();
    removeHandlers();
    if (t.stderrCapture >= 0) ::close(t.stderrCapture);
    if (t.savedStderr >= 0) ::close(t.savedStderr);
    t.stderrCapture = t.savedStderr = -1;
    if (t.wakeRead >= 0) ::close(t.wakeRead);
    if (t.wakeWrite >= 0) ::close(t.wakeWrite);
    t.wakeRead = t.wakeWrite = -1;
    ::close(t.fd);
    t.fd = -1;
    t.haveFrame = false;
    t.ready.clear();
    t.quitAsked = false;
}

void present(const std::uint8_t* cells, CursorMark cursor, bool pointerShown) {
    if (!active) return;
    bool same = t.haveFrame && std::memcmp(t.cells.data(), cells, t.cells.size()) == 0 &&
                t.cursor.row == cursor.row && t.cursor.column == cursor.column &&
                t.cursor.shape == cursor.shape && t.pointerShown == pointerShown &&
                !t.needFullRedraw &&
                (!t.frameBlinks || t.blinkVisible == platform::blinkPhaseVisible(monotonicMicroseconds()));
    if (same) return;
    std::memcpy(t.cells.data(), cells, t.cells.size());
    t.cursor = cursor;
    t.pointerShown = pointerShown;
    t.haveFrame = true;
    render();
}

InputEvent nextEvent(int waitMilliseconds) {
    if (!active) return {};
    if (waitMilliseconds < 0 && t.stats.firstUnboundedWait < 0) t.stats.firstUnboundedWait = monotonicMicroseconds();
    std::int64_t deadline = monotonicMicroseconds() + std::int64_t{std::max(waitMilliseconds, 0)} * 1000;
    for (;;) {
        if (t.quitAsked) {
            t.quitAsked = false;
            InputEvent event;
            event.kind = platform::EventKind::Quit;
            return event;
        }
        if (t.fits && !t.ready.empty()) {
            InputEvent event = t.ready.front();
            t.ready.pop_front();
            return event;
        }
        std::int64_t now = monotonicMicroseconds();
        if (terminal::hasPending(t.decoder) && now >= escapeDeadline()) {
            std::vector<terminal::Decoded> decoded;
            terminal::flushPending(t.decoder, decoded);
            takeDecoded(decoded);
            continue;
        }
        if (t.fits && t.haveFrame && t.frameBlinks && t.blinkVisible != platform::blinkPhaseVisible(now)) {
            render();
        }
        // A terminal that stopped answering is sent every frame from now on.
        std::int64_t answerDeadline = terminal::checkAnswers(t.flow, now);
        renderIfWaiting();
        // The longest sleep that misses nothing: the caller's bound, the end of the escape
        // delay, the next blink phase. A terminal too small holds the game until it grows.
        std::int64_t sleepUntil = -1;
        auto sooner = [&](std::int64_t when) {
            if (sleepUntil < 0 || when < sleepUntil) sleepUntil = when;
        };
        if (t.fits && waitMilliseconds >= 0) {
            if (now >= deadline && waitMilliseconds > 0) return {};
            sooner(deadline);
        }
        if (terminal::hasPending(t.decoder)) sooner(escapeDeadline());
        if (t.fits && t.haveFrame && t.frameBlinks) {
            sooner(platform::nextBlinkPhase(now));
        }
        if (answerDeadline >= 0 && t.frameWaiting) sooner(answerDeadline);
        int timeout = -1;
        if (sleepUntil >= 0) {
            timeout = static_cast<int>(std::max<std::int64_t>(0, (sleepUntil - now + 999) / 1000));
        }
        // The output that waits goes on while the game waits for input.
        short events = t.unsent.empty() ? POLLIN : POLLIN | POLLOUT;
        pollfd watched[2] = {{t.fd, events, 0}, {t.wakeRead, POLLIN, 0}};
        int count = ::poll(watched, t.wakeRead >= 0 ? 2 : 1, timeout);
        if (count < 0 && errno != EINTR) return {};
        if (count > 0 && (watched[0].revents & POLLOUT)) {
            flushUnsent();
            if (t.unsent.empty()) renderIfWaiting();
        }
        if (count > 0 && (watched[1].revents & POLLIN)) handleResize();
        if (count > 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (!readTerminal()) {
                // The terminal hung up: end as a hang-up signal would, also where the game was
                // started with that signal ignored (nohup): nothing is left to play on.
                std::raise(SIGHUP);
                restoreTerminal();
                ::_exit(128 + SIGHUP);
            }
        }
        if (t.fits && waitMilliseconds == 0 && t.ready.empty()) return {};
    }
}

double timeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    int hundredths = static_cast<int>(now.tv_nsec / 10000000);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + hundredths / 100.0;
}

std::int64_t steadyMicroseconds() {
    std::int64_t now = monotonicMicroseconds();
    std::int64_t paused = t.pausedMicroseconds + (t.fits ? 0 : now - t.pauseStarted);
    return now - paused;
}

bool pointerPresent() { return t.pointerAvailable; }

void beep() {
    if (active) send(t.caps.beepSound.empty() ? std::string("\a") : t.caps.beepSound);
}
// One screen, one keyboard: every player plays at it.
void setTurn(int) {}

// The terminal is whatever TERM names: nothing to choose on the command line.
const char* optionUsage() { return ""; }
bool takeOption(std::string_view, std::string_view) { return false; }

}  // namespace platform

namespace terminal {

OutputStats outputStats() { return t.stats; }

}  // namespace terminal
