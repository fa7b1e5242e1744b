// The race over a slow link: the race screen and the terminal back end run in a child process
// on a pty that this program drains at a fixed rate (960 bytes/s is a 9600-baud serial line),
// answering status requests as a terminal does when it reaches them in the stream, a round trip
// later (what ssh across continents or a satellite link adds), whole, split (Esc, then "[0n"
// 40 to 60 ms later: a jittery link) or never (st). At 960 bytes/s the pty reports 9600 baud,
// as the serial line it stands for does. Beside the xterm-like screen model runs a
// stricter one (mosh: a character-set choice forgets a pending wrap). Measured:
//   lag         for every write the game makes during the race but the first (the track drawn
//               whole), from the moment the kernel counts it (sampled from /proc every
//               millisecond) to the moment its last byte is read here; the median over the race
//   pacing      the race's own time, from its start to its first wait for a key at the finish,
//               against its passes at 250 a second (the display may skip frames, the race may
//               not slow down)
//   finish      from the start until the finish is readable here, against 1.5 x (the race's
//               time + the fewest bytes the finished screen needs / the rate)
//   Esc         Esc typed 3 s into a race (a fifth into a shorter one), until the standings
//               (the winner, the player's result and money) are readable here; also on a
//               terminal that never answers, after the game has stopped waiting for answers
//   frames/s    the game's writes during a race over a link with bandwidth to spare, with a
//               round trip of 0.3 s and 0.6 s against none
//   first keys  the real game on a terminal that never answers: Down typed four times in the
//               first second after the main menu came, until the arrow is drawn on its new row
//   slow_link_bench                       the table
//   slow_link_bench --short               one race at 960 bytes/s, pace 10, loose bounds (a test)
//   slow_link_bench --check CASE          a test of one case: round-trip, split-answers,
//                                         no-answers, strict-terminal, news-first,
//                                         silent-esc
//   slow_link_bench RATE PACE [RTT [none]] one race to the finish and one broken off (none:
//                                         a terminal that never answers)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/flow.h"
#include "core/game_state.h"
#include "core/race.h"
#include "core/random_generator.h"
#include "platform/platform.h"
#include "platform/terminal/terminal_stats.h"
#include "screens/screens.h"
#include "tests/bench/pty_game.h"

