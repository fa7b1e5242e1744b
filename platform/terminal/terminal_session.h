// Taking the controlling terminal for the game and giving it back: its settings, the alternate
// screen, the signal handlers that give it back on every way out, the suspend signal held until
// the terminal is given back for a stop, and standard error, held while the game owns the
// screen. The handlers run on this state alone, so what they use is safe in a signal handler.
#pragma once

#include <termios.h>

#include <csignal>
#include <string>

namespace terminal {

struct Session {
    int fd = -1;              // the controlling terminal, opened for the game's session
    termios original{};       // its settings when the game took it over
    termios raw{};            // the settings the game runs it with
    std::string enterText;    // everything that takes the terminal over, ready to write
    std::string restoreText;  // everything that gives the terminal back, ready to write
    bool autoMargins = true;  // the terminal wraps at the last column (and when: lateWrap)
    bool lateWrap = false;
    int columns = 80;        // its width when last asked
    int savedStderr = -1;    // standard error as it was, while the game holds it
    int stderrCapture = -1;  // where standard error goes meanwhile
    int wakeRead = -1;       // self-pipe written by the resize handler
    int wakeWrite = -1;
    int suspendFd = -1;               // readable while a suspend signal waits (a signalfd)
    bool suspendHeld = false;         // the suspend signal is held (blocked) for the game to take
    bool suspendWasBlocked = false;   // it was blocked already when the game took the terminal
    struct sigaction previous[32]{};  // the caught signals, then SIGWINCH and SIGTSTP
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

// Suspending, the way job control means it. The suspend signal (SIGTSTP: kill -TSTP, or Ctrl+Z
// through askSuspend) is held while the game runs, so it waits instead of acting at once. When
// one waits, suspendIfAsked gives the terminal back and lets it go: the kernel then stops the
// game with the signal's own default action, unless a continue has come since the signal was
// sent, as a continue discards every stop signal still waiting. So the game never stops after
// the continue that was meant to end the stop, however close behind it came. In a process
// group no shell can continue (an orphaned one: no job control) the kernel does not stop it,
// and the game takes the terminal again at once, as vim and less do.
//
// Returns true when the terminal was given back and has been taken again: the screen must be
// drawn whole. Not for a signal handler.
bool suspendIfAsked();
// Ctrl+Z: sends the suspend signal to the game's process group, as the terminal's own suspend
// key does for a program that has not taken the keyboard raw.
void askSuspend();

}  // namespace terminal
