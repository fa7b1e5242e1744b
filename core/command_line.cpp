// Reading the command line, and the usage and version texts.
#include "core/command_line.h"

#ifndef MG_PROJECT_NAME
#define MG_PROJECT_NAME "MudGlider"
#endif
#ifndef MG_VERSION
#define MG_VERSION "0"
#endif

namespace {

CommandLine misuse(std::string problem) {
    CommandLine line;
    line.action = CommandLine::Action::Misuse;
    line.problem = std::move(problem);
    return line;
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string_view>& arguments,
                            BackEndOption takeOption) {
    CommandLine line;
    bool help = false;
    bool version = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        std::string_view name = arguments[at];
        if (name == "--help" || name == "--version") {
            (name == "--help" ? help : version) = true;
            continue;
        }
        if (name.substr(0, 2) != "--" || name.size() == 2) {
            return misuse("unexpected argument '" + std::string(name) + "'");
        }
        std::string_view value;
        bool hasValue = false;
        if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        } else if (at + 1 < arguments.size()) {
            value = arguments[at + 1];
            hasValue = true;
            ++at;
        }
        if (name == "--dir") {
            if (!hasValue || value.empty()) return misuse("--dir needs the name of a folder");
            line.dir = std::string(value);
        } else if (!hasValue || takeOption == nullptr || !takeOption(name, value)) {
            return misuse(hasValue ? "unknown option '" + std::string(name) + "'"
                                   : "unknown option '" + std::string(name) +
                                         "', or its value is missing");
        }
    }
    // Every argument is read first, so a wrong one is reported whatever stands before it.
    if (help) line.action = CommandLine::Action::Help;
    else if (version) line.action = CommandLine::Action::Version;
    return line;
}

namespace {

// "[--font FILE]" for each of the back end's own option lines ("  --font FILE    read ..."):
// the option and its value name, up to the gap before its description.
std::string backEndSynopsis(std::string_view backEndUsage) {
    std::string synopsis;
    while (!backEndUsage.empty()) {
        const std::size_t end = backEndUsage.find('\n');
        std::string_view line = backEndUsage.substr(0, end);
        backEndUsage = end == std::string_view::npos ? std::string_view{} : backEndUsage.substr(end + 1);
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos || line[start] != '-') continue;
        line = line.substr(start);
        synopsis += " [" + std::string(line.substr(0, line.find("  "))) + "]";
    }
    return synopsis;
}

}  // namespace

std::string usageText(std::string_view program, std::string_view backEndUsage) {
    const std::string name(program);
    return "Usage: " + name + " [--dir DIR]" + backEndSynopsis(backEndUsage) + "\n"
           "       " + name + " --help | --version\n"
           "Mud Glider: a horse-race betting game for one to five players.\n"
           "\n"
           "  --dir DIR      keep GLID.CFG and the saved games in the folder DIR\n"
           "  --help         show this text\n"
           "  --version      show the version\n" +
           std::string(backEndUsage) +
           "\n"
           "Without --dir the game plays in the current folder when it holds GLID1.SCN,\n"
           "else in $XDG_DATA_HOME/mudglider (~/.local/share/mudglider), made on first use.\n";
}

std::string versionText(std::string_view program) {
    return std::string(program) + " (" MG_PROJECT_NAME ") " MG_VERSION "\n";
}
