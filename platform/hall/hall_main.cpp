// mudglider-hall: reads its command line, clears its folder, listens, and runs until SIGTERM
// or SIGINT, when it ends every table it started before it ends itself.
#include <getopt.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/hall/hall.h"

namespace hall {

// The one state of the process: the options main fills in, the io context, the acceptor, the
// signal waits and the stopping flag. The options are complete before prepareFolder and
// startListening run, and the handlers that use the rest run inside io.run().
HallState hallState;

// The steady clock does not jump when the system's time is set, so waits and ages stay right. Its
// zero point is arbitrary: a value means something only when compared with another from this
// function, not as a date or after a restart.
std::int64_t nowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace hall

namespace {

using namespace hall;

// This is a printf format whose single %s takes the program's name, so a literal percent sign
// added to the text would have to be written as %%. The defaults and ranges are written out by
// hand and must be kept in step with Options and the checks in main.
constexpr const char* kUsage =
    "Usage: %s [OPTION]...\n"
    "Serves Mud Glider tables to browsers: a landing page where one button opens a\n"
    "table, each table its own mudglider-table process.\n"
    "\n"
    "  --listen ADDR:PORT      serve there (default 127.0.0.1:8436, for a proxy in\n"
    "                          front; 0.0.0.0:PORT serves every address)\n"
    "  --dir DIR               the hall's folder: each table's folder (its GLID.CFG\n"
    "                          and saved games) is DIR/tables/CODE/ for its life\n"
    "                          (default: $STATE_DIRECTORY, else the current folder)\n"
    "  --max-tables N          tables open at once in all (default 100)\n"
    "  --tables-per-address N  tables open at once from one address (default 3)\n"
    "  --idle-minutes N        end a table no page has joined for N minutes\n"
    "                          (default 30)\n"
    "  --letter L              begin this hall's codes with L (2-9, A-Z but I, L,\n"
    "                          O): a proxy before several halls routes by it\n"
    "  --behind-proxy          the client's address is the proxy's X-Real-IP, and\n"
    "                          X-Forwarded-Proto: https makes the addresses https\n"
    "  --table PROGRAM         the table's program (default: mudglider-table\n"
    "                          beside this one)\n"
    "  --page DIR              the page's files, for the tables (default: the\n"
    "                          installed page)\n"
    "  --host-name NAME        a name pages reach the hall by besides this machine's\n"
    "                          addresses and localhost (a proxy's name); its tables\n"
    "                          refuse requests for any other; may be repeated\n"
    "  --help                  show this help and exit\n"
    "  --version               show the version and exit\n";

// Accepts the text only if all of it is one decimal number within low and high; value is left
// alone otherwise. "30m" fails because strtol stops at the m, and "" because it reads nothing. A
// number too large for long comes back as the largest long, which the test against high then
// refuses, so errno need not be read.
bool number(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < low || n > high) return false;
    value = static_cast<int>(n);
    return true;
}

// Looks beside the running binary, found through /proc/self/exe and not argv[0], which may be a
// bare name from PATH. Both file calls take an error code, so a failure leads to the built-in path
// and not to an exception. Whether the program can be run is tested later, in main.
std::string defaultTableProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / "mudglider-table";
        if (std::filesystem::exists(beside, error)) return beside.string();
    }
    return MG_HALL_TABLE_PROGRAM;
}

// The order matters: the acceptor closes first, so no new connection comes in while the tables are
// being ended, and the io context stops last, which lets run() return in main. The flag makes a
// second call do nothing. An error from closing is dropped so that the tables are ended all the
// same.
void stopHall() {
    if (hallState.stopping) return;
    hallState.stopping = true;
    boost::system::error_code ignored;
    if (hallState.acceptor) hallState.acceptor->close(ignored);
    endAllTables();
    hallState.io.stop();
}

