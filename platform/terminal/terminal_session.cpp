// Taking the terminal and giving it back, on every way out: the settings, the signal handlers
// and the held standard error. Only async-signal-safe calls below the handlers' reach.
#include "platform/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

namespace terminal {

Session session;
volatile std::sig_atomic_t sessionActive = 0;

namespace {

// How long giving the terminal back waits, at most, for the terminal to take what is left.
constexpr int kRestoreWaitMs = 2000;

// Every signal whose default action ends the program, but those a debugger or a profiler
// uses (SIGTRAP, SIGPROF): the terminal is given back before the program goes.
constexpr int kCaughtSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV,  SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGILL,  SIGPIPE, SIGALRM,  SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGSYS,  SIGVTALRM};
constexpr int kFatalSignalCount = sizeof(kCaughtSignals) / sizeof(kCaughtSignals[0]);
static_assert(kFatalSignalCount + 2 <= 32, "room for the previous actions");

// Writes all of it, waiting a bounded time for a terminal that is slow to take it (the output is
// non-blocking). Only async-signal-safe calls.
void writeRaw(const char* data, std::size_t left) {
    int waited = 0;
    while (left > 0) {
        ssize_t sent = ::write(session.fd, data, left);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waited < kRestoreWaitMs) {
            pollfd out{session.fd, POLLOUT, 0};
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

// Why the terminal is given back: the game ends, or it is stopped and will continue.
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
    if (!session.autoMargins) {
        writeRaw("\r\n", 2);
        return;
    }
    int columns = session.columns;
    winsize size{};
    if (::ioctl(session.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns = size.ws_col;
    int left = session.lateWrap ? columns : columns - 1;
    while (left > 0) {
        int chunk = std::min(left, static_cast<int>(kSpaces.size()));
        writeRaw(kSpaces.data(), static_cast<std::size_t>(chunk));
        left -= chunk;
    }
    writeRaw("\r", 1);
}

// Puts the terminal back to the way it was found. Only async-signal-safe calls, since the
// signal handlers use it too.
//
// When the game ends, mouse reports already on their way (the release of the click that quit)
// are read and dropped so the shell never sees them; that happens before echo is switched back
// on, or the terminal would echo them onto the screen first. When the game is only being
// stopped nothing here waits: input already typed is dropped and the settings change at once,
// so the stop follows as soon as it can.
void giveTerminalBack(Leaving leaving) {
    if (session.fd < 0) return;
    writeRaw(session.restoreText);
    startFreshLine();
    if (leaving == Leaving::forAWhile) {
        ::tcflush(session.fd, TCIFLUSH);
        ::tcsetattr(session.fd, TCSANOW, &session.original);
        return;
    }
    char discard[256];
    pollfd in{session.fd, POLLIN, 0};
    for (int rounds = 0; rounds < 20 && ::poll(&in, 1, 30) > 0; ++rounds) {
        if ((in.revents & POLLIN) == 0 || ::read(session.fd, discard, sizeof discard) <= 0) break;
    }
    ::tcsetattr(session.fd, TCSAFLUSH, &session.original);  // also drops what came in after the last read
}

// Raw input, the alternate screen, keypad and mouse modes: the terminal as the game uses it.
void takeTerminal() {
    ::tcsetattr(session.fd, TCSAFLUSH, &session.raw);
    writeRaw(session.enterText);
}

void onFatalSignal(int signal) {
    restoreTerminal();
    // The handler was installed to run once: raising again takes the default action (ending
    // the program with the signal's status, or a core dump) once this handler returns.
    std::raise(signal);
}

void onResize(int) {
    int saved = errno;
    if (session.wakeWrite >= 0) {
        char byte = 'r';
        [[maybe_unused]] ssize_t ignored = ::write(session.wakeWrite, &byte, 1);
    }
    errno = saved;
}

sigset_t suspendSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    return set;
}

// The suspend signal is held from now on, with its default action (stop) for when it is let
// go. A game started with it ignored (a shell without job control may do that) is never
// suspended.
void holdSuspendSignal() {
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &session.previous[kFatalSignalCount + 1]);
    if (session.previous[kFatalSignalCount + 1].sa_handler == SIG_IGN) {
        sigaction(SIGTSTP, &session.previous[kFatalSignalCount + 1], nullptr);
        return;
    }
    const sigset_t suspend = suspendSignal();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &suspend, &before);
    session.suspendWasBlocked = sigismember(&before, SIGTSTP) == 1;
    session.suspendHeld = true;
    session.suspendFd = ::signalfd(-1, &suspend, SFD_NONBLOCK | SFD_CLOEXEC);
}

// As it was before the game took the terminal; one that waits acts now.
void releaseSuspendSignal() {
    if (session.suspendFd >= 0) ::close(session.suspendFd);
    session.suspendFd = -1;
    if (!session.suspendHeld) return;
    session.suspendHeld = false;
    sigaction(SIGTSTP, &session.previous[kFatalSignalCount + 1], nullptr);
    if (!session.suspendWasBlocked) {
        const sigset_t suspend = suspendSignal();
        ::sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    }
}

void installHandlers() {
    for (int i = 0; i < kFatalSignalCount; ++i) {
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(kCaughtSignals[i], &action, &session.previous[i]);
        // A signal the game was started with ignored (nohup, a background job) stays ignored.
        if (session.previous[i].sa_handler == SIG_IGN)
            sigaction(kCaughtSignals[i], &session.previous[i], nullptr);
    }
    struct sigaction resize {};
    resize.sa_handler = onResize;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, &session.previous[kFatalSignalCount]);
    holdSuspendSignal();
}

