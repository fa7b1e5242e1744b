// The game's command line: --help, --version and --dir DIR, read the same way by every program
// of the game; any other option is offered to the back end (the window's --font FILE).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CommandLine {
    enum class Action { Play, Help, Version, Misuse };
    Action action = Action::Play;
    std::string dir;      // --dir's value, "" when not given
    std::string problem;  // for Misuse: what was wrong, for standard error before the usage
};

// Takes one option of the back end's own and its value; false when it has no such option.
using BackEndOption = bool (*)(std::string_view name, std::string_view value);

// Reads the arguments after the program name. An option's value is the next argument or
// follows "=" in the same one. Options other than the game's own go to the back end. A wrong
// argument anywhere is Misuse; else --help wins over --version, and both over playing.
CommandLine readCommandLine(const std::vector<std::string_view>& arguments,
                            BackEndOption takeOption);
// The usage text, with the back end's own option lines after the game's.
std::string usageText(std::string_view program, std::string_view backEndUsage);
// "mudglider (MudGlider) 1.0.0": the program and the version it was built as.
std::string versionText(std::string_view program);
