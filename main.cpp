// Mud Glider: reads the command line, finds the game folder and goes into it, starts the back
// end, runs start-up and the screen flow, and gives the display back on every way out before
// the final line is printed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "console/program_end.h"
#include "core/command_line.h"
#include "core/flow.h"
#include "core/game_folder.h"
#include "core/game_state.h"
#include "core/startup.h"
#include "platform/platform.h"
#include "platform/program_text.h"
#include "screens/screens.h"

namespace {

// The display belongs to the game from here until this goes out of scope, however that is.
struct DisplaySession {
    DisplaySession() { platform::start(); }
    ~DisplaySession() { platform::stop(); }
    DisplaySession(const DisplaySession&) = delete;
    DisplaySession& operator=(const DisplaySession&) = delete;
};

std::string programName(const char* argument) {
    std::string_view name = argument != nullptr ? argument : "";
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
        name = name.substr(slash + 1);
    }
    return name.empty() ? "mudglider" : std::string(name);
}

constexpr int kStatusMisuse = 2;
constexpr int kStatusFailure = 1;

// Standard output could not take what was written (a full disk, /dev/full): said on standard
// error, and the program ends with status 1, as GNU programs do.
int writeFailed(const std::string& program) {
    std::fprintf(stderr, "%s: write error: %s\n", program.c_str(), std::strerror(errno));
    return kStatusFailure;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = programName(argc > 0 ? argv[0] : nullptr);
    const CommandLine line = readCommandLine(argc, argv, program, platform::optionUsage(), platform::takeOption);
    switch (line.action) {
    case CommandLine::Action::Help:
        return platform::writeAll(stdout, usageText(program, platform::optionUsage())) ? 0 : writeFailed(program);
    case CommandLine::Action::Version:
        return platform::writeAll(stdout, platform::versionText(program)) ? 0 : writeFailed(program);
    case CommandLine::Action::Misuse:
        if (!line.problem.empty())
            std::fprintf(stderr, "%s: %s\n", program.c_str(), line.problem.c_str());
        std::fprintf(stderr, "Try '%s --help' for more information.\n", program.c_str());
        return kStatusMisuse;
    case CommandLine::Action::Play: break;
    }

    // Nothing is written anywhere before the folder is known to hold, or to be able to find,
    // every image the game needs.
    const FolderChoice choice = chooseGameFolder(gamePlaces(), line.dir);
    if (!choice.error.empty()) {
        if (choice.missingImages) {
            std::fprintf(stderr, "%s\n", choice.error.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), choice.error.c_str());
        }
        return kStatusFailure;
    }
    if (const std::string error = enterGameFolder(choice.gameFolder); !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return kStatusFailure;
    }

    static GameState state;  // the one game state of the run
    registerScreens();
    try {
        DisplaySession display;
        runFlow(state, startUp(state));
    } catch (const ProgramEnd& end) {
        platform::stop();
        if (end.isError) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), end.finalText.c_str());
        } else if (end.failed) {
            std::fprintf(stderr, "%s\n", end.finalText.c_str());
        } else if (!end.finalText.empty() && !platform::writeAll(stdout, end.finalText + "\n")) {
            return end.status == 0 ? writeFailed(program) : end.status;
        }
        return end.status;
    } catch (const std::exception& error) {
        platform::stop();
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
        return kStatusFailure;
    }
    return 0;
}

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "core/saved_game.h"

// The page asks this of a file the player brings in before it joins the game folder: 1 when
// the game reads it whole as settings (asSettings) or as a saved game, else 0.
extern "C" EMSCRIPTEN_KEEPALIVE int web_readable_game_file(const char* path, int asSettings) {
    if (asSettings != 0) return configFileReadable(path) ? 1 : 0;
    GameState scratch;
    return readGame(scratch, path) ? 1 : 0;
}
#endif
