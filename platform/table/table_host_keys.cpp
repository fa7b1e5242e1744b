// The host's keys at the host's terminal: when the table runs in the foreground of a terminal,
// its keys free a seat kept for a page that is gone, make a seat's player a watcher, or end the
// table (the same as the host's panel on the host's page). The terminal is read a key at a
// time without echo and given back as it was; Ctrl+C still ends the table.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

#include "platform/table/table_state.h"

namespace table {

namespace {

struct HostInput {
    std::optional<asio::posix::stream_descriptor> descriptor;
    std::optional<termios> saved;
};
HostInput hostInput;

void onKeys(const char* keys, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::optional<HostCommand> command = hostKey(tableState.hostKeys, keys[i])) {
            tableState.hostNote = hostAct(command->action, command->seat);
        } else if (tableState.hostKeys.endAsked) {
            tableState.hostNote = "End the table for everyone? Y ends it, any other key does not.";
        } else {
            tableState.hostNote.clear();
        }
    }
    showHost();
}

char keysRead[16];

void readKeys() {
    hostInput.descriptor->async_read_some(asio::buffer(keysRead), [](beast::error_code error, std::size_t count) {
        if (error || !tableState.active || !hostInput.descriptor)
            return;  // the terminal gone: the table plays on
        onKeys(keysRead, count);
        readKeys();
    });
}

}  // namespace

void startHostKeys() {
    // Only a terminal whose foreground this table is: a table in the background (or with its
    // input from a file, or under a hall) leaves the terminal alone.
    if (!tableState.terminal || isatty(STDIN_FILENO) == 0 || tcgetpgrp(STDIN_FILENO) != getpgrp())
        return;
    termios settings{};
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
    // The terminal opened again, not the standard input itself: reading it without blocking
    // must not make the display's writes to the same terminal non-blocking as well (they share
    // the standard input's open file).
    const char* name = ttyname(STDIN_FILENO);
    const int copy = name != nullptr ? open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC) : -1;
    if (copy < 0) return;
    hostInput.saved = settings;
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    hostInput.descriptor.emplace(tableState.io, copy);
    readKeys();
}

void stopHostKeys() {
    if (hostInput.descriptor) {
        beast::error_code ignored;
        hostInput.descriptor->cancel(ignored);
        hostInput.descriptor->close(ignored);
        hostInput.descriptor.reset();
    }
    if (hostInput.saved) {
        tcsetattr(STDIN_FILENO, TCSANOW, &*hostInput.saved);
        hostInput.saved.reset();
    }
}

std::string hostKeysHelp() {
    if (!hostInput.descriptor) return "";
    std::string text = "\nKeys: 1 to 5 choose a seat";
    if (tableState.hostKeys.chosen != 0)
        text += " (now Player " + std::to_string(tableState.hostKeys.chosen) + ")";
    return text + "\n      F frees the seat when it is kept for a page that is gone\n"
                  "      W makes its player a watcher; E ends the table (Y to confirm)\n";
}

}  // namespace table
