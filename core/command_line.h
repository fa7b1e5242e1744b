// The game's command line, read as GNU and POSIX programs read theirs (getopt_long): --dir DIR,
// -h/--help and -V/--version, the same in every program of the game, and the back end's own
// long options (the window's --font FILE), taken from the lines of its usage text.
#pragma once

#include <string>
#include <string_view>

struct CommandLine {
    enum class Action { Play, Help, Version, Misuse };
    Action action = Action::Play;
    std::string dir;      // --dir's value, "" when not given
    std::string problem;  // for Misuse: what was wrong ("" when getopt_long has said it)
};

// Takes one option of the back end's own and its value; false when it has no such option.
using BackEndOption = bool (*)(std::string_view name, std::string_view value);

// Reads argv[1] to argv[argc - 1] with getopt_long. An option's value is the next argument or
// follows "=" in the same one; short options may be grouped (-hV); "--" ends the options; a long
// option may be shortened to any beginning that names it alone (--ver, --d=saves), as
// getopt_long allows in every GNU program, and an ambiguous one is refused. Options and the
// other arguments may come in any order. The back end's options are the "  --name" or
// "  --name VALUE" lines of backEndUsage; each one read is handed to takeOption by its full
// name ("--font"), with "" for an option without a value.
//
// Every argument is read before anything is done, so a wrong one anywhere (an unknown or
// ambiguous option, a missing or empty value, any argument that is not an option) is Misuse;
// else --help wins over --version, and both over playing. getopt_long reports its own finds on
// standard error under the program's name; `problem` holds the others.
CommandLine readCommandLine(int argc, char* const* argv, const std::string& program,
                            std::string_view backEndUsage, BackEndOption takeOption);
// The usage text, with the back end's own option lines after the game's.
std::string usageText(std::string_view program, std::string_view backEndUsage);
// The version text and the checked write every program uses are platform/program_text.h's.
