// The real game driven through a pty, for the whole-process benchmarks: the game started in a
// folder of its own, what it sends read back as it arrives and kept on a small screen model (as
// much of a terminal as the game's output needs, status requests answered as a terminal answers
// them), keys written in, and the process's counters read from /proc. With MG_PTY_TRANSCRIPT=FILE every byte the game sent is also appended to FILE.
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
#include "tests/scratch_folder.h"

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

// The colours a cell is shown in, in the terminal's colour numbers (-1: its default).
struct CellPen {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool operator==(const CellPen&) const = default;
};

// The cells the game has drawn, as a terminal of the game's size would show them, with their
// colours (erased cells take the current background, as on a terminal with back-colour erase).
// Each cell also keeps the number of the chunk that last wrote it, so a frame that rewrites a
// cell with what it already showed (a blinking cell in its dark phase, say) still counts as
// drawing it.
class ScreenModel {
public:
    ScreenModel(int rows = 25, int columns = 80)
        : rows_(rows), columns_(columns), glyphs_(static_cast<std::size_t>(rows * columns), U' '),
          pens_(static_cast<std::size_t>(rows * columns)),
          writtenBy_(static_cast<std::size_t>(rows * columns), -1) {}

    // Takes one chunk of output; the cells it writes are marked with the chunk's number.
    void feed(std::string_view bytes) {
        ++chunk_;
        for (char c : bytes) take(static_cast<unsigned char>(c));
    }

