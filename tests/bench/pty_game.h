// The real game driven through a pty, for the whole-process benchmarks: the game started in a
// folder of its own, what it sends read back as it arrives and kept on a small screen model (as
// much of a terminal as the game's output needs), keys written in, and the process's counters
// read from /proc. With MG_PTY_TRANSCRIPT=FILE every byte the game sent is also appended to FILE.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace ptygame {

using Clock = std::chrono::steady_clock;

inline double microsecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// A file beside this benchmark's executable: the game and its run folder live in the build folder.
inline std::string besideMe(const char* name) {
    char path[PATH_MAX] = {};
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "";
    return self.substr(0, self.rfind('/') + 1) + name;
}

// The cells the game has drawn, as a terminal of the game's size would show them. Each cell also
// keeps the number of the chunk that last wrote it, so a frame that rewrites a cell with what it
// already showed (a blinking cell in its dark phase, say) still counts as drawing it.
class ScreenModel {
public:
    ScreenModel(int rows = 25, int columns = 80)
        : rows_(rows), columns_(columns), glyphs_(static_cast<std::size_t>(rows * columns), U' '),
          writtenBy_(static_cast<std::size_t>(rows * columns), -1) {}

    // Takes one chunk of output; the cells it writes are marked with the chunk's number.
    void feed(std::string_view bytes) {
        ++chunk_;
        for (char c : bytes) take(static_cast<unsigned char>(c));
    }

    long chunk() const { return chunk_; }
    // 1-based row and column, as the game counts them.
    char32_t glyph(int row, int column) const { return glyphs_[index(row, column)]; }
    long writtenBy(int row, int column) const { return writtenBy_[index(row, column)]; }

    // The cells of one row from a column on, as UTF-8.
    std::string text(int row, int column = 1, int length = -1) const {
        if (length < 0) length = columns_ - column + 1;
        std::string out;
        for (int c = column; c < column + length && c <= columns_; ++c) platform::appendUtf8(out, glyph(row, c));
        return out;
    }

    bool contains(std::string_view wanted) const {
        for (int row = 1; row <= rows_; ++row) {
            if (text(row).find(wanted) != std::string::npos) return true;
        }
        return false;
    }

    // The whole screen as text, a line per row, for a report of what went wrong.
    std::string dump() const {
        std::string out;
        for (int row = 1; row <= rows_; ++row) out += "| " + text(row) + "\n";
        return out;
    }

    bool reads(int row, int column, std::string_view wanted) const {
        return text(row, column).compare(0, wanted.size(), wanted) == 0;
    }

private:
    enum class State { Ground, Escape, Csi, Osc, OscEscape, Charset };

    std::size_t index(int row, int column) const {
        row = std::clamp(row, 1, rows_);
        column = std::clamp(column, 1, columns_);
        return static_cast<std::size_t>((row - 1) * columns_ + (column - 1));
    }

    void put(char32_t c) {
        if (column_ >= columns_) {  // a wrap held over from the last column
            column_ = 0;
            if (row_ < rows_ - 1) ++row_;
        }
        std::size_t at = static_cast<std::size_t>(row_ * columns_ + column_);
        glyphs_[at] = c;
        writtenBy_[at] = chunk_;
        ++column_;
    }

    void erase(int from, int to) {  // cell indexes, to exclusive
        for (int i = std::max(from, 0); i < std::min(to, rows_ * columns_); ++i) {
            glyphs_[static_cast<std::size_t>(i)] = U' ';
        }
    }

    int parameter(std::size_t n, int fallback) const {
        if (n >= parameters_.size() || parameters_[n] == 0) return fallback;
        return parameters_[n];
    }

