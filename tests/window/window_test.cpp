// The window back end under SDL's dummy video driver: key events and typed text reach the game
// as key texts, clicks as pointer cells (also in the bars and after a resize), the surface holds
// the rasteriser's picture, only changed cells are drawn, the beep's tone reaches the disk audio
// driver, and closing the window ends the game with the farewell line.
#include <SDL2/SDL.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/raster.h"
#include "platform/window/window_layout.h"
#include "platform/window/window_settings.h"
#include "platform/window/window_stats.h"
#include "tests/scratch_folder.h"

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
        for (int y = 0; y < 16; ++y)
            font.rows[static_cast<std::size_t>(n * 16 + y)] = static_cast<std::uint8_t>(n + y);
    }
    return font;
}

// The whole program's home and configuration folder are a scratch folder of its own: the
// window remembers its size there, and the player's own settings are never read or written.
class ScratchHome : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string home = scratch.emplace("window-home").path().string();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        unsetenv("GDK_SCALE");
    }
    void TearDown() override { scratch.reset(); }
    std::optional<ScratchFolder> scratch;
};
const ::testing::Environment* const kScratchHome = ::testing::AddGlobalTestEnvironment(new ScratchHome);

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Each test's window starts with nothing remembered; the program's scratch home is
        // given back afterwards, so that no later window writes into this folder once it is gone.
        for (auto [name, value] : {std::pair{"HOME", &home}, std::pair{"XDG_CONFIG_HOME", &configHome}}) {
            const char* set = std::getenv(name);
            *value = set != nullptr ? set : "";
        }
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ASSERT_TRUE(platform::takeOption("--font", fixtureFontFile(folder)));
        platform::start();
        for (int i = 0; i < platform::kCellCount; ++i) {
            cells[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>('A' + i % 26);
            cells[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(0x10 + i % 7);
        }
    }
    void TearDown() override {
        platform::stop();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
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
    Picture pictureOf(int width, int height) const {
        const window::PictureRect rect = window::pictureRect(width, height, scaling_);
        return {rect.x, rect.y, rect.width, rect.height};
    }
    static std::string slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    window::Scaling scaling_ = window::Scaling::Fill;  // the scaling the window is in
    bool whole_ = false;
    const ScratchFolder scratch{"window-test"};
    const fs::path& folder = scratch.path();
    std::string home, configHome;  // the scratch home's, set for every test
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
        {"an overlong form of A is no character", SDLK_UNKNOWN, 0, "\xe0\x81\x81", {}},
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
        {"Ctrl+F5 is the window's screenshot", SDLK_F5, KMOD_LCTRL, nullptr, {}},
        {"Ctrl+F6 is the window's scaling", SDLK_F6, KMOD_RCTRL, nullptr, {}},
        {"F11 is the window's full screen", SDLK_F11, 0, nullptr, {}},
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
                EXPECT_TRUE(events.empty())
                    << size << ": " << s.what << " gave " << (events.empty() ? 0 : events[0].row)
                    << "," << (events.empty() ? 0 : events[0].column);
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

// In both scalings; Ctrl+F6 switches from filling the window to whole pixels.
TEST_F(WindowTest, TheSurfaceShowsTheRasterisersPictureAt4To3OrInWholePixelsWithBlackBars) {
    const platform::Font font = fixtureFont();
    cells[static_cast<std::size_t>(platform::cellOffset(3, 5))] = 0xC4;  // a line glyph
    struct Case {
        int width, height;
        window::Scaling scaling;
    };
    for (auto [width, height, scaling] :
         {Case{1000, 600, window::Scaling::Fill}, Case{721, 900, window::Scaling::Fill},
          Case{1600, 900, window::Scaling::WholePixels}, Case{1000, 600, window::Scaling::WholePixels}}) {
        scaling_ = scaling;
        resize(width, height);
        if (scaling == window::Scaling::WholePixels && !whole_) {
            keyDown(SDLK_F6, KMOD_LCTRL);
            EXPECT_TRUE(drain().empty());
            whole_ = true;
        }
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
                const auto* line = reinterpret_cast<const std::uint32_t*>(
                    static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch);
                const std::uint32_t pixel = line[x] & 0xFFFFFF;
                const bool inside = x >= p.x0 && x < p.x0 + p.w && y >= p.y0 && y < p.y0 + p.h;
                const std::uint32_t want =
                    inside
                        ? frame[static_cast<std::size_t>((y - p.y0) * 400 / p.h * 720 + (x - p.x0) * 720 / p.w)]
                        : 0;
                if (pixel != want && ++wrong < 5)
                    ADD_FAILURE() << width << "x" << height << " pixel " << x << "," << y;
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

// Alt+Enter, and F11 as well, fill the desktop and come back to the window's size, with the
// picture laid out again each time (the dummy driver's desktop is 1024 x 768 and leaves the size
// as it was).
TEST_F(WindowTest, AltEnterAndF11ToggleFullScreenAndBackToTheSizeItHad) {
    resize(1000, 600);
    present();
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    const struct {
        const char* what;
        SDL_Keycode key;
        Uint16 modifiers;
        bool fullScreen;
        int width, height;
    } steps[] = {
        {"full screen", SDLK_RETURN, KMOD_LALT, true, desktop.w, desktop.h},
        {"back", SDLK_RETURN, KMOD_LALT, false, 1000, 600},
        {"full screen by F11", SDLK_F11, 0, true, desktop.w, desktop.h},
        {"back by F11", SDLK_F11, 0, false, 1000, 600},
        {"full screen by Alt+Enter, back by F11", SDLK_RETURN, KMOD_LALT, true, desktop.w, desktop.h},
        {"", SDLK_F11, 0, false, 1000, 600},
    };
    for (const auto& s : steps) {
        keyDown(s.key, s.modifiers);
        EXPECT_TRUE(drain().empty()) << s.what;  // the game does not hear of it
        const Uint32 flags = SDL_GetWindowFlags(theWindow());
        EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, s.fullScreen)
            << s.what;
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

// Whole-pixel scaling: the largest whole multiple of 720 x 400 that fits, centred; as Fill where
// not even 720 x 400 fits.
TEST(WindowLayout, WholePixelScalingIsTheLargestWholeMultipleCentred) {
    const struct {
        int width, height;
        window::PictureRect want;
    } cases[] = {
        {960, 720, {120, 160, 720, 400}},     // the window's first size: once, bars all round
        {1440, 800, {0, 0, 1440, 800}},       // exactly twice
        {1439, 800, {359, 200, 720, 400}},    // a pixel short of twice
        {1920, 1080, {240, 140, 1440, 800}},  // a full-HD desktop: twice, not 2.7 times
        {3840, 2160, {120, 80, 3600, 2000}},  // five times
        {700, 400, {83, 0, 533, 400}},        // narrower than the picture: filled at 4:3
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window::pictureRect(c.width, c.height, window::Scaling::WholePixels), c.want)
            << c.width << "x" << c.height;
    }
}

TEST(WindowSettings, TheFileReadsBackWhatWasWrittenAndIgnoresWhatItDoesNotKnow) {
    const window::WindowSettings full{1000, 600, true, -20, 35, true, window::Scaling::WholePixels};
    EXPECT_EQ(window::parseWindowSettings(window::formatWindowSettings(full)), full);
    const window::WindowSettings none;
    EXPECT_EQ(window::parseWindowSettings(window::formatWindowSettings(none)), none);
    const struct {
        const char* what;
        const char* text;
        window::WindowSettings want;
    } cases[] = {
        {"empty", "", {}},
        {"spaces and CR LF",
         " width = 800\r\nheight=600\r\nscaling= whole \r\n",
         {800, 600, false, 0, 0, false, window::Scaling::WholePixels}},
        {"a size needs both sides", "width=800\n", {}},
        {"a place needs both", "width=800\nheight=600\nx=5\n", {800, 600, false, 0, 0, false, window::Scaling::Fill}},
        {"sizes out of range", "width=0\nheight=600\n", {}},
        {"far too wide", "width=99999\nheight=600\n", {}},
        {"not numbers", "width=8OO\nheight=600\nx=1e3\ny=2\n", {}},
        {"an unknown scaling is fill", "scaling=blurry\n", {}},
        {"full screen is 0 or 1", "fullscreen=yes\n", {}},
        {"unknown lines and comments",
         "# note\ncolour=red\nfullscreen=1\n",
         {0, 0, false, 0, 0, true, window::Scaling::Fill}},
    };
    for (const auto& c : cases) EXPECT_EQ(window::parseWindowSettings(c.text), c.want) << c.what;
}

TEST(WindowSettings, FoldersAndTheDesktopsPixelSizeFromTheEnvironment) {
    EXPECT_EQ(window::settingsFile("/x/config", "/home/p"), "/x/config/mudglider/window.conf");
    EXPECT_EQ(window::settingsFile(nullptr, "/home/p"), "/home/p/.config/mudglider/window.conf");
    EXPECT_EQ(window::settingsFile("relative", "/home/p"), "/home/p/.config/mudglider/window.conf");
    EXPECT_EQ(window::settingsFile(nullptr, nullptr), "");

    const std::string dirs = "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(window::picturesFolder(dirs, "/home/p"), "/home/p/Bilder");
    EXPECT_EQ(window::picturesFolder("XDG_PICTURES_DIR=\"/srv/shots\"\n", "/home/p"), "/srv/shots");
    EXPECT_EQ(window::picturesFolder("XDG_PICTURES_DIR=\"shots\"\n", "/home/p"), "/home/p/Pictures");  // not a path
    EXPECT_EQ(window::picturesFolder("", "/home/p"), "/home/p/Pictures");
    EXPECT_EQ(window::picturesFolder(dirs, nullptr), "");

    const struct {
        const char* gdkScale;
        const char* xftDpi;
        double want;
    } cases[] = {
        {nullptr, "", 1},   {nullptr, "96", 1},   {nullptr, "192", 2}, {nullptr, "144", 1.5},
        {nullptr, "72", 1}, {nullptr, "lots", 1}, {"2", "", 2},        {"2", "96", 2},
        {"0", "192", 2},    {"1.5", "", 1},       {"9", "", 1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(window::desktopScale(c.gdkScale, c.xftDpi), c.want)
            << (c.gdkScale ? c.gdkScale : "-") << " " << c.xftDpi;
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
                ASSERT_EQ(window::firstShownPixel(s, shown, source), s * (shown / source))
                    << shown << " of " << source;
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
        {100, 0, true, 1, 1},       // the picture's first pixel
        {99, 0, false, 1, 0},       // the last point of the left bar
        {899, 599, true, 25, 80},   // the picture's last point
        {900, 300, false, 13, 81},  // the right bar
        {100, 24, true, 2, 1},      // row 2 begins at pixel 16 x 3 = 48, point 24
        {100, 23, true, 1, 1},
        {110, 0, true, 1, 2},  // column 2 begins at pixel 9 x 2.22 = 20, point 10 into the picture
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
        EXPECT_NE(std::string(error.what()).find("/nonexistent/font.psf.gz"), std::string::npos)
            << error.what();
    }
    const ScratchFolder scratch{"window-test"};
    const fs::path& folder = scratch.path();
    ASSERT_TRUE(platform::takeOption("--font", fixtureFontFile(folder)));
    try {
        platform::start();
        ADD_FAILURE() << "started without a display";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("DISPLAY"), std::string::npos) << error.what();
    }
    platform::stop();
    EXPECT_FALSE(platform::takeOption("--dir", "x"));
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
    const ScratchFolder scratch{"window-test"};
    const fs::path& folder = scratch.path();
    const std::string audio = (folder / "beep.raw").string();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
    ASSERT_TRUE(platform::takeOption("--font", fixtureFontFile(folder)));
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
    EXPECT_EQ(sounding, 48000 / 4);        // 250 ms at 48 kHz
    EXPECT_NEAR(changes, 2 * 800 / 4, 2);  // 800 Hz: two edges a period

    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    platform::start();
    platform::beep();
    platform::beep();
    platform::stop();
}

// Standard error, as written by the back end and the libraries under it, while run() runs.
template <class Run>
std::string standardErrorOf(const fs::path& file, Run run) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE* into = std::fopen(file.c_str(), "w");
    dup2(fileno(into), STDERR_FILENO);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(into);
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where ALSA finds no sound card it prints a screenful of its own complaints on standard error;
// the player's terminal gets one line of the game's, once, whatever the number of beeps.
TEST(WindowBeep, NoSoundCardIsOneLineOfOurs) {
    const ScratchFolder scratch{"window-test"};
    const fs::path& folder = scratch.path();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CARD", "mudglider-no-such-card", 1);  // no card, whatever this machine has
    ASSERT_TRUE(platform::takeOption("--font", fixtureFontFile(folder)));
    platform::start();
    const std::string said = standardErrorOf(folder / "stderr.txt", [] {
        platform::beep();
        platform::beep();
        platform::beep();
    });
    platform::stop();
    unsetenv("ALSA_CARD");
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no sound, the beep is silent"), std::string::npos) << said;
}

// A relative --font path is the folder the command was typed in, though the font is read after
// the game has gone to its game folder; a font that cannot be read is named as it was looked for.
TEST(WindowStart, ARelativeFontPathIsReadFromTheStartingFolder) {
    const ScratchFolder scratch{"window-test"};
    const fs::path& folder = scratch.path();
    fs::create_directory(folder / "fonts");
    fs::create_directory(folder / "game");
    fs::rename(fixtureFontFile(folder / "fonts"), folder / "fonts" / "good.psf");
    const fs::path started = fs::current_path();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    fs::current_path(folder / "fonts");
    EXPECT_TRUE(platform::takeOption("--font", "good.psf"));
    fs::current_path(folder / "game");  // where the game goes before it starts the display
    EXPECT_NO_THROW(platform::start());
    platform::stop();

    fs::current_path(folder / "fonts");
    EXPECT_TRUE(platform::takeOption("--font", "missing.psf"));
    fs::current_path(folder / "game");
    try {
        platform::start();
        ADD_FAILURE() << "started without its font";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find((folder / "fonts" / "missing.psf").string()), std::string::npos)
            << error.what();
    }
    platform::stop();
    fs::current_path(started);
}

}  // namespace

namespace {

// The pixels of a PNG as the window writes it (8-bit RGB, each row unfiltered), 0x00RRGGBB;
// every chunk's CRC checked.
std::vector<std::uint32_t> readPng(const std::string& png, int& width, int& height) {
    auto word = [&](std::size_t at) {
        return std::uint32_t{static_cast<unsigned char>(png[at])} << 24 |
               std::uint32_t{static_cast<unsigned char>(png[at + 1])} << 16 |
               std::uint32_t{static_cast<unsigned char>(png[at + 2])} << 8 |
               static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::string packed;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = word(at);
        const std::string type = png.substr(at + 4, 4);
        const auto* bytes = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        EXPECT_EQ(crc32(0, bytes, length + 4), word(at + 8 + length)) << type;
        if (type == "IHDR") {
            width = static_cast<int>(word(at + 8));
            height = static_cast<int>(word(at + 12));
            EXPECT_EQ(png.substr(at + 16, 5), std::string("\x08\x02\x00\x00\x00", 5));
        }
        if (type == "IDAT") packed += png.substr(at + 8, length);
        at += 12 + length;
    }
    std::vector<Bytef> raw(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    uLongf rawSize = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()), packed.size()), Z_OK);
    EXPECT_EQ(rawSize, raw.size());
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        const Bytef* line = &raw[static_cast<std::size_t>(y) * (1 + 3 * static_cast<std::size_t>(width))];
        EXPECT_EQ(line[0], 0);
        for (int x = 0; x < width; ++x)
            pixels.push_back(std::uint32_t{line[1 + 3 * x]} << 16 |
                             std::uint32_t{line[2 + 3 * x]} << 8 | line[3 + 3 * x]);
    }
    return pixels;
}

