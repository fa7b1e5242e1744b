// The window back end under SDL's dummy video driver: key events and typed text reach the game
// as key texts, clicks as pointer cells (also in the bars and after a resize), the surface holds
// the rasteriser's picture, only changed cells are drawn, the beep's tone reaches the disk audio
// driver, and closing the window ends the game with the farewell line.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/raster.h"
#include "platform/window/window_layout.h"
#include "platform/window/window_stats.h"

namespace fs = std::filesystem;

namespace {

namespace scan = platform::scan;
using platform::extendedKey;

// A font whose glyph n has row y set to n + y, so every glyph and row differs.
std::string fixtureFontFile(const fs::path& folder) {
    std::string bytes{'\x36', '\x04', '\x00', '\x10'};
    for (int n = 0; n < 256; ++n) {
        for (int y = 0; y < 16; ++y) bytes += static_cast<char>((n + y) & 0xFF);
    }
    const fs::path path = folder / "fixture.psf";
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

platform::Font fixtureFont() {
    platform::Font font;
    for (int n = 0; n < 256; ++n) {
        for (int y = 0; y < 16; ++y) font.rows[static_cast<std::size_t>(n * 16 + y)] = static_cast<std::uint8_t>(n + y);
    }
    return font;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mudglider-window-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(platform::takeOption("--font", fixtureFontFile(folder)));
        platform::start();
        for (int i = 0; i < platform::kCellCount; ++i) {
            cells[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>('A' + i % 26);
            cells[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(0x10 + i % 7);
        }
    }
    void TearDown() override {
        platform::stop();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void resize(int width, int height) {
        SDL_Window* shown = theWindow();
        SDL_SetWindowSize(shown, width, height);
        platform::nextEvent(0);  // takes the resize
    }
    static SDL_Window* theWindow() {
        for (Uint32 id = 1; id < 16; ++id) {
            if (SDL_Window* found = SDL_GetWindowFromID(id)) return found;
        }
        return nullptr;
    }
    void present(bool pointerShown = false, platform::CursorMark cursor = {}) {
        platform::present(cells.data(), cursor, pointerShown);
    }
    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    static void keyDown(SDL_Keycode key, Uint16 modifiers) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        event.key.windowID = SDL_GetWindowID(theWindow());
        push(event);
    }
    static void typed(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
        event.text.windowID = SDL_GetWindowID(theWindow());
        push(event);
    }
    static void button(bool down, Uint8 which, int x, int y) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = which;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        event.button.windowID = SDL_GetWindowID(theWindow());
        push(event);
    }
    static void motion(int x, int y, Uint32 held = 0) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.state = held;
        event.motion.windowID = SDL_GetWindowID(theWindow());
        push(event);
    }
    // Every event waiting, as the game would take them.
    static std::vector<platform::InputEvent> drain() {
        std::vector<platform::InputEvent> events;
        for (;;) {
            platform::InputEvent event = platform::nextEvent(0);
            if (event.kind == platform::EventKind::None) return events;
            events.push_back(event);
        }
    }
    // The window point at the middle of a cell, for a picture of w x h pixels at (x0, y0).
    struct Picture {
        int x0, y0, w, h;
        int x(int column) const { return x0 + ((column - 1) * 9 + 4) * w / 720; }
        int y(int row) const { return y0 + ((row - 1) * 16 + 8) * h / 400; }
    };
    static Picture pictureOf(int width, int height) {
        const window::PictureRect rect = window::pictureRect(width, height);
        return {rect.x, rect.y, rect.width, rect.height};
    }

    fs::path folder;
    std::array<std::uint8_t, platform::kCellBytes> cells{};
};

TEST_F(WindowTest, KeyEventsAndTypedTextReachTheGameAsTheTerminalsKeyTexts) {
    const Uint16 num = KMOD_NUM;
    const struct {
        const char* what;
        SDL_Keycode key;
        Uint16 modifiers;
        const char* text;  // the typed text SDL sends with the key, if any
        std::vector<std::string> keys;
    } cases[] = {
        {"a letter, once", SDLK_a, 0, "a", {"a"}},
        {"a capital", SDLK_a, KMOD_LSHIFT, "A", {"A"}},
        {"é as its code-page byte", SDLK_UNKNOWN, 0, "\xc3\xa9", {"\x82"}},
        {"a character the code page lacks", SDLK_UNKNOWN, 0, "\xe2\x82\xac", {}},
        {"Enter", SDLK_RETURN, 0, nullptr, {"\r"}},
        {"keypad Enter", SDLK_KP_ENTER, num, nullptr, {"\r"}},
        {"Backspace", SDLK_BACKSPACE, 0, nullptr, {"\b"}},
        {"Tab", SDLK_TAB, 0, nullptr, {"\t"}},
        {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, nullptr, {extendedKey(scan::kShiftTab)}},
        {"Esc", SDLK_ESCAPE, 0, nullptr, {"\x1b"}},
        {"Ctrl+C", SDLK_c, KMOD_LCTRL, "c", {"\x03"}},
        {"Up", SDLK_UP, 0, nullptr, {extendedKey(scan::kUp)}},
        {"Shift+Up is Up", SDLK_UP, KMOD_LSHIFT, nullptr, {extendedKey(scan::kUp)}},
        {"Ctrl+Left", SDLK_LEFT, KMOD_RCTRL, nullptr, {extendedKey(scan::kCtrlLeft)}},
        {"Ctrl+End", SDLK_END, KMOD_LCTRL, nullptr, {extendedKey(scan::kCtrlEnd)}},
        {"Ctrl+PgUp", SDLK_PAGEUP, KMOD_LCTRL, nullptr, {extendedKey(scan::kCtrlPageUp)}},
        {"Home", SDLK_HOME, 0, nullptr, {extendedKey(scan::kHome)}},
        {"PgDn", SDLK_PAGEDOWN, 0, nullptr, {extendedKey(scan::kPageDown)}},
        {"Ins", SDLK_INSERT, 0, nullptr, {extendedKey(scan::kInsert)}},
        {"Ctrl+Del is Del", SDLK_DELETE, KMOD_LCTRL, nullptr, {extendedKey(scan::kDelete)}},
        {"F1", SDLK_F1, 0, nullptr, {extendedKey(scan::kF1)}},
        {"Shift+F5 is F5", SDLK_F5, KMOD_LSHIFT, nullptr, {extendedKey(scan::kF1 + 4)}},
        {"Alt+F10 is F10", SDLK_F10, KMOD_LALT, nullptr, {extendedKey(scan::kF10)}},
        {"F12", SDLK_F12, 0, nullptr, {extendedKey(scan::kF12)}},
        {"keypad 8 without NumLock", SDLK_KP_8, 0, nullptr, {extendedKey(scan::kUp)}},
        {"keypad 3 without NumLock", SDLK_KP_3, 0, nullptr, {extendedKey(scan::kPageDown)}},
        {"keypad . without NumLock", SDLK_KP_PERIOD, 0, nullptr, {extendedKey(scan::kDelete)}},
        {"keypad 8 with NumLock", SDLK_KP_8, num, "8", {"8"}},
        {"keypad + either way", SDLK_KP_PLUS, 0, "+", {"+"}},
        {"Alt+X, a real Alt", SDLK_x, KMOD_LALT, "x", {extendedKey(scan::kAltX)}},
        {"Alt+Shift+N", SDLK_n, KMOD_LALT | KMOD_LSHIFT, "N", {extendedKey(scan::kAltN)}},
        {"AltGr types its character", SDLK_q, KMOD_RALT, "@", {"@"}},
        {"Alt+Enter toggles full screen", SDLK_RETURN, KMOD_LALT, nullptr, {}},
        {"Alt+Enter back", SDLK_RETURN, KMOD_RALT, nullptr, {}},
    };
    for (const auto& c : cases) {
        if (c.key != SDLK_UNKNOWN) keyDown(c.key, c.modifiers);
        if (c.text != nullptr) typed(c.text);
        std::vector<std::string> got;
        for (const platform::InputEvent& event : drain()) {
            EXPECT_EQ(event.kind, platform::EventKind::Key) << c.what;
            got.push_back(event.key);
        }
        EXPECT_EQ(got, c.keys) << c.what;
    }
    // Text of several characters at once (an input method) is one key text each.
    typed("ab\xc3\xbc");
    std::vector<std::string> got;
    for (const platform::InputEvent& event : drain()) got.push_back(event.key);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "\x81"}));
}

