// Bytes sent to the terminal per frame: a full redraw of a colourful screen, a frame that
// changes one cell (its glyph only, and its glyph and colours), and a frame that changes
// nothing, for the game's terminal back end and, as the yardstick, for plain ncurses drawing
// the same frames. Each runs in a pty of its own; the bytes are counted as they arrive there,
// and status requests are answered as a terminal answers them (the back end sends one now and
// then, to learn how far the terminal has read; its bytes are counted too).
//   terminal_frames_bench [TERM]      (default xterm-256color)
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <ncursesw/curses.h>

#include <array>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/terminal/terminal_stats.h"

namespace {

using Frame = std::array<std::uint8_t, platform::kCellBytes>;

// A screen like the game's: frames, text in several colours, coloured bands.
Frame sampleFrame() {
    Frame frame{};
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            int at = (row * 80 + column) * 2;
            std::uint8_t glyph = static_cast<std::uint8_t>('A' + (row + column) % 26);
            if (row == 0 || row == 24) glyph = 0xCD;
            if (column == 0 || column == 79) glyph = 0xBA;
            frame[at] = glyph;
            frame[at + 1] = static_cast<std::uint8_t>(((row / 3) % 8) << 4 | (column / 5) % 16);
        }
    }
    return frame;
}

// Where the two sides meet: the child says it reached a mark, the parent counts the bytes
// that arrived before it and lets the child go on.
int toParent = -1;
int fromParent = -1;

void mark() {
    tcdrain(STDOUT_FILENO);
    char byte = 'm';
    if (write(toParent, &byte, 1) != 1 || read(fromParent, &byte, 1) != 1) _exit(3);
}

// The back end reads the terminal's answers while the game waits for input.
void markAnswered() {
    for (int i = 0; i < 3; ++i) platform::nextEvent(10);
    mark();
}

void runBackEnd() {
    Frame frame = sampleFrame();
    platform::CursorMark hidden;
    platform::start();
    markAnswered();  // started
    platform::present(frame.data(), hidden, false);
    markAnswered();  // full redraw
    frame[(12 * 80 + 40) * 2] = '#';
    platform::present(frame.data(), hidden, false);
    markAnswered();  // one glyph
    frame[(12 * 80 + 40) * 2] = 0xDB;
    frame[(12 * 80 + 40) * 2 + 1] = 0x4E;
    platform::present(frame.data(), hidden, false);
    markAnswered();  // one glyph with new colours
    platform::present(frame.data(), hidden, false);
    markAnswered();  // nothing changed
    terminal::OutputStats stats = terminal::outputStats();
    // What an unchanged frame costs the game: the race presents every pass.
    constexpr int kCalls = 200000;
    auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) platform::present(frame.data(), hidden, false);
    double perCall =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count() / kCalls;
    platform::stop();
    std::fprintf(stderr, "writes %lld, unchanged present() %.0f ns\n", stats.writes, perCall);
}

// The same frames drawn the usual ncurses way: a colour pair per combination, one
// mvadd_wch per cell, refresh.
void drawCell(const Frame& frame, int index) {
    static const short kToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                       COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    std::uint8_t glyph = frame[index * 2];
    std::uint8_t attribute = frame[index * 2 + 1];
    int foreground = platform::foreground(attribute);
    int background = platform::background(attribute);
    short pair = static_cast<short>(background * 16 + foreground + 1);
    init_pair(pair, static_cast<short>(kToCurses[foreground & 7] + (foreground & 8)), kToCurses[background]);
    wchar_t text[2] = {static_cast<wchar_t>(platform::kCp437Glyphs[glyph]), 0};
    cchar_t cell;
    setcchar(&cell, text, 0, pair, nullptr);
    mvadd_wch(index / 80, index % 80, &cell);
}

