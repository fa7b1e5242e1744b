// The hall: a landing page where anyone opens a table with one button, and the tables, each
// its own mudglider-table process that the hall starts and hands its pages' connections to.
// The hall runs no game. One thread runs all of it (Boost.Asio), so nothing here is locked.
//   hall_rules.cpp    routes, codes, the bounds per address (pure code)
//   hall_http.cpp     the listener, the hall's own requests, and the handing over of a table's
//   hall_tables.cpp   the tables' processes: opening, handing a connection over, their ends
//   hall_landing.cpp  the hall's own pages
//   hall_main.cpp     the command line
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>  // Boost 1.74's Asio uses std::exchange without it
#include <vector>
// Boost after the standard headers it relies on.
#include <boost/asio.hpp>

#include "platform/hall/hall_rules.h"

namespace hall {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct Options {
    std::string listen = "127.0.0.1:8436";
    std::string dir;           // the hall's folder: its tables' folders are made in it
    std::string tableProgram;  // mudglider-table
    std::string pageDir;       // the page's files, for the tables
    int maxTables = 100;
    int tablesPerAddress = 3;
    int idleMinutes = 30;
    char letter = 0;                     // the letter this hall's codes begin with (0: none)
    bool behindProxy = false;            // the client's address is the proxy's X-Real-IP
    std::vector<std::string> hostNames;  // names pages reach the hall by, for its tables' Host check
};

struct Table {
    std::string code;
    pid_t pid = -1;
    int socket = -1;  // the hall's end of the table's Unix socket
    std::string folder;
    std::string openedBy;  // the address that opened it
    std::string hostKey;   // the host's credential, in hexadecimal
    std::int64_t openedAt = 0;
    bool ending = false;  // told to end, or found gone
};

struct HallState {
    asio::io_context io{1};
    Options options;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::signal_set> signals;
    std::optional<asio::signal_set> children;
    std::map<std::string, Table> tables;  // by code
    std::map<pid_t, std::string> codeOfPid;
    std::map<std::string, std::int64_t> ended;  // codes of tables that ended, and when
    std::map<std::string, OpenBucket> opens;    // by address
    CodeTries tries;
    int connections = 0;
    std::map<std::string, int> connectionsFrom;
    std::string tablesFolder;
    bool stopping = false;
};

extern HallState hallState;

// hall_http.cpp
void startListening();
// The port the hall listens on (after startListening).
unsigned short listeningPort();

// hall_tables.cpp
struct Opened {
    std::string code;
    std::string hostKey;   // 32 hexadecimal digits: the host's credential for seat 1
    int retrySeconds = 0;  // when refused
    std::string refusal;   // "" when opened
};
// Starts a table for the address, within the limits; reachedAt is the hall's address as the
// opener named it (host and port), for the table's join links.
Opened openTable(const std::string& address, const std::string& reachedAt);
// Hands the connection (and the bytes of it read so far) to the table's process; false when
// the table cannot take it (gone, or too busy for now: `busy`).
bool handOver(Table& table, int fd, std::string_view bytes, bool& busy);
// A table's process ended, or is to end.
void tableGone(const std::string& code);
void endTable(Table& table);
// Waits for the children that ended (on SIGCHLD).
void reapChildren();
// Ends every table (SIGTERM, then SIGKILL after a grace period) and removes their folders.
void endAllTables();
// Clears what a previous run of the hall left in its folder.
void prepareFolder();
bool tableEnded(const std::string& code);

// hall_landing.cpp
const std::string& landingPage();
// The host's page's part for the table's files (served at /t/CODE/host_files.js).
const std::string& hostFilesScript();
std::string messagePage(const std::string& title, const std::string& text);

// The monotonic clock, in microseconds.
std::int64_t nowMicroseconds();

}  // namespace hall