TEST_F(WindowTest, ClicksAreCellsOfThePictureInAnyWindowSizeAndNoneInTheBars) {
    present(true);
    for (auto [width, height] : {std::pair{1000, 600}, std::pair{800, 900}, std::pair{640, 700}}) {
        resize(width, height);
        const Picture p = pictureOf(width, height);
        ASSERT_TRUE(p.x0 > 0 || p.y0 > 0);
        const int barX = p.x0 > 0 ? p.x0 / 2 : p.x(40);  // a point in the bars
        const int barY = p.x0 > 0 ? p.y(12) : p.y0 / 2;
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const struct {
            const char* what;
            bool down;
            Uint8 which;
            int x, y;
            bool event;  // the game hears of it
            bool left, right;
            int row, column;
        } steps[] = {
            {"left press", true, SDL_BUTTON_LEFT, p.x(1), p.y(1), true, true, false, 1, 1},
            {"left release", false, SDL_BUTTON_LEFT, p.x(1), p.y(1), true, false, false, 1, 1},
            {"right press", true, SDL_BUTTON_RIGHT, p.x(80), p.y(25), true, false, true, 25, 80},
            {"right release", false, SDL_BUTTON_RIGHT, p.x(80), p.y(25), true, false, false, 25, 80},
            {"middle press", true, SDL_BUTTON_MIDDLE, p.x(40), p.y(12), false, false, false, 0, 0},
            {"middle release", false, SDL_BUTTON_MIDDLE, p.x(40), p.y(12), false, false, false, 0, 0},
            {"press in the bars", true, SDL_BUTTON_LEFT, barX, barY, false, false, false, 0, 0},
            {"release in the bars", false, SDL_BUTTON_LEFT, barX, barY, false, false, false, 0, 0},
            {"press on the screen", true, SDL_BUTTON_LEFT, p.x(33), p.y(9), true, true, false, 9, 33},
            {"released after dragging into the bars: at the nearest cell", false, SDL_BUTTON_LEFT,
             barX, barY, true, false, false, p.x0 > 0 ? 12 : 1, p.x0 > 0 ? 1 : 40},
        };
        for (const auto& s : steps) {
            button(s.down, s.which, s.x, s.y);
            std::vector<platform::InputEvent> events = drain();
            if (!s.event) {
                EXPECT_TRUE(events.empty()) << size << ": " << s.what << " gave " << (events.empty() ? 0 : events[0].row) << "," << (events.empty() ? 0 : events[0].column);
                continue;
            }
            ASSERT_EQ(events.size(), 1u) << size << ": " << s.what;
            EXPECT_EQ(events[0].kind, platform::EventKind::Pointer) << size << ": " << s.what;
            EXPECT_EQ(events[0].left, s.left) << size << ": " << s.what;
            EXPECT_EQ(events[0].right, s.right) << size << ": " << s.what;
            EXPECT_EQ(events[0].row, s.row) << size << ": " << s.what;
            EXPECT_EQ(events[0].column, s.column) << size << ": " << s.what;
        }
    }
}