void runNcurses() {
    Frame frame = sampleFrame();
    std::setlocale(LC_ALL, "");
    initscr();
    start_color();
    raw();
    noecho();
    curs_set(0);
    refresh();
    mark();  // started
    for (int i = 0; i < 2000; ++i) drawCell(frame, i);
    refresh();
    mark();  // full redraw
    frame[(12 * 80 + 40) * 2] = '#';
    drawCell(frame, 12 * 80 + 40);
    refresh();
    mark();  // one glyph
    frame[(12 * 80 + 40) * 2] = 0xDB;
    frame[(12 * 80 + 40) * 2 + 1] = 0x4E;
    drawCell(frame, 12 * 80 + 40);
    refresh();
    mark();  // one glyph with new colours
    refresh();
    mark();  // nothing changed
    endwin();
}

// Runs one side in a pty of 80 x 25 and returns the bytes that arrived between its marks.
std::vector<long> measure(void (*side)(), const char* term, std::string& childReport) {
    int up[2], down[2], report[2];
    if (pipe(up) != 0 || pipe(down) != 0 || pipe(report) != 0) std::exit(1);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) std::exit(1);
    if (child == 0) {
        setenv("TERM", term, 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        dup2(report[1], STDERR_FILENO);
        toParent = up[1];
        fromParent = down[0];
        side();
        _exit(0);
    }
    close(up[1]);
    close(down[0]);
    close(report[1]);
    std::vector<long> atMarks;
    long bytes = 0;
    char buffer[65536];
    std::string tail;  // the last bytes read, for a request split over two reads
    auto take = [&](ssize_t got) {
        bytes += got;
        tail.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t at = tail.find("\x1b[5n"); at != std::string::npos;
             at = tail.find("\x1b[5n", at + 4)) {
            if (write(master, "\x1b[0n", 4) != 4) break;
        }
        if (tail.size() > 3) tail.erase(0, tail.size() - 3);
    };
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {up[0], POLLIN, 0}};
        if (poll(fds, 2, 2000) <= 0) break;
        if (fds[0].revents & POLLIN) {
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0) take(got);
            continue;
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) break;
        if (fds[1].revents & POLLIN) {
            char byte;
            if (read(up[0], &byte, 1) != 1) break;
            // Everything the side wrote before its mark is in the pty: take it all.
            pollfd rest{master, POLLIN, 0};
            while (poll(&rest, 1, 50) > 0 && (rest.revents & POLLIN)) {
                ssize_t got = read(master, buffer, sizeof buffer);
                if (got <= 0) break;
                take(got);
            }
            atMarks.push_back(bytes);
            if (write(down[1], &byte, 1) != 1) break;
        } else if (fds[1].revents & POLLHUP) {
            break;
        }
    }
    char text[256] = {};
    ssize_t got = read(report[0], text, sizeof text - 1);
    childReport = got > 0 ? std::string(text, static_cast<std::size_t>(got)) : "";
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    return atMarks;
}

void print(const char* name, const std::vector<long>& marks) {
    if (marks.size() < 5) {
        std::printf("%-22s could not be measured (%zu marks)\n", name, marks.size());
        return;
    }
    std::printf("%-22s full redraw %6ld   one glyph %4ld   glyph+colours %4ld   no change %3ld\n", name,
                marks[1] - marks[0], marks[2] - marks[1], marks[3] - marks[2], marks[4] - marks[3]);
}

}  // namespace

int main(int argc, char** argv) {
    const char* term = argc > 1 ? argv[1] : "xterm-256color";
    std::printf("Bytes to the terminal per frame, 80 x 25, TERM=%s\n", term);
    std::string report;
    std::vector<long> ours = measure(runBackEnd, term, report);
    print("game back end", ours);
    std::printf("%-22s (write calls in all, start-up included: %s)\n", "",
                report.empty() ? "?" : report.substr(7, report.size() - 8).c_str());
    std::vector<long> reference = measure(runNcurses, term, report);
    print("ncurses newterm", reference);
    return 0;
}