// The window's size, full-screen state and scaling are kept in the configuration folder when
// the game ends and come back at the next start.
TEST_F(WindowTest, SizeFullScreenAndScalingAreRememberedBetweenRuns) {
    resize(1000, 600);
    keyDown(SDLK_F6, KMOD_LCTRL);  // whole pixels
    drain();
    platform::stop();
    const fs::path file = folder / "config" / "mudglider" / "window.conf";
    window::WindowSettings saved = window::parseWindowSettings(slurp(file));
    EXPECT_EQ(saved.width, 1000);
    EXPECT_EQ(saved.height, 600);
    EXPECT_TRUE(saved.placed);
    EXPECT_FALSE(saved.fullScreen);
    EXPECT_EQ(saved.scaling, window::Scaling::WholePixels);

    platform::start();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(theWindow(), &width, &height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 600);
    // Clicks land as in whole pixels: the last cell, and nothing in the bars beside the picture.
    present();
    scaling_ = window::Scaling::WholePixels;
    const Picture p = pictureOf(1000, 600);
    ASSERT_EQ(p.w, 720);
    button(true, SDL_BUTTON_LEFT, p.x(80), p.y(25));
    button(false, SDL_BUTTON_LEFT, p.x(80), p.y(25));
    std::vector<platform::InputEvent> events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].row, 25);
    EXPECT_EQ(events[0].column, 80);

    // Full screen comes back full screen, and F11 then goes back to the size it had.
    keyDown(SDLK_F11, 0);
    drain();
    platform::stop();
    saved = window::parseWindowSettings(slurp(file));
    EXPECT_TRUE(saved.fullScreen);
    EXPECT_EQ(saved.width, 1000);
    platform::start();
    EXPECT_NE(SDL_GetWindowFlags(theWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
    keyDown(SDLK_F11, 0);
    drain();
    SDL_GetWindowSize(theWindow(), &width, &height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 600);
    EXPECT_FALSE(fs::exists(folder / "GLID.CFG"));
}

// Ctrl+F5 writes the picture as the window shows it, 720 x 400, into the desktop's pictures
// folder (from user-dirs.dirs), a new file each time; the title says where.
TEST_F(WindowTest, CtrlF5WritesThePictureAsAPngIntoThePicturesFolder) {
    fs::create_directories(folder / "config");
    std::ofstream(folder / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Shots\"\n";
    cells[static_cast<std::size_t>(platform::cellOffset(3, 5))] = 0xC4;
    present();
    keyDown(SDLK_F5, KMOD_LCTRL);
    EXPECT_TRUE(drain().empty());  // the game does not hear of it
    keyDown(SDLK_F5, KMOD_RCTRL);
    drain();
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(folder / "Shots"))
        shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end());
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].filename().string().substr(0, 10), "mudglider-");
    EXPECT_EQ(shots[0].extension(), ".png");
    const std::string title = SDL_GetWindowTitle(theWindow());
    EXPECT_NE(title.find((folder / "Shots").string()), std::string::npos) << title;

    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> pixels = readPng(slurp(shots[0]), width, height);
    ASSERT_EQ(width, 720);
    ASSERT_EQ(height, 400);
    std::vector<std::uint32_t> frame(720 * 400);
    platform::RasterScene scene{cells.data(), {}, true, false, 1, 1};
    platform::rasterise(fixtureFont(), scene, frame.data());
    EXPECT_TRUE(pixels == frame);
    EXPECT_EQ(slurp(shots[1]), slurp(shots[0]));

    keyDown(SDLK_a, 0);  // the next key gives the title back
    drain();
    EXPECT_STREQ(SDL_GetWindowTitle(theWindow()), "Mud Glider");
}

