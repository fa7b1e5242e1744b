// Taking the controlling terminal for the game and giving it back: its settings, the alternate
// screen, the signal handlers that give it back on every way out (and across a stop), and
// standard error, held while the game owns the screen. The handlers run on this state alone,
// so everything here is safe to use from a signal handler.
#pragma once

#include <termios.h>

#include <csignal>
#include <string>

namespace terminal {

struct Session {
    int fd = -1;                  // the controlling terminal, opened for the game's session
    termios original{};           // its settings when the game took it over
    termios raw{};                // the settings the game runs it with
    std::string enterText;        // everything that takes the terminal over, ready to write
    std::string restoreText;      // everything that gives the terminal back, ready to write
    bool autoMargins = true;      // the terminal wraps at the last column (and when: lateWrap)
    bool lateWrap = false;
    int columns = 80;             // its width when last asked
    int savedStderr = -1;         // standard error as it was, while the game holds it
    int stderrCapture = -1;       // where standard error goes meanwhile
    int wakeRead = -1;            // self-pipe written by the resize and continue handlers
    int wakeWrite = -1;
    struct sigaction previous[32]{};  // the caught signals, then SIGWINCH, SIGTSTP and SIGCONT
};

// The one session of the program. The back end fills fd, original, raw, the texts and the
// terminal's wrapping before beginSession().
extern Session session;
// Set while the terminal is the game's and must be given back.
extern volatile std::sig_atomic_t sessionActive;

// Installs the handlers, holds standard error and takes the terminal (raw input, the texts).
void beginSession();
// Gives the terminal back for good and shows what standard error held. Safe to call twice and
// from a signal handler.
void restoreTerminal();
// Gives the terminal back, removes the handlers and closes what the session opened.
void endSession();

}  // namespace terminal
