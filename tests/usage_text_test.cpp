// The usage text: the synopsis names the back end's own options beside the game's.
#include <gtest/gtest.h>

#include <string>

#include "core/command_line.h"

namespace {

// Without a newline, find gives npos and substr returns the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(UsageText, TheSynopsisNamesEachOptionOfTheBackEnd) {
    struct Case {
        // Option lines as a back end supplies them, newlines included. In the last case the
        // deeper-indented second line continues a description, so its words, FILE among them, add
        // nothing to the synopsis.
        const char* backEndUsage;
        const char* synopsis;
    };
    const Case cases[] = {
        {"", "Usage: mg [--dir DIR]"},
        {"  --font FILE    read the console font from FILE\n", "Usage: mg [--dir DIR] [--font FILE]"},
        {"  --font FILE    read the font\n  --scale N      how large\n",
         "Usage: mg [--dir DIR] [--font FILE] [--scale N]"},
        {"  --font FILE    read the font\n                 from FILE (a PSF font)\n",
         "Usage: mg [--dir DIR] [--font FILE]"},
    };
    for (const Case& c : cases) {
        const std::string text = usageText("mg", c.backEndUsage);
        EXPECT_EQ(firstLine(text), c.synopsis) << c.backEndUsage;
        EXPECT_NE(text.find(c.backEndUsage), std::string::npos) << "the option lines stand in the text";
    }
}

TEST(UsageText, NoLineIsWiderThanAnOrdinaryTerminal) {
    // The option line is 77 columns wide, so it fits only if usageText adds no more than three.
    const std::string text = usageText("mudglider-window", "  --font FILE    read the console font from FILE (a PSF font, gzipped or not)\n");
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // The newline at end is not counted, so exactly 80 columns pass.
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
        // The text must end in a newline: start then lands on text.size() and the loop stops.
        start = end + 1;
    }
}

}  // namespace
