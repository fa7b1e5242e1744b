// The race over a slow link: the race screen and the terminal back end run in a child process
// on a pty that this program drains at a fixed rate (960 bytes/s is a 9600-baud serial line),
// answering status requests as a terminal does when it reaches them in the stream. Measured:
//   lag         for every write the game makes during the race but the first (the track drawn
//               whole), from the moment the kernel counts it (sampled from /proc every
//               millisecond) to the moment its last byte is read here; the median over the race
//   pacing      the race's own time, from its start to its first wait for a key at the finish,
//               against its passes at 250 a second (the display may skip frames, the race may
//               not slow down)
//   finish      from the start until the finish is readable here, against 1.5 x (the race's
//               time + the fewest bytes the finished screen needs / the rate)
//   Esc         Esc typed 3 s into a race (a fifth into a shorter one), until the standings
//               (the player's result and money) are readable here
//   slow_link_bench                 the table: 960 and 3,840 bytes/s, pace 0 and 10
//   slow_link_bench --short         one race at 960 bytes/s, pace 10, with loose bounds (a test)
//   slow_link_bench RATE PACE       one race to the finish and one broken off, at that rate
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/flow.h"
#include "core/game_state.h"
#include "core/race.h"
#include "platform/platform.h"
#include "platform/terminal/terminal_stats.h"
#include "screens/screens.h"
#include "tests/bench/pty_game.h"

namespace {

using ptygame::ScreenModel;

constexpr double kPassesPerSecond = kRacePassesPerSecond;
constexpr std::int64_t kEscAfterMicroseconds = 3'000'000;
constexpr double kLongestRunSeconds = 90;

std::int64_t monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// What the child tells the parent, through a pipe.
struct Report {
    std::int64_t raceStart = 0;    // just before the race screen runs
    std::int64_t raceEnd = 0;      // the race's first wait for a key (its finish) or -1
    int passes = 0;                // the race's passes by the rules
    long long writtenBefore = 0;   // the child's bytes written before its terminal output
};

long long bytesWritten(const std::string& process) {
    std::ifstream io("/proc/" + process + "/io");
    for (std::string line; std::getline(io, line);) {
        if (line.rfind("wchar:", 0) == 0) return std::stoll(line.substr(6));
    }
    return 0;
}

GameState raceState(int pace, std::uint32_t seed) {
    GameState state;
    state.options = {1, kDefaultOddsAccuracy, static_cast<std::int16_t>(pace)};
    for (int i = 0; i < kHorseCount; ++i) {
        state.horses[i].color = kHorseColors[i];
        state.horses[i].name = "HORSE " + std::to_string(i + 1);
    }
    state.horseGlyphTop = kHorseGlyphTop;
    state.horseGlyphBottom = kHorseGlyphBottom;
    state.players[0] = {"BENCH", 1000, 1, 50};
    state.random.seed = seed & 0xFFFFFF;
    rollOdds(state);
    return state;
}

// The child: the race (and, when broken off, the standings) on the terminal it was given.
[[noreturn]] void runChild(int reportFd, int pace, std::uint32_t seed, bool breakOff) {
    registerScreens();
    GameState state = raceState(pace, seed);
    Report report;
    report.passes = passesToFinish(state);
    // The report itself is the last write before the terminal's.
    report.writtenBefore = bytesWritten("self") + static_cast<long long>(sizeof report);
    if (::write(reportFd, &report, sizeof report) != sizeof report) _exit(3);
    platform::start();
    report.raceStart = monotonicNow();
    // Broken off: the race, the standings drawn, and their menu waiting for a key.
    runFlowSteps(state, Entry::runRace, breakOff ? 3 : 1);
    report.raceEnd = breakOff ? -1 : terminal::outputStats().firstUnboundedWait;
    platform::stop();
    if (::write(reportFd, &report, sizeof report) != sizeof report) _exit(3);
    _exit(0);
}

struct Run {
    bool ok = false;
    Report report;
    std::vector<double> lags;      // seconds
    double finishReadable = -1;    // seconds from the race's start
    double escToStandings = -1;    // seconds
    long fewestFinish = 0;         // the fewest bytes of the finished screen
    long long bytes = 0;           // read during the race
};

// The slow terminal: reads at the rate, answers status requests, samples the child's writes.
class SlowTerminal {
public:
    SlowTerminal(int master, pid_t child, double rate) : master_(master), child_(child), rate_(rate) {}