TEST_F(WindowTest, TheSurfaceShowsTheRasterisersPictureAt4To3WithBlackBars) {
    const platform::Font font = fixtureFont();
    cells[static_cast<std::size_t>(platform::cellOffset(3, 5))] = 0xC4;  // a line glyph
    for (auto [width, height] : {std::pair{1000, 600}, std::pair{721, 900}}) {
        resize(width, height);
        present(true);
        motion(pictureOf(width, height).x(10), pictureOf(width, height).y(4));  // the pointer mark on 4,10
        drain();
        std::vector<std::uint32_t> frame(720 * 400);
        platform::RasterScene scene{cells.data(), {}, true, true, 4, 10};
        platform::rasterise(font, scene, frame.data());
        SDL_Surface* surface = SDL_GetWindowSurface(theWindow());
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->w, width);
        const Picture p = pictureOf(width, height);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto* line = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                                          y * surface->pitch);
                const std::uint32_t pixel = line[x] & 0xFFFFFF;
                const bool inside = x >= p.x0 && x < p.x0 + p.w && y >= p.y0 && y < p.y0 + p.h;
                const std::uint32_t want =
                    inside ? frame[static_cast<std::size_t>((y - p.y0) * 400 / p.h * 720 + (x - p.x0) * 720 / p.w)] : 0;
                if (pixel != want && ++wrong < 5) ADD_FAILURE() << width << "x" << height << " pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(wrong, 0) << width << "x" << height;
    }
}

TEST_F(WindowTest, OnlyChangedCellsAreDrawnAndBlinkingWakesTheWaitEachPhase) {
    present();
    const long long cellsBefore = window::frameStats().cells;
    present();  // nothing changed: nothing drawn
    EXPECT_EQ(window::frameStats().cells, cellsBefore);
    cells[static_cast<std::size_t>(platform::cellOffset(7, 7))] = '#';
    present();
    EXPECT_EQ(window::frameStats().cells, cellsBefore + 1);

    // One blinking cell: the waits wake at each blink phase and draw that cell alone.
    cells[static_cast<std::size_t>(platform::cellOffset(9, 34) + 1)] = 0x8A;
    present();
    const window::FrameStats before = window::frameStats();
    platform::nextEvent(1600);
    const window::FrameStats after = window::frameStats();
    EXPECT_GE(after.frames - before.frames, 2);
    EXPECT_EQ(after.cells - before.cells, after.frames - before.frames);
}