// A signal wait fires once, so the handler arms the next one itself; without that only the first
// ended table would be noticed. Signals of one kind can merge while pending, so a single wake-up
// may stand for several ended children. An error means the wait was cancelled, and the chain ends
// there.
void onChildren() {
    hallState.children->async_wait([](boost::system::error_code error, int) {
        if (error) return;
        reapChildren();
        onChildren();
    });
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "mudglider-hall";
    Options& options = hallState.options;
    // The values start at 256, above any character, so none can be mistaken for the '?' that
    // getopt_long returns for a bad option.
    enum {
        kListen = 256,
        kDir,
        kMaxTables,
        kPerAddress,
        kIdle,
        kLetter,
        kBehindProxy,
        kTable,
        kPage,
        kHostName,
        kHelp,
        kVersion
    };
    static const option kOptions[] = {
        {"listen", required_argument, nullptr, kListen},
        {"dir", required_argument, nullptr, kDir},
        {"max-tables", required_argument, nullptr, kMaxTables},
        {"tables-per-address", required_argument, nullptr, kPerAddress},
        {"idle-minutes", required_argument, nullptr, kIdle},
        {"letter", required_argument, nullptr, kLetter},
        {"behind-proxy", no_argument, nullptr, kBehindProxy},
        {"table", required_argument, nullptr, kTable},
        {"page", required_argument, nullptr, kPage},
        {"host-name", required_argument, nullptr, kHostName},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    // Exit status 2 stands for a wrong command line, while 1 is kept for failures in starting or
    // running. With an empty problem only the hint is printed.
    const auto misuse = [&](const std::string& problem) {
        if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
        std::fprintf(stderr, "Try '%s --help' for more information.\n", program);
        return 2;
    };
    // Silences getopt's own messages, so that misuse is the one place that reports a bad option.
    opterr = 0;
    for (;;) {
        const int choice = getopt_long(argc, argv, "", kOptions, nullptr);
        if (choice == -1) break;
        const char* value = optarg;
        switch (choice) {
        case kListen: options.listen = value; break;
        case kDir: options.dir = value; break;
        case kMaxTables:
            if (!number(value, 1, 100000, options.maxTables))
                return misuse("--max-tables takes 1 to 100000");
            break;
        case kPerAddress:
            if (!number(value, 1, 1000, options.tablesPerAddress))
                return misuse("--tables-per-address takes 1 to 1000");
            break;
        case kIdle:
            if (!number(value, 1, 24 * 60, options.idleMinutes))
                return misuse("--idle-minutes takes 1 to 1440");
            break;
        case kLetter:
            // The length is tested first, which also refuses an empty value before value[0] is
            // looked at. The letter must be checked here because newCode puts it at the head of
            // each code as it is, and routeOf accepts no code with a character outside the set.
            if (std::string(value).size() != 1 || !isCodeLetter(value[0])) {
                return misuse("--letter takes one of 2-9 and A-Z but I, L and O");
            }
            options.letter = value[0];
            break;
        case kBehindProxy: options.behindProxy = true; break;
        case kTable: options.tableProgram = value; break;
        case kHostName: options.hostNames.emplace_back(value); break;
        // Made absolute at once, against the folder the hall was started in, so it names the same
        // place to a process running in another folder.
        case kPage: options.pageDir = std::filesystem::absolute(value).string(); break;
        case kHelp: std::printf(kUsage, program); return 0;
        case kVersion: std::printf("mudglider-hall %s\n", MG_VERSION); return 0;
        default:
            // On a bad long option getopt_long has already stepped past it, so argv[optind - 1] is
            // the option to name: a closing "--dir" without its value is reported as "--dir".
            if (optopt != 0 || argv[optind - 1] != nullptr) {
                return misuse(std::string("unrecognised option or missing value: ") + argv[optind - 1]);
            }
            return misuse("");
        }
    }
    if (optind < argc) return misuse(std::string("unexpected argument: ") + argv[optind]);
    if (options.dir.empty()) {
        const char* state = std::getenv("STATE_DIRECTORY");  // systemd's StateDirectory=
        options.dir = state != nullptr && *state != '\0' ? std::string(state) : std::string(".");
    }
    if (options.tableProgram.empty()) options.tableProgram = defaultTableProgram();
    // Tested before anything is set up, so a wrong path ends the hall at its start and not when
    // the first player opens a table. access does not search PATH: a name without a slash is
    // looked for in the current folder.
    if (access(options.tableProgram.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "%s: cannot run the table's program %s (--table names it)\n", program,
                     options.tableProgram.c_str());
        return 1;
    }

    // Every table's socket and every connection being read is a descriptor: as many as allowed.
    rlimit files{};
    // Raises the soft limit to the hard one, which needs no privilege. If either call fails the
    // hall goes on with the limit it has.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    try {
        // Without this, writing to a connection the browser has already closed could kill the
        // whole hall; ignored, it is just a failed write.
        std::signal(SIGPIPE, SIG_IGN);
        prepareFolder();
        // The wait for ended children is in place before the hall listens, so it already stands
        // when the first table can be opened.
        hallState.children.emplace(hallState.io, SIGCHLD);
        onChildren();
        hallState.signals.emplace(hallState.io, SIGTERM, SIGINT, SIGHUP);
        // Armed once only: the first signal ends the hall, and later ones are still caught by the
        // set but start nothing. SIGHUP ends it too; it does not reload anything.
        hallState.signals->async_wait([](boost::system::error_code error, int) {
            if (!error) stopHall();
        });
        startListening();
        std::printf("mudglider-hall: serving at %s (port %u)\n", options.listen.c_str(), listeningPort());
        // Output to a pipe or file is held in a buffer, and run() below may not return for days,
        // so without the flush whoever waits for this line would not see it.
        std::fflush(stdout);
        hallState.io.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        // Exceptions thrown by handlers come out of run() and land here as well as those from the
        // setup above. stopHall has not necessarily run then, so the tables are ended here before
        // the hall exits.
        endAllTables();
        return 1;
    }
    return 0;
}