    void runCsi(char final) {
        const int here = row_ * columns_ + std::min(column_, columns_ - 1);
        switch (final) {
        case 'H':
        case 'f':
            row_ = std::clamp(parameter(0, 1) - 1, 0, rows_ - 1);
            column_ = std::clamp(parameter(1, 1) - 1, 0, columns_ - 1);
            break;
        case 'A': row_ = std::max(row_ - parameter(0, 1), 0); break;
        case 'B': row_ = std::min(row_ + parameter(0, 1), rows_ - 1); break;
        case 'C': column_ = std::min(column_ + parameter(0, 1), columns_ - 1); break;
        case 'D': column_ = std::max(column_ - parameter(0, 1), 0); break;
        case 'G': column_ = std::clamp(parameter(0, 1) - 1, 0, columns_ - 1); break;
        case 'd': row_ = std::clamp(parameter(0, 1) - 1, 0, rows_ - 1); break;
        case 'J': {
            int mode = parameters_.empty() ? 0 : parameters_[0];
            if (mode == 0) erase(here, rows_ * columns_);
            if (mode == 1) erase(0, here + 1);
            if (mode >= 2) erase(0, rows_ * columns_);
            break;
        }
        case 'K': {
            int mode = parameters_.empty() ? 0 : parameters_[0];
            int start = row_ * columns_;
            if (mode == 0) erase(here, start + columns_);
            if (mode == 1) erase(start, here + 1);
            if (mode == 2) erase(start, start + columns_);
            break;
        }
        case 'X': erase(here, here + std::min(parameter(0, 1), columns_ - column_)); break;
        default: break;  // colours, modes, cursor shape: nothing the cells hold
        }
    }

    void take(unsigned char c) {
        switch (state_) {
        case State::Ground: break;
        case State::Escape:
            if (c == '[') {
                state_ = State::Csi;
                parameters_.assign(1, 0);
                privateMode_ = false;
            } else if (c == ']') {
                state_ = State::Osc;
            } else if (c == '(' || c == ')' || c == '*' || c == '+' || c == '#') {
                state_ = State::Charset;
            } else {
                state_ = State::Ground;  // ESC 7, ESC 8, ESC =, ESC >: nothing on the cells
            }
            return;
        case State::Charset: state_ = State::Ground; return;
        case State::Osc:
            if (c == 7) state_ = State::Ground;
            if (c == 27) state_ = State::OscEscape;
            return;
        case State::OscEscape: state_ = c == '\\' ? State::Ground : State::Osc; return;
        case State::Csi:
            if (c >= '0' && c <= '9') {
                parameters_.back() = parameters_.back() * 10 + (c - '0');
            } else if (c == ';' || c == ':') {
                parameters_.push_back(0);
            } else if (c == '?' || c == '>' || c == '<' || c == '=' || c == ' ' || c == '$') {
                privateMode_ = true;
            } else if (c >= 0x40 && c <= 0x7E) {
                if (!privateMode_) runCsi(static_cast<char>(c));
                state_ = State::Ground;
            }
            return;
        }
        if (pending_ > 0) {  // inside a UTF-8 character
            if ((c & 0xC0) == 0x80) {
                code_ = code_ << 6 | (c & 0x3F);
                if (--pending_ == 0) put(code_);
                return;
            }
            pending_ = 0;
            put(U'\uFFFD');
        }
        if (c == 27) {
            state_ = State::Escape;
        } else if (c == '\r') {
            column_ = 0;
        } else if (c == '\n') {
            if (row_ < rows_ - 1) ++row_;
        } else if (c == '\b') {
            column_ = std::max(std::min(column_, columns_ - 1) - 1, 0);
        } else if (c == '\t') {
            column_ = std::min((column_ / 8 + 1) * 8, columns_ - 1);
        } else if (c < 0x20 || c == 0x7F) {
            // the bell and the other controls leave the cells alone
        } else if (c < 0x80) {
            put(c);
        } else if ((c & 0xE0) == 0xC0) {
            code_ = c & 0x1F;
            pending_ = 1;
        } else if ((c & 0xF0) == 0xE0) {
            code_ = c & 0x0F;
            pending_ = 2;
        } else if ((c & 0xF8) == 0xF0) {
            code_ = c & 0x07;
            pending_ = 3;
        } else {
            put(U'\uFFFD');
        }
    }