TEST_F(WindowTest, ThePointerMarkFollowsTheMouseOverThePictureOnly) {
    resize(1000, 600);
    const Picture p = pictureOf(1000, 600);
    present(true);
    motion(p.x(20), p.y(5));
    drain();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);  // the system pointer is hidden over the picture
    const long long drawn = window::frameStats().cells;
    motion(p.x(21), p.y(5));  // the mark moves: the cell it leaves and the one it enters
    std::vector<platform::InputEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].column, 21);
    EXPECT_EQ(window::frameStats().cells, drawn + 2);
    motion(p.x0 / 2, p.y(5));  // into the bars: the mark goes, the system pointer comes back
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(window::frameStats().cells, drawn + 3);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// Alt+Enter fills the desktop and comes back to the window's size, with the picture laid out
// again each time (the dummy driver's desktop is 1024 x 768 and leaves the size as it was).
TEST_F(WindowTest, AltEnterTogglesFullScreenAndBackToTheSizeItHad) {
    resize(1000, 600);
    present();
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    const struct {
        const char* what;
        bool fullScreen;
        int width, height;
    } steps[] = {
        {"full screen", true, desktop.w, desktop.h},
        {"back", false, 1000, 600},
        {"full screen again", true, desktop.w, desktop.h},
        {"back again", false, 1000, 600},
    };
    for (const auto& s : steps) {
        keyDown(SDLK_RETURN, KMOD_LALT);
        EXPECT_TRUE(drain().empty()) << s.what;  // the game does not hear of it
        const Uint32 flags = SDL_GetWindowFlags(theWindow());
        EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, s.fullScreen) << s.what;
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(theWindow(), &width, &height);
        EXPECT_EQ(width, s.width) << s.what;
        EXPECT_EQ(height, s.height) << s.what;
        // A click on the last cell lands there in the new layout.
        const Picture p = pictureOf(width, height);
        button(true, SDL_BUTTON_LEFT, p.x(80), p.y(25));
        button(false, SDL_BUTTON_LEFT, p.x(80), p.y(25));
        std::vector<platform::InputEvent> events = drain();
        ASSERT_EQ(events.size(), 2u) << s.what;
        EXPECT_EQ(events[0].row, 25) << s.what;
        EXPECT_EQ(events[0].column, 80) << s.what;
    }
}

// The picture's rectangle for a surface's pixel size: 4:3, as large as fits, centred.
TEST(WindowLayout, ThePictureIsTheLargest4To3RectangleCentredBetweenBars) {
    const struct {
        int width, height;
        window::PictureRect want;
    } cases[] = {
        {960, 720, {0, 0, 960, 720}},        // exactly 4:3: no bars
        {1000, 600, {100, 0, 800, 600}},     // wide: bars left and right
        {1001, 600, {100, 0, 800, 600}},     // the odd pixel goes to the right bar
        {800, 900, {0, 150, 800, 600}},      // tall: bars above and below
        {720, 400, {93, 0, 533, 400}},       // the picture's own pixel size is not 4:3
        {3840, 2160, {480, 0, 2880, 2160}},  // a 1920 x 1080 window on a display of two pixels a point
        {1, 1, {0, 0, 1, 1}},                // never empty
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window::pictureRect(c.width, c.height), c.want) << c.width << "x" << c.height;
    }
}

