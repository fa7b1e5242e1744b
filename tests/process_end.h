// Ends a child process of a test with a signal and waits for it, bounded.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace testing_support {

// Sends the signal (0: none, only the wait) and waits for the end; returns the exit status
// (128 + signal for a signal), or -1 when the process is still there after `seconds`. The pid
// becomes -1 once the process is reaped.
inline int endProcess(pid_t& pid, int signal, int seconds) {
    if (signal != 0) kill(pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        usleep(10'000);
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testing_support
