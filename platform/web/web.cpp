// The web back end: the game as a WebAssembly program on a page. The cells are drawn by the
// shared VGA rasteriser into a 720 x 400 frame and put on the page's canvas, only the cells
// whose look changed; keys and mouse reports come from the page's listeners through a queue.
// The game's waits suspend the program (ASYNCIFY) until the next event, the end of the wait or
// the next blink phase when something on the screen blinks: an idle page runs no code at all.
// The page itself (platform/browser/page/) sets up the canvas, the listeners, the sound and the
// game folder, which lives in the browser's IndexedDB.
#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/browser/web_input.h"
#include "platform/cell_look.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/psf_font.h"
#include "platform/raster.h"

// The page's side of the back end; every one of these calls into Module.web (page.js).
// NOLINTBEGIN: these are JavaScript bodies.
// JavaScript, which the formatter would take for C++ (=== would become == =).
// clang-format off
EM_JS(void, web_open, (), { Module.web.open(); });
EM_JS(void, web_close, (), { Module.web.close(); });
EM_JS(void, web_draw, (const std::uint8_t* rgba, int x, int y, int width, int height),
      { Module.web.draw(HEAPU8, rgba, x, y, width, height); });
EM_JS(void, web_beep, (), { Module.web.beep(); });
// What the canvas shows now, for the page's tests: the cells and the rest of the scene.
EM_JS(void, web_scene, (const std::uint8_t* cells, int cursorRow, int cursorColumn, int cursorShape,
                        int blinkVisible, int pointerShown, int pointerRow, int pointerColumn), {
    Module.web.scene = {cells: cells, cursorRow: cursorRow, cursorColumn: cursorColumn,
                        cursorShape: cursorShape, blinkVisible: blinkVisible,
                        pointerShown: pointerShown, pointerRow: pointerRow,
                        pointerColumn: pointerColumn};
});
// The screen's text, 25 lines of UTF-8, for screen readers; the page reads it when it wants.
EM_JS(void, web_screen_text, (const char* text), { Module.web.screenText(text); });
EM_JS(double, web_time_of_day, (), {
    const now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() +
           Math.floor(now.getMilliseconds() / 10) / 100;
});
// The next event from the page's queue: 0 none, 1 a key (numbers[0] its modifiers, code and
// key its KeyboardEvent.code and .key), 2 a mouse report (numbers: kind, button, buttons held,
// x, y).
EM_JS(int, web_take_event, (int* numbers, char* code, char* key, int textSize), {
    const event = Module.web.events.shift();
    if (!event) return 0;
    if (event.type === "key") {
        HEAP32[numbers >> 2] = event.modifiers;
        stringToUTF8(event.code, code, textSize);
        stringToUTF8(event.key, key, textSize);
        return 1;
    }
    HEAP32[numbers >> 2] = event.kind;
    HEAP32[(numbers >> 2) + 1] = event.button;
    HEAP32[(numbers >> 2) + 2] = event.buttons;
    HEAP32[(numbers >> 2) + 3] = event.x;
    HEAP32[(numbers >> 2) + 4] = event.y;
    return 2;
});
// Suspends the program until an event is queued or the time is up (a negative time: no limit).
EM_ASYNC_JS(void, web_wait, (int milliseconds), { await Module.web.wait(milliseconds); });
// Keeps the game folder's changes in the browser's storage; 0 when they are kept.
EM_ASYNC_JS(int, web_sync_storage, (), { return await Module.web.sync(); });
// A number of this tab's own, held as its process id: a temporary file carries it, so another
// tab can tell a save in progress from one a closed tab left behind.
EM_JS(int, web_tab_id, (), { return Module.web.tabId; });
EM_JS(void, web_reading_line, (int kind), { Module.web.readingLine(kind); });
// What the game announces (platform::AnnouncementKind and UTF-8 text).
EM_JS(void, web_announce, (int kind, const char* text), { Module.web.announce(kind, UTF8ToString(text)); });
// clang-format on
// NOLINTEND

