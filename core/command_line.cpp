// Reading the command line, and the usage and version texts.
#include "core/command_line.h"

#include <getopt.h>

#include <vector>

namespace {

// Starts from a fresh record, so a --dir value read before the mistake is not carried into the
// result.
CommandLine misuse(std::string problem) {
    CommandLine line;
    line.action = CommandLine::Action::Misuse;
    line.problem = std::move(problem);
    return line;
}

// One long option of the back end, from a line of its usage text: "  --font FILE    read ...".
struct BackEndLongOption {
    std::string name;  // without the dashes: "font"
    bool hasValue = false;
    std::string synopsis;  // the option and its value's name, up to the gap: "--font FILE"
};

// Only lines whose first text is "--" count; the rest of the usage is skipped. The name ends at
// the first blank and the synopsis at the first double blank, so "  --font FILE    read" gives
// "font", a value and "--font FILE". At least two blanks must stand before the description: with
// one, its words would pass for a value's name.
std::vector<BackEndLongOption> backEndOptions(std::string_view usage) {
    std::vector<BackEndLongOption> options;
    while (!usage.empty()) {
        const std::size_t end = usage.find('\n');
        std::string_view line = usage.substr(0, end);
        // The last line may lack its newline. npos + 1 wraps to 0, so without this case the same
        // text would be read again forever.
        usage = end == std::string_view::npos ? std::string_view{} : usage.substr(end + 1);
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos || line.substr(start, 2) != "--") continue;
        line = line.substr(start);
        line = line.substr(0, line.find("  "));
        const std::size_t blank = line.find(' ');
        // `blank` counts the two dashes as well: in "--font FILE" it is 6, which leaves 4 letters.
        // npos is passed on as it is and takes the whole rest.
        options.push_back({std::string(line.substr(2, blank == std::string_view::npos ? blank : blank - 2)),
                           blank != std::string_view::npos, std::string(line)});
    }
    return options;
}

// Both codes lie above every character value, so a long option cannot be mistaken for 'h', 'V' or
// '?'. Back-end options count up from 512, their index in the parsed list added.
constexpr int kOptionDir = 256;
constexpr int kFirstBackEndOption = 512;

}  // namespace

CommandLine readCommandLine(int argc, char* const* argv, const std::string& program,
                            std::string_view backEndUsage, BackEndOption takeOption) {
    // Must outlive the scan unchanged, because `options` keeps pointers into these names.
    const std::vector<BackEndLongOption> extra = backEndOptions(backEndUsage);
    std::vector<option> options = {
        {"dir", required_argument, nullptr, kOptionDir},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
    };
    for (std::size_t at = 0; at < extra.size(); ++at) {
        options.push_back({extra[at].name.c_str(), extra[at].hasValue ? required_argument : no_argument,
                           nullptr, kFirstBackEndOption + static_cast<int>(at)});
    }
    // getopt_long finds the end of the table by this all-zero entry.
    options.push_back({nullptr, 0, nullptr, 0});

    // getopt_long names the program as argv[0] in its messages: the short name, as in ours.
    std::vector<char*> arguments(argv, argv + argc);
    // With argc 0 there would be no element for the program's name to go into.
    if (arguments.empty()) arguments.push_back(nullptr);
    // getopt_long reorders the pointers, here those of the copy, and leaves the characters alone,
    // so the cast is never written through.
    arguments[0] = const_cast<char*>(program.c_str());
    arguments.push_back(nullptr);

    CommandLine line;
    bool help = false;
    bool version = false;
    optind = 0;  // a fresh scan, also when called again
    opterr = 1;
    for (;;) {
        int index = -1;
        // The count leaves out the closing null pointer.
        const int found = getopt_long(static_cast<int>(arguments.size() - 1), arguments.data(),
                                      "hV", options.data(), &index);
        if (found == -1) break;
        switch (found) {
        // Only noted here, so that a wrong argument further on still ends in misuse.
        case 'h': help = true; break;
        case 'V': version = true; break;
        case kOptionDir:
            // "--dir=" arrives as an empty value. It is refused because an empty `dir` in the
            // result means the option was not given.
            if (optarg == nullptr || *optarg == '\0')
                return misuse("--dir needs the name of a folder");
            line.dir = optarg;
            break;
        case '?': return misuse("");  // getopt_long has said what was wrong
        default: {
            // Built from the table and not from what was typed: "--fo" reaches the back end as
            // "--font" when no other option begins so.
            const std::string name =
                "--" + extra[static_cast<std::size_t>(found - kFirstBackEndOption)].name;
            // Called during the scan, so options before a later mistake have already been handed
            // over.
            if (takeOption == nullptr || !takeOption(name, optarg != nullptr ? optarg : "")) {
                return misuse("unrecognized option '" + name + "'");
            }
            break;
        }
        }
    }
    // By default getopt_long moves arguments that are not options behind the others and leaves
    // optind at the first. After "saves --help" optind is 2 of 3, and 'saves' is reported.
    if (optind < static_cast<int>(arguments.size() - 1)) {
        return misuse("unexpected argument '" + std::string(arguments[static_cast<std::size_t>(optind)]) + "'");
    }
    if (help) line.action = CommandLine::Action::Help;
    else if (version) line.action = CommandLine::Action::Version;
    return line;
}

namespace {

// "[--font FILE]" for each of the back end's own options.
std::string backEndSynopsis(std::string_view backEndUsage) {
    std::string synopsis;
    for (const BackEndLongOption& option : backEndOptions(backEndUsage)) {
        // The blank goes in front, so a back end without options adds nothing to the usage line.
        synopsis += " [" + option.synopsis + "]";
    }
    return synopsis;
}

}  // namespace

// The back end's lines go in unchanged and must end with their own newline; the one added after
// them makes the blank line.
std::string usageText(std::string_view program, std::string_view backEndUsage) {
    const std::string name(program);
    return "Usage: " + name + " [--dir DIR]" + backEndSynopsis(backEndUsage) +
           "\n"
           "       " +
           name +
           " -h | --help | -V | --version\n"
           "Mud Glider: a horse-race betting game for one to five players.\n"
           "\n"
           "  --dir DIR      keep GLID.CFG and the saved games in the folder DIR\n"
           "  -h, --help     show this text and exit\n"
           "  -V, --version  show the version and exit\n" +
           std::string(backEndUsage) +
           "\n"
           "A long option may be shortened to any beginning that names it alone (--ver).\n"
           "Without --dir the game plays in the current folder when it holds GLID1.SCN,\n"
           "else in $XDG_DATA_HOME/mudglider (~/.local/share/mudglider), made on first use.\n";
}
