// The cost of one window frame under SDL's dummy video driver: the whole screen changed (a new
// screen image), one row changed (a race pass), and the blink phase of the menu's arrow.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "platform/window/window_stats.h"

namespace {

void openWindow() {
    static bool open = false;
    if (open) return;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The window's first size and way of scaling, whatever this machine's player left it at;
    // MUDGLIDER_SCALING=whole-pixels or smooth measures another scaling.
    setenv("XDG_CONFIG_HOME", "/nonexistent/mudglider-bench", 1);
    const char* font = std::getenv("MUDGLIDER_FONT");
    if (font != nullptr) platform::takeOption("--font", font);
    const char* scaling = std::getenv("MUDGLIDER_SCALING");
    if (scaling != nullptr) platform::takeOption(std::string("--") + scaling, "");
    platform::start();
    open = true;
}

std::array<std::uint8_t, platform::kCellBytes> screenOf(int seed) {
    std::array<std::uint8_t, platform::kCellBytes> cells{};
    for (int i = 0; i < platform::kCellCount; ++i) {
        cells[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(33 + (i + seed) % 90);
        cells[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(1 + (i + seed) % 0x6F);
    }
    return cells;
}

void WholeScreen(benchmark::State& state) {
    openWindow();
    const auto a = screenOf(0);
    const auto b = screenOf(1);
    bool flip = false;
    for (auto _ : state) {
        platform::present((flip ? a : b).data(), {}, false);
        flip = !flip;
    }
}
BENCHMARK(WholeScreen)->Unit(benchmark::kMicrosecond);

void OneRow(benchmark::State& state) {
    openWindow();
    auto cells = screenOf(0);
    int pass = 0;
    for (auto _ : state) {
        for (int column = 1; column <= platform::kColumns; ++column) {
            cells[static_cast<std::size_t>(platform::cellOffset(12, column))] =
                static_cast<std::uint8_t>(65 + (column + pass) % 26);
        }
        ++pass;
        platform::present(cells.data(), {}, false);
    }
}
BENCHMARK(OneRow)->Unit(benchmark::kMicrosecond);

void NothingChanged(benchmark::State& state) {
    openWindow();
    const auto cells = screenOf(0);
    platform::present(cells.data(), {}, false);
    for (auto _ : state) platform::present(cells.data(), {}, false);
}
BENCHMARK(NothingChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