    // One step of about a millisecond.
    void tick() {
        pollfd in{master_, POLLIN, 0};
        ::poll(&in, 1, 1);
        std::int64_t now = monotonicNow();
        credit_ += rate_ * static_cast<double>(now - last_) / 1e6;
        last_ = now;
        sampleWrites(now);
        if (!(in.revents & POLLIN)) {
            credit_ = std::min(credit_, 1.0);  // an idle line banks nothing
            if (in.revents & (POLLHUP | POLLERR)) ended_ = true;
            return;
        }
        auto allowed = static_cast<std::size_t>(std::min(credit_, 65536.0));
        if (allowed == 0) return;
        char buffer[65536];
        ssize_t got = ::read(master_, buffer, allowed);
        if (got <= 0) {
            ended_ = true;
            return;
        }
        credit_ -= static_cast<double>(got);
        std::string_view data(buffer, static_cast<std::size_t>(got));
        screen_.feed(data);
        bytesRead_ += got;
        if (const char* transcript = std::getenv("MG_PTY_TRANSCRIPT")) {  // for looking into a failed run
            if (FILE* file = std::fopen(transcript, "ab")) {
                std::fwrite(buffer, 1, data.size(), file);
                std::fclose(file);
            }
        }
        reads_.emplace_back(now, bytesRead_);
        for (int n = requests_.count(data); n > 0; --n) {
            if (::write(master_, ptygame::kStatusAnswer.data(), ptygame::kStatusAnswer.size()) < 0) ended_ = true;
        }
    }

    void sampleWrites(std::int64_t now) {
        long long written = bytesWritten(std::to_string(child_));
        if (written != lastWritten_) writes_.emplace_back(now, written);
        lastWritten_ = written;
    }

    void send(std::string_view keys) {
        if (::write(master_, keys.data(), keys.size()) < 0) ended_ = true;
    }

    const ScreenModel& screen() const { return screen_; }
    bool ended() const { return ended_; }
    long long bytesRead() const { return bytesRead_; }
    void setWriteBase(long long base) { writeBase_ = base; }