// Nearest neighbour: every surface pixel shows one picture pixel, in order, and every picture
// pixel is shown when the picture is enlarged; at a whole multiple each is the same size.
TEST(WindowLayout, EachSurfacePixelShowsTheNearestPicturePixel) {
    for (const auto& [shown, source] : {std::pair{960, 720}, std::pair{1440, 720}, std::pair{533, 720},
                                       std::pair{720, 400}, std::pair{2160, 400}, std::pair{1, 400}}) {
        int previous = 0;
        for (int at = 0; at < shown; ++at) {
            const int s = window::sourcePixel(at, shown, source);
            ASSERT_GE(s, previous) << shown << " of " << source << " at " << at;
            ASSERT_LT(s, source) << shown << " of " << source << " at " << at;
            if (shown >= source) {
                ASSERT_LE(s, previous + 1) << shown << " of " << source << " at " << at;
            }
            // The runs: surface pixel `at` lies in the run of the picture pixel it shows.
            ASSERT_LE(window::firstShownPixel(s, shown, source), at);
            ASSERT_GT(window::firstShownPixel(s + 1, shown, source), at);
            previous = s;
        }
        EXPECT_EQ(window::firstShownPixel(source, shown, source), shown);
        if (shown >= source) {
            EXPECT_EQ(previous, source - 1) << shown << " of " << source;
        }
        if (shown % source == 0) {
            for (int s = 0; s < source; ++s) {
                ASSERT_EQ(window::firstShownPixel(s, shown, source), s * (shown / source)) << shown << " of " << source;
            }
        }
    }
}

// Points to cells on a display of two pixels a point: a window of 1000 x 600 points has a
// surface of 2000 x 1200 pixels, its picture 1600 x 1200 from pixel 200.
TEST(WindowLayout, PointsLandOnTheirCellsOnAHighDpiDisplay) {
    const window::PictureRect picture = window::pictureRect(2000, 1200);
    ASSERT_EQ(picture, (window::PictureRect{200, 0, 1600, 1200}));
    const struct {
        int x, y;
        bool inside;
        int row, column;
    } cases[] = {
        {100, 0, true, 1, 1},      // the picture's first pixel
        {99, 0, false, 1, 0},      // the last point of the left bar
        {899, 599, true, 25, 80},  // the picture's last point
        {900, 300, false, 13, 81}, // the right bar
        {100, 24, true, 2, 1},     // row 2 begins at pixel 16 x 3 = 48, point 24
        {100, 23, true, 1, 1},
        {110, 0, true, 1, 2},      // column 2 begins at pixel 9 x 2.22 = 20, point 10 into the picture
        {109, 0, true, 1, 1},
    };
    for (const auto& c : cases) {
        const window::CellAt cell = window::cellAtPoint(c.x, c.y, picture, 2.0, 2.0);
        EXPECT_EQ(cell.inside, c.inside) << c.x << "," << c.y;
        EXPECT_EQ(cell.row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(cell.column, c.column) << c.x << "," << c.y;
    }
}

TEST(WindowStart, NoDisplayOrNoFontEndsWithTheReason) {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(platform::takeOption("--font", "/nonexistent/font.psf.gz"));
    try {
        platform::start();
        ADD_FAILURE() << "started without a font";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/font.psf.gz"), std::string::npos) << error.what();
    }
    char pattern[] = "/tmp/mudglider-window-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ASSERT_TRUE(platform::takeOption("--font", fixtureFontFile(pattern)));
    try {
        platform::start();
        ADD_FAILURE() << "started without a display";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("DISPLAY"), std::string::npos) << error.what();
    }
    platform::stop();
    EXPECT_FALSE(platform::takeOption("--dir", "x"));
    fs::remove_all(pattern);
}

// Closing the window is quitting: the game is handed a quit event, which it ends on as on a
// confirmed quit.
TEST_F(WindowTest, ClosingTheWindowIsAQuitEvent) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(theWindow());
    push(close);
    std::vector<platform::InputEvent> events = drain();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].kind, platform::EventKind::Quit);
}

// The beep goes to SDL's disk audio driver here: the tone it wrote is a quarter second of a
// square wave, and a beep without any sound device is silent without failing.
TEST(WindowBeep, TheBeepIsAQuarterSecondSquareWave) {
    char pattern[] = "/tmp/mudglider-window-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string audio = std::string(pattern) + "/beep.raw";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
    ASSERT_TRUE(platform::takeOption("--font", fixtureFontFile(pattern)));
    platform::start();
    platform::beep();
    platform::nextEvent(600);  // the disk driver writes in real time
    platform::stop();
    std::ifstream in(audio, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(bytes.size() % 2, 0u);
    long sounding = 0;
    long changes = 0;
    std::int16_t previous = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + i, 2);
        if (sample != 0) ++sounding;
        if (sample != 0 && previous != 0 && sample != previous) ++changes;
        if (sample != 0) previous = sample;
    }
    EXPECT_EQ(sounding, 48000 / 4);  // 250 ms at 48 kHz
    EXPECT_NEAR(changes, 2 * 800 / 4, 2);  // 800 Hz: two edges a period

    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    platform::start();
    platform::beep();
    platform::beep();
    platform::stop();
    fs::remove_all(pattern);
}

}  // namespace