namespace {

using ptygame::ScreenModel;

constexpr double kPassesPerSecond = kRacePassesPerSecond;
constexpr std::int64_t kEscAfterMicroseconds = 3'000'000;
// Long after the track has crossed a 960 B/s link (about 2.2 s).
constexpr std::int64_t kTrackAcrossMicroseconds = 4'000'000;
constexpr double kLongestRunSeconds = 90;

std::int64_t monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// What the child tells the parent, through a pipe.
struct Report {
    std::int64_t raceStart = 0;   // just before the race screen runs
    std::int64_t raceEnd = 0;     // the race's first wait for a key (its finish) or -1
    int passes = 0;               // the race's passes: guessed before it, counted after
    long long writtenBefore = 0;  // the child's bytes written before its terminal output
    long long writes = 0;         // the back end's writes during the race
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

// The race seeds itself from the time of day as it starts (a new seed every 30 ms or so), so the
// passes it took are known only once it has run: of the seeds the clock gave from just before
// it to just after, the one whose race leaves the horses where this one left them. 0 when none
// does.
int passesRun(const GameState& before, const GameState& after, double from, double to) {
    std::vector<std::uint32_t> tried;
    for (double t = from; t <= std::max(from, to) + 1e-4; t += 5e-4) {
        GameState race = before;
        reseedRandom(race.random, t);
        if (std::find(tried.begin(), tried.end(), race.random.seed) != tried.end()) continue;
        tried.push_back(race.random.seed);
        for (Horse& horse : race.horses) horse.column = kStartColumn;
        int passes = 1;
        while (racePass(race) < 0) ++passes;
        bool same = true;
        for (int i = 0; i < kHorseCount; ++i)
            same = same && race.horses[i].column == after.horses[i].column;
        if (same) return passes;
    }
    return 0;
}

// The child: the race (and, when broken off, the standings) on the terminal it was given.
[[noreturn]] void runChild(int reportFd, int pace, std::uint32_t seed, bool breakOff) {
    registerScreens();
    GameState state = raceState(pace, seed);
    Report report;
    const GameState before = state;
    // Before the race, a guess (the seed the clock gives now), for when to type Esc.
    report.passes = passesToFinish(state);
    // The report itself is the last write before the terminal's.
    report.writtenBefore = bytesWritten("self") + static_cast<long long>(sizeof report);
    if (::write(reportFd, &report, sizeof report) != sizeof report) _exit(3);
    platform::start();
    report.raceStart = monotonicNow();
    const long long writesBefore = terminal::outputStats().writes;
    // Broken off: the race, the standings drawn, and their menu waiting for a key.
    const double startedAt = platform::timeOfDay();
    runFlowSteps(state, Entry::runRace, breakOff ? 3 : 1);
    report.raceEnd = breakOff ? -1 : terminal::outputStats().firstUnboundedWait;
    if (!breakOff) report.passes = passesRun(before, state, startedAt, platform::timeOfDay());
    report.writes = terminal::outputStats().writes - writesBefore;
    platform::stop();
    if (::write(reportFd, &report, sizeof report) != sizeof report) _exit(3);
    _exit(0);
}

struct Run {
    bool ok = false;
    Report report;
    std::vector<double> lags;          // seconds
    double finishReadable = -1;        // seconds from the race's start
    double escToStandings = -1;        // seconds
    long fewestFinish = 0;             // the fewest bytes of the finished screen
    long long bytes = 0;               // read during the race
    bool keyBeforeFinishWait = false;  // the finish wait ended before a key was typed
    bool strictSame = true;            // the strict terminal showed what the xterm-like one did
    std::string strictReport;          // where it did not
    bool leftClear = true;             // the game's screen was gone after it stopped
    bool artAfterNews = true;          // the standings' artwork came after their result and money
};

// How the link carries the game's output and the terminal's answers.
enum class Answers { Whole, Split, None };
struct LinkModel {
    double rate = 960;
    std::int64_t roundTrip = 0;  // microseconds
    Answers answers = Answers::Whole;
    const char* term = "xterm-256color";
};

// The speed a serial line of the link's rate reports (ten bits a byte), where there is one of
// that rate; B0 where the pty keeps the speed every pty reports.
speed_t lineSpeedOf(double rate) {
    if (rate == 960) return B9600;
    if (rate == 1920) return B19200;
    return B0;
}

// The slow terminal: reads at the rate, answers status requests, samples the child's writes.
class SlowTerminal {
public:
    SlowTerminal(int master, pid_t child, const LinkModel& link)
        : master_(master), child_(child), rate_(link.rate), link_(link) {
        strict_.forgetWrapOnCharset(true);
    }

    // One step of about a millisecond.
    void tick() {
        pollfd in{master_, POLLIN, 0};
        ::poll(&in, 1, 1);
        std::int64_t now = monotonicNow();
        while (!answers_.empty() && answers_.front().first <= now) {
            send(answers_.front().second);
            answers_.pop_front();
        }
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
        strict_.feed(data);
        bytesRead_ += got;
        if (const char* transcript = std::getenv("MG_PTY_TRANSCRIPT")) {  // for looking into a failed run
            if (FILE* file = std::fopen(transcript, "ab")) {
                std::fwrite(buffer, 1, data.size(), file);
                std::fclose(file);
            }
        }
        reads_.emplace_back(now, bytesRead_);
        for (int n = requests_.count(data); n > 0; --n) answer(now);
    }