    long chunk() const { return chunk_; }
    // A stricter terminal (mosh): a character-set choice forgets a wrap pending after the last
    // column, so the next glyph overwrites that column. Like every terminal this model stands
    // for, it has no alternate screen: what the game leaves on it stays.
    void forgetWrapOnCharset(bool forget) { forgetWrapOnCharset_ = forget; }
    // 1-based row and column, as the game counts them.
    char32_t glyph(int row, int column) const { return glyphs_[index(row, column)]; }
    CellPen pen(int row, int column) const { return pens_[index(row, column)]; }
    // The colours the next glyph is written in.
    CellPen currentPen() const { return pen_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // The cursor, 0-based; a column of the terminal's width is a wrap pending after the last one.
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    long writtenBy(int row, int column) const { return writtenBy_[index(row, column)]; }

    // The cells of one row from a column on, as UTF-8.
    std::string text(int row, int column = 1, int length = -1) const {
        if (length < 0) length = columns_ - column + 1;
        std::string out;
        for (int c = column; c < column + length && c <= columns_; ++c)
            platform::appendUtf8(out, glyph(row, c));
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
        pens_[at] = pen_;
        writtenBy_[at] = chunk_;
        ++column_;
    }

    void erase(int from, int to) {  // cell indexes, to exclusive
        for (int i = std::max(from, 0); i < std::min(to, rows_ * columns_); ++i) {
            glyphs_[static_cast<std::size_t>(i)] = U' ';
            pens_[static_cast<std::size_t>(i)] = CellPen{-1, pen_.background, false};
        }
    }

    void setPen() {
        for (std::size_t i = 0; i < parameters_.size(); ++i) {
            int v = parameters_[i];
            if (v == 0) pen_ = CellPen{};
            else if (v == 1) pen_.bold = true;
            else if (v == 22) pen_.bold = false;
            else if (v >= 30 && v <= 37) pen_.foreground = v - 30;
            else if (v == 39) pen_.foreground = -1;
            else if (v >= 40 && v <= 47) pen_.background = v - 40;
            else if (v == 49) pen_.background = -1;
            else if (v >= 90 && v <= 97) pen_.foreground = v - 90 + 8;
            else if (v >= 100 && v <= 107) pen_.background = v - 100 + 8;
            else if ((v == 38 || v == 48) && i + 2 < parameters_.size() && parameters_[i + 1] == 5) {
                (v == 38 ? pen_.foreground : pen_.background) = parameters_[i + 2];
                i += 2;
            }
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
        case 'm': setPen(); break;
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
                if (forgetWrapOnCharset_ && c != '#' && column_ >= columns_) column_ = columns_ - 1;
                state_ = State::Charset;
            } else if (c == 'M') {  // reverse index: a row up (the game never asks it on the top row)
                row_ = std::max(row_ - 1, 0);
                state_ = State::Ground;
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
        } else if (c == 0x0E || c == 0x0F) {
            // shifts between character sets: nothing on the cells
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
    std::vector<CellPen> pens_;
    std::vector<long> writtenBy_;
    CellPen pen_;
    long chunk_ = 0;
    int row_ = 0;
    int column_ = 0;
    State state_ = State::Ground;
    std::vector<int> parameters_;
    bool privateMode_ = false;
    char32_t code_ = 0;
    int pending_ = 0;
    bool forgetWrapOnCharset_ = false;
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
        if (schedstat >> nanoseconds)
            counters.scheduledSeconds = static_cast<double>(nanoseconds) / 1e9;
    }
    {
        std::ifstream status(base + "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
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
        try {
            path_ = scratch::makeFolder("figures");
        } catch (const std::runtime_error&) {
            return;  // not ok()
        }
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
        if (!path_.empty()) scratch::removeFolder(path_);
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
    std::string_view data;  // valid while the chunk is handed over
};

// Finds the terminal's device status requests in what it reads, as a terminal does, however the
// reads cut them.
class StatusRequests {
public:
    // How many requests end in these bytes.
    int count(std::string_view bytes) {
        int found = 0;
        for (char c : bytes) {
            tail_ = (tail_ + c).substr(tail_.size() >= 4 ? 1 : 0);
            if (tail_ == "\x1b[5n") ++found;
        }
        return found;
    }

private:
    std::string tail_;
};

inline constexpr std::string_view kStatusAnswer = "\x1b[0n";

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

    // Whether status requests are answered (a terminal such as st never answers them).
    void answerRequests(bool answer) { answering_ = answer; }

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
        Chunk chunk{Clock::now(), static_cast<std::size_t>(got),
                    std::string_view(buffer, static_cast<std::size_t>(got))};
        bytesRead_ += got;
        screen_.feed(chunk.data);
        for (int n = requests_.count(chunk.data); n > 0; --n) {
            if (answering_) send(kStatusAnswer);
        }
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
                    if (::poll(&in, 1, 10) > 0 && ::read(master_, buffer, sizeof buffer) <= 0)
                        ended_ = true;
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
    StatusRequests requests_;
    bool answering_ = true;
    std::function<void(const Chunk&)> watcher_;
};

// The main menu drawn whole: its picture down to the bottom frame (the frame is sent row by row,
// and a pty hands it over in pieces of 4 KB), the value fields and the cursor arrow's cell (in
// either phase of its blink: in the dark one, a terminal cleared under black already shows it). The last cell of the screen is left out: where writing it would
// scroll the terminal, it is never drawn.
inline bool mainMenuShown(const ScreenModel& screen, std::string_view paceField) {
    return screen.contains("Save config") && screen.reads(8, 13, paceField) &&
           (screen.writtenBy(2, 24) > 0 || screen.glyph(2, 24) == U' ') &&
           screen.glyph(25, 1) == U'\u255A' && screen.glyph(25, 79) == U'\u2550';
}

// The race's finish on the screen: the track's heading, and a horse at the finish column 69,
// whose picture then ends with the last two glyphs of its top row in columns 75 and 76 (lanes'
// top rows are 5, 7, ..., 21).
inline bool aHorseFinished(const ScreenModel& screen) {
    if (!screen.contains("AND THEY'RE OFF!")) return false;
    for (int row = 5; row <= 21; row += 2) {
        if (screen.glyph(row, 75) == U'\u2518' && screen.glyph(row, 76) == U'\u2580') return true;
    }
    return false;
}

// The fewest bytes an xterm-like terminal (xterm-256color) needs to go from one screen to the
// other: the UTF-8 bytes of every changed cell's glyph; a colour change only where the colour
// differs from the one the cell before was written in (a blank's foreground does not show), as
// one sequence ("\x1b[31m", "\x1b[31;44m"); and between changed cells the cheapest of an
// absolute move, relative moves (forward, back, down, carriage return) or writing the unchanged
// cells in between again where their colour is the pen's; runs of blanks erased where that is
// shorter. Written on its own, to check the back end's frames against, not to share its code.
class FewestBytes {
public:
    static long between(const ScreenModel& before, const ScreenModel& after) {
        FewestBytes cost(before, after);
        return cost.total();
    }

private:
    FewestBytes(const ScreenModel& before, const ScreenModel& after)
        : before_(before), after_(after) {}

    static int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
    static int utf8(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }
    int cup(int row, int column) const { return 4 + digits(row + 1) + digits(column + 1); }
    static int forward(int n) { return n == 1 ? 3 : 3 + digits(n); }
    static int back(int n) { return std::min(n, 3 + digits(n)); }
    static int down(int n) { return std::min(n, 3 + digits(n)); }
    static int column(int c) { return 3 + digits(c + 1); }

    bool same(int row, int column) const {
        if (before_.glyph(row, column) != after_.glyph(row, column)) return false;
        CellPen a = before_.pen(row, column);
        CellPen b = after_.pen(row, column);
        if (a.background != b.background) return false;
        return after_.glyph(row, column) == U' ' || (a.foreground == b.foreground && a.bold == b.bold);
    }
    static bool fits(const CellPen& pen, const CellPen& cell, bool blank) {
        return pen.background == cell.background &&
               (blank || (pen.foreground == cell.foreground && pen.bold == cell.bold));
    }
    static int penChange(CellPen& pen, const CellPen& cell, bool blank) {
        int parts = (pen.background != cell.background) + (!blank && pen.foreground != cell.foreground);
        if (!blank && pen.bold != cell.bold) parts += 1;
        pen.background = cell.background;
        if (!blank) {
            pen.foreground = cell.foreground;
            pen.bold = cell.bold;
        }
        return parts == 0 ? 0 : 3 + parts * 3 - 1;
    }
    // Writing the cells of a row from one column up to another again, in the pen; -1 if not all fit.
    int rewrite(int row, int from, int to, const CellPen& pen) const {
        int bytes = 0;
        for (int c = from; c < to; ++c) {
            if (!fits(pen, after_.pen(row + 1, c + 1), after_.glyph(row + 1, c + 1) == U' '))
                return -1;
            bytes += utf8(after_.glyph(row + 1, c + 1));
        }
        return bytes;
    }
    int horizontal(int row, int from, int to, const CellPen& pen) const {
        if (from == to) return 0;
        if (to < from) return std::min(back(from - to), column(to));
        int best = std::min(forward(to - from), column(to));
        int again = rewrite(row, from, to, pen);
        return again >= 0 ? std::min(best, again) : best;
    }
    int move(int row, int column, const CellPen& pen) const {
        const int columns = after_.columns();
        int best = cup(row, column);
        if (row_ < 0) return best;
        if (column_ >= columns) {  // a wrap pending after the last column
            if (row == row_ + 1 && column == 0) return 0;
            return std::min(best, 1 + (row > row_ ? down(row - row_) : 3) + horizontal(row, 0, column, pen));
        }
        if (row == row_) return std::min(best, horizontal(row, column_, column, pen));
        int vertical = row > row_ ? down(row - row_) : 3 + digits(row_ - row);
        best = std::min(best, vertical + horizontal(row, column_, column, pen));
        return std::min(best, 1 + vertical + horizontal(row, 0, column, pen));
    }

    long total() {
        const int rows = after_.rows();
        const int columns = after_.columns();
        CellPen pen = before_.currentPen();
        row_ = before_.cursorRow();
        column_ = before_.cursorColumn();
        long bytes = 0;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (same(r + 1, c + 1)) continue;
                const char32_t glyph = after_.glyph(r + 1, c + 1);
                const CellPen cell = after_.pen(r + 1, c + 1);
                const bool blank = glyph == U' ';
                if (blank) {  // a run of blanks to the end of the row, or further, may be erased
                    int end = c;
                    int changed = 0;
                    while (end < columns && after_.glyph(r + 1, end + 1) == U' ' &&
                           after_.pen(r + 1, end + 1).background == cell.background) {
                        changed += same(r + 1, end + 1) ? 0 : 1;
                        ++end;
                    }
                    int erase = end == columns ? 3 + 2 : 3 + digits(end - c) + forward(end - c);
                    if (erase < changed) {
                        bytes += move(r, c, pen) + penChange(pen, cell, true) +
                                 (end == columns ? 3 : 3 + digits(end - c));
                        row_ = r;
                        column_ = c;
                        c = end - 1;
                        continue;
                    }
                }
                bytes += move(r, c, pen) + penChange(pen, cell, blank) + utf8(glyph);
                row_ = r;
                column_ = c + 1;
            }
        }
        return bytes;
    }

    const ScreenModel& before_;
    const ScreenModel& after_;
    int row_ = -1;
    int column_ = -1;
};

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
    auto at = [&](double q) {
        return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
    };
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