    int rows_;
    int columns_;
    std::vector<char32_t> glyphs_;
    std::vector<long> writtenBy_;
    long chunk_ = 0;
    int row_ = 0;
    int column_ = 0;
    State state_ = State::Ground;
    std::vector<int> parameters_;
    bool privateMode_ = false;
    char32_t code_ = 0;
    int pending_ = 0;
};

// What the kernel counts for a process: CPU time, wake-ups, write calls and bytes written.
struct ProcessCounters {
    double cpuSeconds = 0;        // user + system time, in clock ticks turned to seconds
    double scheduledSeconds = 0;  // time on a CPU by the scheduler's own clock (finer than ticks)
    long long wakeUps = 0;        // context switches, voluntary and forced
    long long writeCalls = 0;     // write system calls
    long long bytesWritten = 0;   // bytes passed to them
};

inline ProcessCounters readCounters(pid_t pid) {
    ProcessCounters counters;
    const std::string base = "/proc/" + std::to_string(pid) + "/";
    {
        std::ifstream stat(base + "stat");
        std::string line;
        std::getline(stat, line);
        // The fields after the command name, which is in parentheses and may hold blanks.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::vector<std::string> field;
        for (std::string item; fields >> item;) field.push_back(item);
        if (field.size() > 12) {
            const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
            counters.cpuSeconds = (std::stod(field[11]) + std::stod(field[12])) / ticks;
        }
    }
    {
        std::ifstream schedstat(base + "schedstat");
        long long nanoseconds = 0;
        if (schedstat >> nanoseconds) counters.scheduledSeconds = static_cast<double>(nanoseconds) / 1e9;
    }
    {
        std::ifstream status(base + "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                counters.wakeUps += std::stoll(line.substr(line.find(':') + 1));
            }
        }
    }
    {
        std::ifstream io(base + "io");
        for (std::string line; std::getline(io, line);) {
            if (line.rfind("syscw:", 0) == 0) counters.writeCalls = std::stoll(line.substr(6));
            if (line.rfind("wchar:", 0) == 0) counters.bytesWritten = std::stoll(line.substr(6));
        }
    }
    return counters;
}

// A folder of its own for one run of the game: the screen images of the build's run folder and,
// when given, a configuration file. Removed with everything the game wrote into it.
class GameFolder {
public:
    explicit GameFolder(const std::string& config) {
        std::string pattern = std::filesystem::temp_directory_path() / "mg-figures.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        const std::filesystem::path run = besideMe("run");
        for (int n = 1; n <= 5; ++n) {
            const std::string image = "GLID" + std::to_string(n) + ".SCN";
            std::error_code error;
            std::filesystem::copy_file(run / image, path_ / image, error);
            if (error) ok_ = false;
        }
        if (!config.empty()) writeConfig(config);
    }
    ~GameFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    bool ok() const { return ok_ && !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path config() const { return path_ / "GLID.CFG"; }
    void writeConfig(const std::string& text) { std::ofstream(config(), std::ios::binary) << text; }
    void removeConfig() {
        std::error_code ignored;
        std::filesystem::remove(config(), ignored);
    }

private:
    std::filesystem::path path_;
    bool ok_ = true;
};

// One chunk of output as it was read from the pty.
struct Chunk {
    Clock::time_point at;
    std::size_t bytes;
};

// The game running in a pty of 80 x 25, its output kept on a screen model.
class GameProcess {
public:
    GameProcess() = default;
    ~GameProcess() { stop(); }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Starts the game in the folder; false when it cannot be started.
    bool start(const std::filesystem::path& folder, const char* term = "xterm-256color") {
        const std::string game = besideMe("mudglider");
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            setenv("TERM", term, 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            if (chdir(folder.c_str()) != 0) _exit(126);
            execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return true;
    }

    pid_t pid() const { return pid_; }
    const ScreenModel& screen() const { return screen_; }
    bool ended() const { return ended_; }
    long long bytesRead() const { return bytesRead_; }

    // Every chunk read from now on is also handed to this (or to nobody, when empty).
    void watch(std::function<void(const Chunk&)> watcher) { watcher_ = std::move(watcher); }

    bool send(std::string_view keys) {
        return ::write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }

    // Reads one chunk if one arrives within the time. False on a time-out or when the game ended.
    bool readChunk(int milliseconds) {
        if (ended_) return false;
        pollfd in{master_, POLLIN, 0};
        if (::poll(&in, 1, milliseconds) <= 0) return false;
        char buffer[65536];
        ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) {  // the game closed the terminal: it has ended
            ended_ = true;
            return false;
        }
        Chunk chunk{Clock::now(), static_cast<std::size_t>(got)};
        bytesRead_ += got;
        screen_.feed(std::string_view(buffer, chunk.bytes));
        if (watcher_) watcher_(chunk);
        if (const char* transcript = getenv("MG_PTY_TRANSCRIPT")) {  // for looking into a failed run
            if (FILE* file = std::fopen(transcript, "ab")) {
                std::fwrite(buffer, 1, chunk.bytes, file);
                std::fclose(file);
            }
        }
        return true;
    }