// Ctrl+F6 says the scaling it went to in the title, until the next key.
TEST_F(WindowTest, CtrlF6SaysTheNewScalingInTheTitle) {
    present();
    for (const char* title : {"Mud Glider - scaling: whole pixels", "Mud Glider - scaling: smooth",
                              "Mud Glider - scaling: filling the window at 4:3"}) {
        keyDown(SDLK_F6, KMOD_LCTRL);
        EXPECT_TRUE(drain().empty());
        EXPECT_STREQ(SDL_GetWindowTitle(theWindow()), title);
    }
    keyDown(SDLK_DOWN, 0);
    drain();
    EXPECT_STREQ(SDL_GetWindowTitle(theWindow()), "Mud Glider");
}

}  // namespace

namespace {

// The smooth scaling, sharp-bilinear: at whole multiples exactly the nearest picture pixel; at
// other factors each surface pixel blends at most two neighbouring picture pixels, and picture
// pixels weigh nearly the same over the surface (a one-pixel stroke is about as heavy wherever
// it stands), where the nearest pixel makes some strokes twice as wide as others or drops them.
TEST(WindowLayout, SmoothScalingBlendsOnlyEdgesAndGivesEveryPixelTheSameWeight) {
    for (const auto& [shown, source] : {std::pair{1440, 720}, std::pair{2160, 720}, std::pair{800, 400}}) {
        for (int at = 0; at < shown; ++at) {
            ASSERT_EQ(window::smoothTap(at, shown, source),
                      (window::SmoothTap{window::sourcePixel(at, shown, source),
                                         window::sourcePixel(at, shown, source), 0}))
                << at << " of " << shown;
        }
    }
    for (const auto& [shown, source] : {std::pair{1260, 720}, std::pair{960, 720}, std::pair{720, 400},
                                        std::pair{1000, 720}, std::pair{533, 720}}) {
        std::vector<double> weight(static_cast<std::size_t>(source));
        std::vector<int> nearest(static_cast<std::size_t>(source));
        int blended = 0;
        for (int at = 0; at < shown; ++at) {
            const window::SmoothTap tap = window::smoothTap(at, shown, source);
            ASSERT_GE(tap.weight, 0);
            ASSERT_LT(tap.weight, 256);
            ASSERT_TRUE(tap.second == tap.first || tap.second == tap.first + 1) << at;
            if (tap.weight > 0) ++blended;
            weight[static_cast<std::size_t>(tap.first)] += (256 - tap.weight) / 256.0;
            weight[static_cast<std::size_t>(tap.second)] += tap.weight / 256.0;
            ++nearest[static_cast<std::size_t>(window::sourcePixel(at, shown, source))];
        }
        // The edges of the picture have one neighbour each: left out.
        const auto [lightest, heaviest] = std::minmax_element(weight.begin() + 1, weight.end() - 1);
        EXPECT_GT(*lightest, 0.6) << "a stroke all but vanishes at " << shown << " of " << source;
        EXPECT_LT(*heaviest - *lightest, 0.5) << shown << " of " << source;
        const auto [fewest, most] = std::minmax_element(nearest.begin() + 1, nearest.end() - 1);
        EXPECT_EQ(*most - *fewest, 1) << "the nearest pixel's uneven strokes at " << shown << " of " << source;
        if (shown > source) {
            EXPECT_LT(blended, shown) << shown << " of " << source;  // pixels stay sharp when enlarged
        }
    }
}

// The surface in the smooth scaling is the sharp-bilinear picture, also after single cells have
// changed (the blended edges of their neighbours drawn again with them).
TEST_F(WindowTest, TheSmoothScalingDrawsTheSharpBilinearPicture) {
    const platform::Font font = fixtureFont();
    resize(1000, 700);
    for (int press = 0; press < 2; ++press) {  // fill -> whole pixels -> smooth
        keyDown(SDLK_F6, KMOD_LCTRL);
        drain();
    }
    const window::PictureRect rect = window::pictureRect(1000, 700, window::Scaling::Smooth);
    auto blend = [](std::uint32_t a, std::uint32_t b, int w) {
        std::uint32_t out = 0;
        for (int shift : {0, 8, 16}) {
            const std::uint32_t x = (a >> shift) & 0xFF;
            const std::uint32_t y = (b >> shift) & 0xFF;
            out |= ((x * static_cast<std::uint32_t>(256 - w) + y * static_cast<std::uint32_t>(w)) >> 8) << shift;
        }
        return out;
    };
    for (int step = 0; step < 3; ++step) {
        if (step == 1)
            cells[static_cast<std::size_t>(platform::cellOffset(10, 30))] = 0xDB;  // one cell changes
        if (step == 2)
            cells[static_cast<std::size_t>(platform::cellOffset(10, 31) + 1)] = 0x4E;  // and its neighbour
        present();
        std::vector<std::uint32_t> frame(720 * 400);
        platform::RasterScene scene{cells.data(), {}, true, false, 1, 1};
        platform::rasterise(font, scene, frame.data());
        SDL_Surface* surface = SDL_GetWindowSurface(theWindow());
        int wrong = 0;
        for (int y = 0; y < 700; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < 1000; ++x) {
                std::uint32_t want = 0;
                if (x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height) {
                    const window::SmoothTap across = window::smoothTap(x - rect.x, rect.width, 720);
                    const window::SmoothTap down = window::smoothTap(y - rect.y, rect.height, 400);
                    auto at = [&](int row, int column) {
                        return frame[static_cast<std::size_t>(row * 720 + column)];
                    };
                    want = blend(
                        blend(at(down.first, across.first), at(down.first, across.second), across.weight),
                        blend(at(down.second, across.first), at(down.second, across.second), across.weight),
                        down.weight);
                }
                if ((line[x] & 0xFFFFFF) != want && ++wrong < 5)
                    ADD_FAILURE() << "step " << step << " pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(wrong, 0) << "step " << step;
    }
}

}  // namespace
