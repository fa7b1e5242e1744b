// The command line: the back end's own options read beside the game's, as getopt_long reads
// them (values, abbreviations, the end of the options); the usage text's synopsis names them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line.h"

namespace {

// Without a newline, find gives npos and substr returns the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(UsageText, TheSynopsisNamesEachOptionOfTheBackEnd) {
    struct Case {
        const char* backEndUsage;
        const char* synopsis;
    };
    // Only a line that itself begins an option adds a bracket: the last row's second line merely
    // continues the description of --font, so the synopsis gains [--font FILE] once.
    const Case cases[] = {
        {"", "Usage: mg [--dir DIR]"},
        {"  --font FILE    read the console font from FILE\n", "Usage: mg [--dir DIR] [--font FILE]"},
        {"  --font FILE    read the font\n  --scale N      how large\n", "Usage: mg [--dir DIR] [--font FILE] [--scale N]"},
        {"  --font FILE    read the font\n                 from FILE (a PSF font)\n", "Usage: mg [--dir DIR] [--font FILE]"},
    };
    for (const Case& c : cases) {
        const std::string text = usageText("mg", c.backEndUsage);
        EXPECT_EQ(firstLine(text), c.synopsis) << c.backEndUsage;
        // An empty back-end text is found at position 0, so the first row passes here whatever the
        // usage text says.
        EXPECT_NE(text.find(c.backEndUsage), std::string::npos) << "the option lines stand in the text";
    }
}

TEST(UsageText, NoLineIsWiderThanAnOrdinaryTerminal) {
    // The option line is 77 characters long, so it fits only if usageText adds no more than three
    // to it.
    const std::string text = usageText(
        "mudglider-window", "  --font FILE    read the console font from FILE (a PSF font, gzipped or not)\n");
    std::size_t start = 0;
    while (start < text.size()) {
        // The width leaves out the newline itself: a line of exactly 80 characters passes, one of
        // 81 fails.
        const std::size_t end = text.find('\n', start);
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
        start = end + 1;
    }
}

// A back end with two options that share a beginning, one with a value and one without.
constexpr const char* kTwoOptions = "  --fill         fill the window\n"
                                    "  --font FILE    read the console font from FILE\n"
                                    "                 (a PSF font)\n";
// What takeOption was handed, in order of arrival. It outlives a single parse, so a test has to
// empty it before each one.
std::vector<std::string> taken;
// Accepts whatever it is given. The views are copied into a string of their own, and an option
// without a value leaves a bare equals sign, as in "--fill=".
bool takeOption(std::string_view name, std::string_view value) {
    taken.push_back(std::string(name) + "=" + std::string(value));
    return true;
}

TEST(CommandLine, ReadsTheGamesAndTheBackEndsOptionsAsGetoptLongDoes) {
    using Action = CommandLine::Action;
    struct Case {
        std::vector<const char*> arguments;
        Action action;
        const char* dir;
        std::vector<std::string> taken;
    };
    // An empty dir stands for no folder given. The last row shows that a request for help does not
    // excuse a bad option after it.
    const Case cases[] = {
        {{}, Action::Play, "", {}},
        {{"--dir", "saves"}, Action::Play, "saves", {}},
        {{"--dir=saves"}, Action::Play, "saves", {}},
        {{"--d", "saves"}, Action::Play, "saves", {}},  // an abbreviation that names one option
        {{"--font", "a.psf", "--fill"}, Action::Play, "", {"--font=a.psf", "--fill="}},
        {{"--fo=a.psf", "--fi"}, Action::Play, "", {"--font=a.psf", "--fill="}},
        {{"--f", "a.psf"}, Action::Misuse, "", {}},  // --fill or --font
        {{"--font"}, Action::Misuse, "", {}},        // no value
        {{"--fill=yes"}, Action::Misuse, "", {}},    // a value it does not take
        {{"--dir="}, Action::Misuse, "", {}},
        {{"-hV"}, Action::Help, "", {}},
        {{"--vers"}, Action::Version, "", {}},
        {{"--version", "--help"}, Action::Help, "", {}},
        {{"--", "--help"}, Action::Misuse, "", {}},  // after "--" nothing is an option
        {{"--dir", "saves", "--"}, Action::Play, "saves", {}},
        {{"extra", "--help"}, Action::Misuse, "", {}},
        {{"--help", "-q"}, Action::Misuse, "", {}},
    };
    for (const Case& c : cases) {
        // The program's path takes the first place, so the count passed on is one more than the
        // row's arguments: "--dir saves" gives 3.
        std::vector<char*> argv{const_cast<char*>("/usr/games/mg")};
        for (const char* argument : c.arguments) argv.push_back(const_cast<char*>(argument));
        std::string shown;
        for (const char* argument : c.arguments) shown += std::string(argument) + " ";
        taken.clear();
        const CommandLine line =
            readCommandLine(static_cast<int>(argv.size()), argv.data(), "mg", kTwoOptions, takeOption);
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.dir, c.dir) << shown;
        // Whether options ahead of a mistake reach the back end is left open, so the lists are
        // compared only for command lines that read well.
        if (c.action != Action::Misuse) {
            EXPECT_EQ(taken, c.taken) << shown;
        }
    }
}

TEST(CommandLine, AnOptionTheBackEndRefusesIsMisuse) {
    // This line is well formed for kTwoOptions, so only the callback's false can make it misuse.
    char* argv[] = {const_cast<char*>("mg"), const_cast<char*>("--font"), const_cast<char*>("x")};
    const CommandLine line = readCommandLine(3, argv, "mg", kTwoOptions,
                                             [](std::string_view, std::string_view) { return false; });
    EXPECT_EQ(line.action, CommandLine::Action::Misuse);
    // The message names the option alone, without its value "x".
    EXPECT_EQ(line.problem, "unrecognized option '--font'");
}

}  // namespace
