// Mud Glider: starts the terminal, runs start-up and the screen flow, and restores the terminal
// on every way out before the final line is printed.
#include <cstdio>
#include <exception>

#include "console/program_end.h"
#include "core/flow.h"
#include "core/game_state.h"
#include "core/startup.h"
#include "platform/platform.h"
#include "screens/screens.h"

namespace {

// The terminal belongs to the game from here until this goes out of scope, however that is.
struct TerminalSession {
    TerminalSession() { platform::start(); }
    ~TerminalSession() { platform::stop(); }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
};

}  // namespace

int main() {
    static GameState state;  // the one game state of the run
    registerScreens();
    try {
        TerminalSession terminal;
        runFlow(state, startUp(state));
    } catch (const ProgramEnd& end) {
        platform::stop();
        if (end.isError) {
            std::fprintf(stderr, "mudglider: %s\n", end.finalText.c_str());
        } else if (!end.finalText.empty()) {
            std::printf("%s\n", end.finalText.c_str());
        }
        return end.status;
    } catch (const std::exception& error) {
        platform::stop();
        std::fprintf(stderr, "mudglider: %s\n", error.what());
        return 1;
    }
    return 0;
}