namespace web {
namespace {

using platform::CursorMark;
using platform::InputEvent;

constexpr char kFontPath[] = "/data/default8x16.psf";
constexpr int kTextSize = 64;

struct Web {
    bool active = false;
    platform::Font font;
    platform::PresentedScreen presented;  // the last frame handed in
    bool blinking = false;                // something on the screen blinks
    bool blinkVisible = true;             // the phase the canvas was drawn in
    platform::CellLooks looks{};          // what each cell of the canvas shows
    // The picture twice: as the rasteriser draws it (0x00RRGGBB) and as the canvas takes it.
    std::vector<std::uint32_t> frame =
        std::vector<std::uint32_t>(std::size_t{platform::kFrameWidth} * platform::kFrameHeight);
    std::vector<std::uint8_t> rgba =
        std::vector<std::uint8_t>(std::size_t{platform::kFrameWidth} * platform::kFrameHeight * 4);
    web::PointerTracker tracker;
    std::deque<InputEvent> ready;
    std::string text;  // the cells' text as the page was last given it
};

Web page;  // the canvas, the picture drawn on it and the input from the page

std::int64_t nowMicroseconds() { return static_cast<std::int64_t>(emscripten_get_now() * 1000.0); }

bool pointerMarkShown() { return page.presented.pointerWanted && page.tracker.over; }

// Draws the cells whose look changed into the frame and puts each row's changed span on the
// canvas.
void render() {
    if (!page.presented.have || !page.active) return;
    page.blinkVisible = platform::blinkPhaseVisible(nowMicroseconds());
    const platform::RasterScene scene = platform::sceneOf(page.presented, page.blinkVisible,
                                                          page.tracker.over, page.tracker.game.row,
                                                          page.tracker.game.column);
    const platform::ChangedCells changed =
        platform::drawChangedCells(page.font, scene, page.looks, page.frame.data());
    for (int i = 0; i < changed.spanCount; ++i) {
        const platform::CellSpan& span = changed.spans[static_cast<std::size_t>(i)];
        const int left = (span.first - 1) * platform::kCellWidth;
        const int right = span.last * platform::kCellWidth;
        const int top = (span.row - 1) * platform::kCellHeight;
        platform::copySpanToRgba(page.frame.data(), span, page.rgba.data());
        web_draw(page.rgba.data(), left, top, right - left, platform::kCellHeight);
    }
    page.blinking = changed.blinks;
    const CursorMark& cursor = page.presented.cursor;
    web_scene(page.presented.cells.data(), cursor.row, cursor.column, static_cast<int>(cursor.shape),
              page.blinkVisible, scene.pointerShown, page.tracker.game.row, page.tracker.game.column);
}

// Moves what the page has queued into ready events. A move of the pointer's mark is drawn at
// once, whether or not the game looks at the pointer soon.
void takePageEvents() {
    std::array<int, 5> numbers{};
    char code[kTextSize];
    char key[kTextSize];
    for (;;) {
        const int kind = web_take_event(numbers.data(), code, key, kTextSize);
        if (kind == 0) return;
        if (kind == 1) {
            std::string text = web::keyText(code, key, numbers[0]);
            if (text.empty()) continue;
            InputEvent event;
            event.kind = platform::EventKind::Key;
            event.key = std::move(text);
            page.ready.push_back(std::move(event));
            continue;
        }
        web::MouseReport report;
        report.kind = static_cast<web::MouseReport::Kind>(numbers[0]);
        report.button = numbers[1];
        report.buttons = numbers[2];
        report.x = numbers[3];
        report.y = numbers[4];
        const bool markWas = pointerMarkShown();
        const int rowWas = page.tracker.game.row;
        const int columnWas = page.tracker.game.column;
        if (auto event = web::trackPointer(page.tracker, report)) page.ready.push_back(*event);
        if (markWas != pointerMarkShown() || rowWas != page.tracker.game.row ||
            columnWas != page.tracker.game.column) {
            render();
        }
    }
}

InputEvent takeReady() {
    InputEvent event = std::move(page.ready.front());
    page.ready.pop_front();
    return event;
}

// Read with the system's calls, not a stream: the page's code stays free of the streams'
// locale machinery, a good part of its size.
std::string readWholeFile(const char* path) {
    std::string bytes;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

// The cells' characters as Unicode text, one line per row.
std::string screenText(const std::uint8_t* cells) {
    std::string text;
    text.reserve(std::size_t{platform::kCellCount} * 3 + platform::kRows);
    for (int row = 1; row <= platform::kRows; ++row) {
        for (int column = 1; column <= platform::kColumns; ++column) {
            platform::appendUtf8(text, platform::kCp437Glyphs[cells[platform::cellOffset(row, column)]]);
        }
        text += '\n';
    }
    return text;
}

}  // namespace
}  // namespace web

namespace platform {

using namespace web;

const char* optionUsage() { return ""; }
bool takeOption(std::string_view, std::string_view) { return false; }

void start() {
    if (page.active) return;
    std::string problem;
    std::optional<Font> font = parsePsfFont(readWholeFile(kFontPath), problem);
    if (!font) {
        throw std::runtime_error(std::string("the page's console font ") + kFontPath +
                                 " cannot be used" + (problem.empty() ? "" : ": " + problem));
    }
    page.font = *font;
    platform::forgetLooks(page.looks);
    page.active = true;
    web_open();
}

void stop() {
    if (!page.active) return;
    page.active = false;
    web_close();
}

void present(const std::uint8_t* cells, CursorMark cursor, bool pointerShown) {
    const bool changed = !page.presented.have ||
                         !std::equal(cells, cells + kCellBytes, page.presented.cells.begin());
    platform::keepPresented(page.presented, cells, cursor, pointerShown);
    if (changed) {
        page.text = screenText(cells);
        web_screen_text(page.text.c_str());
    }
    render();
}

InputEvent nextEvent(int waitMilliseconds) {
    takePageEvents();
    if (!page.ready.empty()) return takeReady();
    if (waitMilliseconds == 0) return {};
    const std::int64_t deadline =
        waitMilliseconds > 0 ? nowMicroseconds() + std::int64_t{waitMilliseconds} * 1000 : -1;
    for (;;) {
        const std::int64_t now = nowMicroseconds();
        std::int64_t until = deadline;
        if (page.blinking) {
            const std::int64_t phaseEnd = platform::nextBlinkPhase(now);
            if (until < 0 || phaseEnd < until) until = phaseEnd;
        }
        // A time already past waits not at all (never for ever).
        web_wait(until < 0 ? -1 : static_cast<int>(std::max<std::int64_t>(0, (until - now + 999) / 1000)));
        takePageEvents();
        if (!page.ready.empty()) return takeReady();
        const std::int64_t after = nowMicroseconds();
        if (page.blinking && platform::blinkPhaseVisible(after) != page.blinkVisible) render();
        if (deadline >= 0 && after >= deadline) return {};
    }
}

double timeOfDay() { return web_time_of_day(); }
std::int64_t steadyMicroseconds() { return nowMicroseconds(); }
bool pointerPresent() { return true; }
void beep() { web_beep(); }
void readingLine(LineKind kind) { web_reading_line(static_cast<int>(kind)); }
// One screen, one keyboard: every player plays at it.
void setTurn(const Turn&) {}
void announce(const Announcement& announcement) {
    const std::string text(announcement.text);
    web_announce(static_cast<int>(announcement.kind), text.c_str());
}

}  // namespace platform

extern "C" pid_t getpid() { return web_tab_id(); }

// The game syncs each file it writes (and then its folder) before it counts the write as done:
// here that is the moment the folder's changes go to the browser's storage, and a refused write
// there is the disk error the game reports.
extern "C" int fsync(int fd) {
    if (::fcntl(fd, F_GETFD) < 0) return -1;
    if (web_sync_storage() != 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}