void removeHandlers() {
    for (int i = 0; i < kFatalSignalCount; ++i)
        sigaction(kCaughtSignals[i], &session.previous[i], nullptr);
    sigaction(SIGWINCH, &session.previous[kFatalSignalCount], nullptr);
    releaseSuspendSignal();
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
    session.savedStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (session.savedStderr < 0) {
        ::close(capture);
        return;
    }
    ::dup2(capture, STDERR_FILENO);
    session.stderrCapture = capture;
}

}  // namespace

void restoreTerminal() {
    if (!sessionActive) return;
    sessionActive = 0;
    giveTerminalBack(Leaving::forGood);
    if (session.savedStderr >= 0) {
        ::dup2(session.savedStderr, STDERR_FILENO);
        if (session.stderrCapture >= 0 && ::lseek(session.stderrCapture, 0, SEEK_SET) == 0) {
            char buffer[512];
            ssize_t got = 0;
            while ((got = ::read(session.stderrCapture, buffer, sizeof buffer)) > 0) {
                if (::write(STDERR_FILENO, buffer, static_cast<std::size_t>(got)) < 0) break;
            }
        }
    }
}

bool suspendIfAsked() {
    if (!sessionActive || !session.suspendHeld) return false;
    sigset_t waiting;
    if (::sigpending(&waiting) != 0 || sigismember(&waiting, SIGTSTP) != 1) return false;
    giveTerminalBack(Leaving::forAWhile);
    // Let go, the signal stops the game here if it is still waiting; a continue ends the stop.
    const sigset_t suspend = suspendSignal();
    ::sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    ::sigprocmask(SIG_BLOCK, &suspend, nullptr);
    takeTerminal();
    return true;
}

void askSuspend() {
    if (sessionActive && session.suspendHeld) ::kill(0, SIGTSTP);
}

void beginSession() {
    sessionActive = 1;
    installHandlers();
    holdStandardError();
    takeTerminal();
}

void endSession() {
    if (!sessionActive) return;
    restoreTerminal();
    removeHandlers();
    if (session.stderrCapture >= 0) ::close(session.stderrCapture);
    if (session.savedStderr >= 0) ::close(session.savedStderr);
    session.stderrCapture = session.savedStderr = -1;
    if (session.wakeRead >= 0) ::close(session.wakeRead);
    if (session.wakeWrite >= 0) ::close(session.wakeWrite);
    session.wakeRead = session.wakeWrite = -1;
    ::close(session.fd);
    session.fd = -1;
}

}  // namespace terminal