    // Reads until the condition holds; false when the time runs out first or the game ends.
    bool waitUntil(const std::function<bool(const ScreenModel&)>& condition, int milliseconds) {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (!condition(screen_)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || ended_) return false;
            readChunk(static_cast<int>(std::max<long long>(left, 1)));
        }
        return true;
    }

    bool waitForText(std::string_view text, int milliseconds = 5000) {
        return waitUntil([&](const ScreenModel& screen) { return screen.contains(text); }, milliseconds);
    }

    // Reads until nothing has arrived for the quiet time (or the bound is reached).
    void settle(int quietMilliseconds, int boundMilliseconds = 5000) {
        const auto end = Clock::now() + std::chrono::milliseconds(boundMilliseconds);
        while (Clock::now() < end && readChunk(quietMilliseconds)) {
        }
    }

    // Ends the game if it still runs: SIGTERM, and SIGKILL if it does not go within a second.
    void stop() {
        if (pid_ > 0) {
            if (!ended_) ::kill(pid_, SIGTERM);
            for (int i = 0; i < 100; ++i) {
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                if (master_ >= 0) {  // keep the pty drained so the game can write its way out
                    char buffer[4096];
                    pollfd in{master_, POLLIN, 0};
                    if (::poll(&in, 1, 10) > 0 && ::read(master_, buffer, sizeof buffer) <= 0) ended_ = true;
                } else {
                    ::usleep(10000);
                }
            }
            if (pid_ > 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                pid_ = -1;
            }
        }
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    bool ended_ = false;
    long long bytesRead_ = 0;
    ScreenModel screen_;
    std::function<void(const Chunk&)> watcher_;
};

// The main menu drawn whole: its picture down to the bottom frame (the frame is sent row by row,
// and a pty hands it over in pieces of 4 KB), the value fields and the cursor arrow's cell (in
// either phase of its blink). The last cell of the screen is left out: where writing it would
// scroll the terminal, it is never drawn.
inline bool mainMenuShown(const ScreenModel& screen, std::string_view paceField) {
    return screen.contains("Save config") && screen.reads(8, 13, paceField) && screen.writtenBy(2, 24) > 0 &&
           screen.glyph(25, 1) == U'\u255A' && screen.glyph(25, 79) == U'\u2550';
}

// Median and other points of a sample, which it sorts.
struct Spread {
    double median = 0, p90 = 0, mean = 0, min = 0, max = 0;
    std::size_t count = 0;
};

inline Spread spreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.count = values.size();
    auto at = [&](double q) { return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)]; };
    s.median = values.size() % 2 ? values[values.size() / 2]
                                 : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    s.p90 = at(0.9);
    s.min = values.front();
    s.max = values.back();
    double sum = 0;
    for (double v : values) sum += v;
    s.mean = sum / static_cast<double>(values.size());
    return s;
}

}  // namespace ptygame