    // The lag of each write made between the two times, by the bytes read since.
    std::vector<double> lags(std::int64_t from, std::int64_t to) const {
        std::vector<double> out;
        std::size_t r = 0;
        for (const auto& [at, written] : writes_) {
            if (at < from || at > to) continue;
            long long end = written - writeBase_;
            while (r < reads_.size() && reads_[r].second < end) ++r;
            if (r == reads_.size()) break;
            out.push_back(static_cast<double>(reads_[r].first - at) / 1e6);
        }
        return out;
    }

private:
    int master_;
    pid_t child_;
    double rate_;
    double credit_ = 0;
    std::int64_t last_ = monotonicNow();
    ScreenModel screen_;
    ptygame::StatusRequests requests_;
    long long bytesRead_ = 0;
    long long lastWritten_ = -1;
    long long writeBase_ = 0;
    bool ended_ = false;
    std::vector<std::pair<std::int64_t, long long>> reads_;   // time, bytes read by then
    std::vector<std::pair<std::int64_t, long long>> writes_;  // time, the child's bytes written by then
};

bool standingsReadable(const ScreenModel& screen) {
    return screen.contains(" Wins!") && screen.reads(13, 39, "BENCH") && screen.glyph(13, 58) == U'$';
}

bool readReport(int fd, Report& report, SlowTerminal& terminal, double seconds) {
    std::int64_t end = monotonicNow() + static_cast<std::int64_t>(seconds * 1e6);
    while (monotonicNow() < end) {
        pollfd in{fd, POLLIN, 0};
        if (::poll(&in, 1, 0) > 0) return ::read(fd, &report, sizeof report) == sizeof report;
        terminal.tick();
    }
    return false;
}

Run runOnce(const ptygame::GameFolder& folder, double rate, int pace, bool breakOff, std::uint32_t seed) {
    Run run;
    int reportPipe[2];
    if (::pipe(reportPipe) != 0) return run;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return run;
    if (child == 0) {
        ::close(reportPipe[0]);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        if (chdir(folder.path().c_str()) != 0) _exit(126);
        runChild(reportPipe[1], pace, seed, breakOff);
    }
    ::close(reportPipe[1]);
    SlowTerminal terminal(master, child, rate);
    Report first;
    if (readReport(reportPipe[0], first, terminal, 10)) {
        terminal.setWriteBase(first.writtenBefore);
        std::int64_t started = monotonicNow();
        std::int64_t deadline = started + static_cast<std::int64_t>(kLongestRunSeconds * 1e6);
        bool escSent = false;
        // Well before the finish: 3 s into a long race, a fifth of a short one.
        auto escAfter = std::min<std::int64_t>(kEscAfterMicroseconds, static_cast<std::int64_t>(first.passes / kPassesPerSecond * 2e5));
        std::int64_t escAt = 0;
        while (!terminal.ended() && monotonicNow() < deadline) {
            terminal.tick();
            std::int64_t now = monotonicNow();
            if (breakOff) {
                if (!escSent && now - started >= escAfter) {
                    terminal.send("\x1b");
                    escSent = true;
                    escAt = now;
                }
                if (escSent && standingsReadable(terminal.screen())) {
                    run.escToStandings = static_cast<double>(now - escAt) / 1e6;
                    break;
                }
            } else if (ptygame::aHorseFinished(terminal.screen())) {
                run.finishReadable = static_cast<double>(now - started) / 1e6;
                run.fewestFinish = ptygame::FewestBytes::between(ScreenModel(), terminal.screen());
                break;
            }
        }
        if (std::getenv("MG_SLOW_LINK_DUMP")) {
            std::printf("ended %d esc %.2f\n%s", terminal.ended(), run.escToStandings, terminal.screen().dump().c_str());
            std::system(("cat /proc/" + std::to_string(child) + "/wchan; echo; grep State /proc/" + std::to_string(child) + "/status").c_str());
        }
        run.bytes = terminal.bytesRead();
        Report last;
        if (breakOff) {
            run.ok = run.escToStandings >= 0;  // the standings menu waits: the child is ended
        } else if (terminal.send(" "), readReport(reportPipe[0], last, terminal, 20)) {
            run.report = last;
            run.ok = run.finishReadable >= 0 && last.raceEnd > 0;
            // Every write of the race but the first (the track drawn whole, which takes what it takes).
            run.lags = terminal.lags(last.raceStart, last.raceEnd);
            if (run.lags.size() > 1) run.lags.erase(run.lags.begin());
            // The finish was timed from when this side was told the race would start.
            run.finishReadable -= static_cast<double>(last.raceStart - started) / 1e6;
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(master);
    ::close(reportPipe[0]);
    return run;
}

struct Figures {
    double lag = 0;
    double pacing = 0;
    double finish = 0;
    double finishBound = 0;
    double esc = 0;
    bool ok = false;
};

Figures measure(const ptygame::GameFolder& folder, double rate, int pace, bool withEsc, std::uint32_t seed) {
    Figures f;
    Run finish = runOnce(folder, rate, pace, false, seed);
    if (!finish.ok) {
        std::printf("%6.0f B/s pace %3d: the race to the finish could not be measured\n", rate, pace);
        return f;
    }
    const double raceSeconds = static_cast<double>(finish.report.raceEnd - finish.report.raceStart) / 1e6;
    const double expected = finish.report.passes / kPassesPerSecond;
    f.lag = ptygame::spreadOf(finish.lags).median;
    f.pacing = raceSeconds / expected;
    f.finish = finish.finishReadable;
    f.finishBound = 1.5 * (expected + static_cast<double>(finish.fewestFinish) / rate);
    std::printf("%6.0f B/s pace %3d: %4d passes; median lag %.3f s (p90 %.3f, %zu writes); race %.2f s, "
                "wall / (passes / 250) %.3f; finish readable %.2f s (bound %.2f s, fewest %ld B)",
                rate, pace, finish.report.passes, f.lag, ptygame::spreadOf(finish.lags).p90, finish.lags.size(),
                raceSeconds, f.pacing, f.finish, f.finishBound, finish.fewestFinish);
    f.ok = true;
    if (withEsc) {
        Run esc = runOnce(folder, rate, pace, true, seed + 7);
        f.esc = esc.escToStandings;
        f.ok = esc.ok;
        std::printf("; Esc to standings %.2f s", esc.ok ? esc.escToStandings : -1.0);
    }
    std::printf("\n");
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    ptygame::GameFolder folder("");
    if (!folder.ok()) {
        std::printf("could not measure: no screen images beside the benchmark (build run_folder)\n");
        return 1;
    }
    const auto seed = static_cast<std::uint32_t>(monotonicNow() / 1000);
    if (argc > 1 && std::strcmp(argv[1], "--short") == 0) {
        // Loose bounds, for a slow and loaded machine as much as a fast one: the goals are the
        // table's, this only checks the game keeps up with the link at all (falling behind
        // takes the lag to many seconds and the pacing far off).
        Figures f = measure(folder, 960, 10, false, seed);
        bool within = f.ok && f.lag <= 1.5 && std::abs(f.pacing - 1) <= 0.25 && f.finish <= 2 * f.finishBound;
        std::printf("%s\n", within ? "kept up with the link" : "FELL BEHIND the link");
        return within ? 0 : 1;
    }
    if (argc > 2) {
        measure(folder, std::atof(argv[1]), std::atoi(argv[2]), true, seed);
        return 0;
    }
    std::printf("The race on a pty drained at a fixed rate, status requests answered; TERM=xterm-256color\n");
    for (double rate : {960.0, 3840.0}) {
        for (int pace : {0, 10}) measure(folder, rate, pace, true, seed + static_cast<std::uint32_t>(rate) + pace);
    }
    return 0;
}