    // Answers a request read now, a round trip later (in order), whole or in two pieces.
    void answer(std::int64_t now) {
        std::int64_t at = std::max(now + link_.roundTrip, answers_.empty() ? 0 : answers_.back().first);
        switch (link_.answers) {
        case Answers::None: return;
        case Answers::Whole: answers_.emplace_back(at, std::string(ptygame::kStatusAnswer)); return;
        case Answers::Split:
            answers_.emplace_back(at, "\x1b");
            answers_.emplace_back(
                at + std::uniform_int_distribution<std::int64_t>(40'000, 60'000)(random_), "[0n");
            return;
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
    const ScreenModel& strictScreen() const { return strict_; }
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
    LinkModel link_;
    ScreenModel screen_;
    ScreenModel strict_;
    std::deque<std::pair<std::int64_t, std::string>> answers_;  // when, what
    std::mt19937 random_{7};
    ptygame::StatusRequests requests_;
    long long bytesRead_ = 0;
    long long lastWritten_ = -1;
    long long writeBase_ = 0;
    bool ended_ = false;
    std::vector<std::pair<std::int64_t, long long>> reads_;  // time, bytes read by then
    std::vector<std::pair<std::int64_t, long long>> writes_;  // time, the child's bytes written by then
};

// The winner's line, the player's result (+ or - and the amount) and money (row 13).
bool standingsReadable(const ScreenModel& screen) {
    return screen.contains(" Wins!") && screen.reads(3, 44, "BENCH") && screen.glyph(3, 62) == U'$' &&
           screen.reads(13, 39, "BENCH") && screen.glyph(13, 58) == U'$';
}

// The standings' artwork above their money row (the rule across row 8), which the race's screen
// does not have there: drawn top to bottom, it comes before the money.
bool standingsArtShown(const ScreenModel& screen) { return screen.glyph(8, 40) == U'\u2500'; }

// Where the strict terminal shows other cells than the xterm-like one; empty when nowhere.
std::string differences(const ScreenModel& strict, const ScreenModel& lenient) {
    std::string out;
    for (int row = 1; row <= lenient.rows(); ++row) {
        if (strict.text(row) != lenient.text(row)) {
            out += "row " + std::to_string(row) + "\n  xterm: " + lenient.text(row) +
                   "\n  mosh:  " + strict.text(row) + "\n";
        }
    }
    return out;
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

Run runOnce(const ptygame::GameFolder& folder, const LinkModel& link, int pace, bool breakOff,
            std::uint32_t seed, std::int64_t escAtMost = kEscAfterMicroseconds) {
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
        setenv("TERM", link.term, 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        // The pty reports the line speed the link stands for, as a serial line does.
        termios modes{};
        if (lineSpeedOf(link.rate) != B0 && ::tcgetattr(STDIN_FILENO, &modes) == 0) {
            ::cfsetospeed(&modes, lineSpeedOf(link.rate));
            ::cfsetispeed(&modes, lineSpeedOf(link.rate));
            ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        }
        if (chdir(folder.path().c_str()) != 0) _exit(126);
        runChild(reportPipe[1], pace, seed, breakOff);
    }
    ::close(reportPipe[1]);
    SlowTerminal terminal(master, child, link);
    Report first;
    if (readReport(reportPipe[0], first, terminal, 10)) {
        terminal.setWriteBase(first.writtenBefore);
        std::int64_t started = monotonicNow();
        std::int64_t deadline = started + static_cast<std::int64_t>(kLongestRunSeconds * 1e6);
        bool escSent = false;
        // Well before the finish: 3 s into a long race, a fifth of a short one (or when asked).
        auto escAfter = escAtMost != kEscAfterMicroseconds
                            ? escAtMost
                            : std::min<std::int64_t>(
                                  escAtMost, static_cast<std::int64_t>(first.passes / kPassesPerSecond * 2e5));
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
                    run.artAfterNews = !standingsArtShown(terminal.screen());
                    break;
                }
            } else if (ptygame::aHorseFinished(terminal.screen())) {
                run.finishReadable = static_cast<double>(now - started) / 1e6;
                run.fewestFinish = ptygame::FewestBytes::between(ScreenModel(), terminal.screen());
                run.strictReport = differences(terminal.strictScreen(), terminal.screen());
                run.strictSame = run.strictReport.empty();
                break;
            }
        }
        if (std::getenv("MG_SLOW_LINK_DUMP")) {
            std::printf("ended %d esc %.2f\n%s", terminal.ended(), run.escToStandings,
                        terminal.screen().dump().c_str());
            std::system(("cat /proc/" + std::to_string(child) + "/wchan; echo; grep State /proc/" +
                         std::to_string(child) + "/status")
                            .c_str());
        }
        run.bytes = terminal.bytesRead();
        Report last;
        if (breakOff) {
            run.ok = run.escToStandings >= 0;  // the standings menu waits: the child is ended
        } else if (readReport(reportPipe[0], last, terminal, 0.3)) {
            run.keyBeforeFinishWait = true;  // the race's wait for a key ended with no key typed
        } else if (terminal.send(" "), readReport(reportPipe[0], last, terminal, 20)) {
            // Everything the game sent on its way out, the restore included.
            for (int i = 0; i < 200 && !terminal.ended(); ++i) terminal.tick();
            run.leftClear = !terminal.strictScreen().contains("AND THEY'RE OFF!") &&
                            !terminal.strictScreen().contains("FINISH");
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
    double framesPerSecond = 0;
    bool ok = false;
};

LinkModel rateOnly(double rate) {
    LinkModel link;
    link.rate = rate;
    return link;
}

Figures measure(const ptygame::GameFolder& folder, const LinkModel& link, int pace, bool withEsc,
                std::uint32_t seed) {
    Figures f;
    Run finish = runOnce(folder, link, pace, false, seed);
    if (!finish.ok) {
        std::printf("%6.0f B/s pace %3d: the race to the finish could not be measured (%s)\n", link.rate, pace,
                    finish.finishReadable < 0    ? "the finish never showed"
                    : finish.keyBeforeFinishWait ? "the wait at the finish ended with no key"
                                                 : "no report from the race");
        return f;
    }
    const double raceSeconds = static_cast<double>(finish.report.raceEnd - finish.report.raceStart) / 1e6;
    const double expected = finish.report.passes / kPassesPerSecond;
    f.lag = ptygame::spreadOf(finish.lags).median;
    f.pacing = raceSeconds / expected;
    f.finish = finish.finishReadable;
    f.finishBound = 1.5 * (expected + static_cast<double>(finish.fewestFinish) / link.rate);
    f.framesPerSecond = static_cast<double>(finish.report.writes) / raceSeconds;
    std::printf("%6.0f B/s pace %3d", link.rate, pace);
    if (link.roundTrip > 0)
        std::printf(" round trip %.1f s", static_cast<double>(link.roundTrip) / 1e6);
    std::printf(": %4d passes; median lag %.3f s (p90 %.3f, %zu writes); race %.2f s, "
                "wall / (passes / 250) %.3f; finish readable %.2f s (bound %.2f s, fewest %ld B); %.1f frames/s",
                finish.report.passes, f.lag, ptygame::spreadOf(finish.lags).p90, finish.lags.size(),
                raceSeconds, f.pacing, f.finish, f.finishBound, finish.fewestFinish, f.framesPerSecond);
    f.ok = true;
    if (withEsc) {
        Run esc = runOnce(folder, link, pace, true, seed + 7);
        f.esc = esc.escToStandings;
        f.ok = esc.ok;
        std::printf("; Esc to standings %.2f s", esc.ok ? esc.escToStandings : -1.0);
    }
    std::printf("\n");
    return f;
}

// Esc to the standings' result and money at this rate, typed this long into a race at pace 10,
// over several races; the median, or -1.
double escToMoney(const ptygame::GameFolder& folder, double rate, std::int64_t escAfter, int races,
                  std::uint32_t seed, bool* artAfterNews = nullptr, Answers answers = Answers::Whole) {
    std::vector<double> times;
    LinkModel link = rateOnly(rate);
    link.answers = answers;
    for (int i = 0; i < races; ++i) {
        Run run = runOnce(folder, link, 10, true, seed + static_cast<std::uint32_t>(i), escAfter);
        if (!run.ok) return -1;
        times.push_back(run.escToStandings);
        if (artAfterNews != nullptr && !run.artAfterNews) *artAfterNews = false;
    }
    ptygame::Spread s = ptygame::spreadOf(times);
    std::printf("%6.0f B/s%s: Esc %.1f s into a race to the result and money readable: median %.2f s (%.2f-%.2f s, %zu races)\n",
                rate, answers == Answers::None ? ", no answers" : "",
                static_cast<double>(escAfter) / 1e6, s.median, s.min, s.max, s.count);
    return s.median;
}

// The real game on a terminal that never answers status requests: P (the player count, a
// digit that does not blink) four times in the first second after start-up, each timed until
// the new digit is drawn. The slowest, or -1.
double firstKeysUnanswered(const ptygame::GameFolder& folder, bool print) {
    ptygame::GameProcess game;
    game.answerRequests(false);
    const auto started = ptygame::Clock::now();
    if (!game.start(folder.path()) ||
        !game.waitUntil([](const ScreenModel& s) { return ptygame::mainMenuShown(s, " 10 "); }, 5000)) {
        std::printf("could not measure: the main menu did not come up\n");
        return -1;
    }
    constexpr int kPlayerCountRow = 4;
    constexpr int kPlayerDigitColumn = 14;
    std::vector<double> times;
    for (int key = 0; key < 4; ++key) {
        const auto due = started + std::chrono::milliseconds(250 * (key + 1));
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(due - ptygame::Clock::now()).count();
        if (wait > 0)
            game.waitUntil([](const ScreenModel&) { return false; }, static_cast<int>(wait));
        const long before = game.screen().chunk();
        const auto sent = ptygame::Clock::now();
        game.send("p");
        const char32_t digit = static_cast<char32_t>('2' + key);
        bool seen = game.waitUntil(
            [&](const ScreenModel& s) {
                return s.writtenBy(kPlayerCountRow, kPlayerDigitColumn) > before &&
                       s.glyph(kPlayerCountRow, kPlayerDigitColumn) == digit;
            },
            4000);
        times.push_back(seen ? ptygame::microsecondsBetween(sent, ptygame::Clock::now()) / 1e6 : 4.0);
    }
    const double inFirst = ptygame::microsecondsBetween(started, ptygame::Clock::now()) / 1e6;
    ptygame::Spread s = ptygame::spreadOf(times);
    if (print) {
        std::printf("no answers: P in the first %.2f s after start-up to the new player count drawn: median %.4f s, slowest %.4f s\n",
                    inFirst, s.median, s.max);
    }
    return s.max;
}

// One case of the link, as a test: true when the game copes.
bool check(const ptygame::GameFolder& folder, const std::string& name, std::uint32_t seed) {
    if (name == "round-trip") {
        // Bandwidth to spare: a round trip of 0.6 s must not shrink the race to a few frames a
        // second (as a window of a fixed fraction of a second of the rate does: a fiftieth of the
        // frames). A short race spends much of itself finding the link's rate, and a busy machine
        // draws fewer frames in either run, so the bound is loose: half the frames.
        LinkModel fast = rateOnly(100'000);
        Figures none = measure(folder, fast, 3, false, seed);
        fast.roundTrip = 600'000;
        Figures far = measure(folder, fast, 3, false, seed);
        std::printf("frames/s %.1f against %.1f without the round trip\n", far.framesPerSecond, none.framesPerSecond);
        return none.ok && far.ok && far.framesPerSecond >= 0.5 * none.framesPerSecond &&
               std::abs(far.pacing - 1) <= 0.25;
    }
    if (name == "split-answers") {
        // Every answer split: none may call the race off (it must reach its finish) or end the
        // wait for a key at the finish.
        LinkModel link = rateOnly(3840);
        link.answers = Answers::Split;
        Run run = runOnce(folder, link, 3, false, seed);
        std::printf("finish %s, the wait for a key %s\n", run.ok ? "reached" : "NOT reached",
                    run.keyBeforeFinishWait ? "ENDED WITH NO KEY" : "held");
        return run.ok && !run.keyBeforeFinishWait;
    }
    if (name == "no-answers") {
        double slowest = firstKeysUnanswered(folder, true);
        return slowest >= 0 && slowest < 0.5;  // goal 0.1 s; the old wait held every key 3 s
    }
    if (name == "strict-terminal") {
        // Eight colours, the bright ones by bold: sgr0 (with its character-set choice) comes
        // between many neighbouring glyphs.
        LinkModel link = rateOnly(100'000);
        link.term = "xterm";
        Run run = runOnce(folder, link, 0, false, seed);
        if (!run.strictSame)
            std::printf("the strict terminal shows other cells:\n%s", run.strictReport.c_str());
        if (!run.leftClear)
            std::printf("the game's screen is left on a terminal without an alternate screen\n");
        std::printf("strict terminal: %s, screen %s after the end\n",
                    run.strictSame ? "same cells" : "OTHER CELLS", run.leftClear ? "clear" : "LEFT");
        return run.ok && run.strictSame && run.leftClear;
    }
    if (name == "silent-esc") {
        // A terminal that never answers, on a 9600-baud line: the line's speed is all the game
        // has to go by, and it must keep to the news as on a slow answering link. Esc typed
        // after the game has stopped waiting for answers (3 s) and the track has crossed.
        bool artAfterNews = true;
        double median =
            escToMoney(folder, 960, kTrackAcrossMicroseconds, 3, seed, &artAfterNews, Answers::None);
        std::printf("the standings' artwork %s their result and money\n",
                    artAfterNews ? "came after" : "CAME BEFORE");
        return median >= 0 && median <= 1.5 && artAfterNews;
    }
    if (name == "news-first") {
        bool artAfterNews = true;
        double median = escToMoney(folder, 960, kTrackAcrossMicroseconds, 1, seed, &artAfterNews);
        std::printf("the standings' artwork %s their result and money\n",
                    artAfterNews ? "came after" : "CAME BEFORE");
        return median >= 0 && artAfterNews;
    }
    std::printf("no such case: %s\n", name.c_str());
    return false;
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
        Figures f = measure(folder, rateOnly(960), 10, false, seed);
        bool within = f.ok && f.lag <= 1.5 && std::abs(f.pacing - 1) <= 0.25 && f.finish <= 2 * f.finishBound;
        std::printf("%s\n", within ? "kept up with the link" : "FELL BEHIND the link");
        return within ? 0 : 1;
    }
    if (argc > 2 && std::strcmp(argv[1], "--check") == 0) {
        bool fine = check(folder, argv[2], seed);
        std::printf("%s\n", fine ? "coped with the link" : "FAILED on the link");
        return fine ? 0 : 1;
    }
    if (argc > 2) {
        LinkModel link = rateOnly(std::atof(argv[1]));
        if (argc > 3) link.roundTrip = static_cast<std::int64_t>(std::atof(argv[3]) * 1e6);
        if (argc > 4 && std::strcmp(argv[4], "none") == 0) link.answers = Answers::None;
        measure(folder, link, std::atoi(argv[2]), true, seed);
        return 0;
    }
    std::printf("The race on a pty drained at a fixed rate, status requests answered; TERM=xterm-256color\n");
    for (double rate : {960.0, 3840.0}) {
        for (int pace : {0, 10})
            measure(folder, rateOnly(rate), pace, true, seed + static_cast<std::uint32_t>(rate) + pace);
    }
    std::printf("A round trip with bandwidth to spare (100,000 B/s), pace 10, the whole race:\n");
    // Races differ in how many of their passes move a horse: three of each, the frames per
    // second averaged.
    double none = 0;
    for (std::int64_t roundTrip : {0, 300'000, 600'000}) {
        LinkModel link = rateOnly(100'000);
        link.roundTrip = roundTrip;
        double sum = 0;
        for (int race = 0; race < 3; ++race)
            sum += measure(folder, link, 10, false, seed + 3 + static_cast<std::uint32_t>(race)).framesPerSecond;
        if (roundTrip == 0) {
            none = sum / 3;
        } else if (none > 0) {
            std::printf("  frames/s with a %.1f s round trip %.1f, without %.1f: %.2f (goal 0.9)\n",
                        static_cast<double>(roundTrip) / 1e6, sum / 3, none, sum / 3 / none);
        }
    }
    std::printf("Esc to the money row at 960 B/s (goal 0.6 s once the track has arrived; 1.5 s without answers):\n");
    escToMoney(folder, 960, kTrackAcrossMicroseconds, 5, seed + 11);
    escToMoney(folder, 960, 1'000'000, 5, seed + 17);
    escToMoney(folder, 960, kTrackAcrossMicroseconds, 5, seed + 19, nullptr, Answers::None);
    std::printf("A terminal that never answers, on a 9600-baud line:\n");
    {
        LinkModel silent = rateOnly(960);
        silent.answers = Answers::None;
        measure(folder, silent, 10, false, seed + 23);
    }
    double slowest = firstKeysUnanswered(folder, true);
    std::printf("  (goal under 0.1 s; slowest %.4f s)\n", slowest);
    return 0;
}
