// The configuration file GLID.CFG: what start-up makes of every kind of file, what "C" writes
// from either menu, the end of the program when start-up cannot write the file, and the game
// that goes on when "C" cannot.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "core/startup.h"
#include "tests/scenario.h"

namespace {

constexpr std::uint8_t kValueAttribute = 0x47;  // white on red
const std::string kDefaultFile = "1,50,10\r\n";

struct Settings {
    int playerCount, oddsAccuracy, paceExponent;
};

void expectSettings(Scenario& game, Settings expected, const std::string& label) {
    EXPECT_EQ(game.state().options.playerCount, expected.playerCount) << label;
    EXPECT_EQ(game.state().options.oddsAccuracy, expected.oddsAccuracy) << label;
    EXPECT_EQ(game.state().options.paceExponent, expected.paceExponent) << label;
}

std::string field(int value) {
    return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

TEST(ConfigFile, StartUpKeepsAGoodFileAndReplacesEveryBadOneWithTheDefaults) {
    struct Case {
        const char* label;
        std::optional<std::string> file;  // none: no GLID.CFG at all
        Settings shown;
        bool replaced;  // the file now holds the defaults
    };
    const Case cases[] = {
        {"no file", std::nullopt, {1, 50, 10}, true},
        {"six players", "6,50,10\r\n", {1, 50, 10}, true},
        {"accuracy 101", "3,101,10\r\n", {1, 50, 10}, true},
        {"pace -5", "3,50,-5\r\n", {1, 50, 10}, true},
        {"zero players", "0,50,10\r\n", {1, 50, 10}, true},
        {"upper bounds", "5,100,0\r\n", {5, 100, 0}, false},
        {"not multiples of five", "3,47,13\r\n", {3, 47, 13}, false},
        {"two items", "3,50\r\n", {1, 50, 10}, true},
        {"empty file", "", {1, 50, 10}, true},
        {"third above 32767", "3,50,32768\r\n", {1, 50, 10}, true},
        {"first below -32768", "-32769,50,10\r\n", {1, 50, 10}, true},
        {"text reads as 0", "3,x,10\r\n", {3, 0, 10}, false},
        {"text count reads as 0", "x,50,10\r\n", {1, 50, 10}, true},
        {"extra items ignored", "3,47,13,99,\"abc\"\r\n7\r\n", {3, 47, 13}, false},
        {"no line end", "2,55,60", {2, 55, 60}, false},
        {"one item per line", "4\r\n20\r\n30\r\n", {4, 20, 30}, false},
    };
    for (const Case& c : cases) {
        Scenario game;
        if (c.file) game.withFile("GLID.CFG", *c.file);
        game.check([&] {
            // The main menu shows what was read, in white on red.
            EXPECT_EQ(game.text(4, 13, 3), field(c.shown.playerCount)) << c.label;
            EXPECT_EQ(game.text(6, 13, field(c.shown.oddsAccuracy).size()), field(c.shown.oddsAccuracy))
                << c.label;
            EXPECT_EQ(game.text(8, 13, field(c.shown.paceExponent).size()), field(c.shown.paceExponent))
                << c.label;
            EXPECT_EQ(game.attribute(6, 13), kValueAttribute) << c.label;
        });
        const ScenarioResult result = game.run();
        EXPECT_FALSE(result.ended) << c.label;
        expectSettings(game, c.shown, c.label);
        EXPECT_EQ(game.fileBytes("GLID.CFG"), c.replaced ? kDefaultFile : c.file.value_or("")) << c.label;
        // A file brought in from elsewhere is taken as settings exactly when start-up keeps it.
        if (c.file) {
            const std::string brought = game.folder() + "/BROUGHT.CFG";
            std::ofstream(brought, std::ios::binary) << *c.file;
            EXPECT_EQ(configFileReadable(brought), !c.replaced) << c.label;
        }
    }
}

TEST(ConfigFile, SaveInTheMainMenuWritesExactlyTheValuesShownAndDropsExtraItems) {
    Scenario game;
    game.withFile("GLID.CFG", "3,47,13,99,\"abc\"\r\n");
    std::vector<std::string> before;
    game.key("P")
        .key("a")
        .key("S")
        .key("S")
        .check([&] { before = game.screenLines(); })
        .key("C")
        .check([&] {
            EXPECT_EQ(game.fileBytes("GLID.CFG"), "4,52,23\r\n");
            EXPECT_EQ(game.screenLines(), before);  // no message, nothing redrawn
            EXPECT_EQ(game.text(4, 13, 3), " 4 ");
            EXPECT_EQ(game.text(6, 13, 4), " 52 ");
            EXPECT_EQ(game.text(8, 13, 4), " 23 ");
            EXPECT_EQ(game.state().menuCursorRow, 2);
        })
        // The menu's own row does the same: Down five times to row 12, then Enter.
        .key("p")
        .key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kSpace)
        .check([&] {
            EXPECT_EQ(game.fileBytes("GLID.CFG"), "5,52,23\r\n");
            EXPECT_EQ(game.state().menuCursorRow, 12);
        });
    EXPECT_FALSE(game.run().ended);
}

TEST(ConfigFile, SaveInTheStandingsMenuWritesExactlyTheValuesShown) {
    Scenario game;
    game.withFile("GLID.CFG", "2,50,10\r\n");
    game.withPlayers({{"DUSTY", 1000, 0, 0}, {"RED", 1000, 0, 0}});
    std::vector<std::string> before;
    game.key("A")
        .key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kLeft)
        .key(keys::kLeft)
        .check([&] { before = game.screenLines(); })
        .key("c")
        .check([&] {
            EXPECT_EQ(game.fileBytes("GLID.CFG"), "2,55,0\r\n");
            EXPECT_EQ(game.text(6, 13, 4), " 55 ");
            EXPECT_EQ(game.text(8, 13, 3), " 0 ");
            EXPECT_EQ(game.screenLines(), before);
            EXPECT_EQ(game.state().menuCursorRow, 8);
        })
        // Its row is 14: Down three more times, then Enter.
        .key("S")
        .key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kDown)
        .enter()
        .check([&] {
            EXPECT_EQ(game.fileBytes("GLID.CFG"), "2,55,5\r\n");
            EXPECT_EQ(game.state().menuCursorRow, 14);
        });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
}

TEST(ConfigFile, AFileThatCannotBeWrittenAtStartUpEndsTheProgramNamingIt) {
    Scenario game;
    // A folder of that name can be neither read as the file nor replaced by it.
    std::filesystem::create_directory(std::filesystem::path(game.folder()) / "GLID.CFG");
    const ScenarioResult result = game.run();
    EXPECT_TRUE(result.ended);
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.finalText, "Cannot write GLID.CFG: Path/File access error");
}

// Files may grow to no byte at all while this lives, as on a full disk.
struct FullDisk {
    rlimit before{};
    void (*oldHandler)(int) = nullptr;
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &before);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = before;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

// The settings are not worth a game: "C" that cannot write GLID.CFG says so where the screen's
// file prompt speaks, the old file stays whole and play goes on; the next "C" that can write
// saves the settings and takes the message away.
TEST(ConfigFile, SaveFromAMenuThatCannotWriteSaysSoAndTheGameGoesOn) {
    struct Place {
        const char* screen;
        Entry first;
        int row, column;
    };
    const Place places[] = {{"the main menu", Entry::showMainMenu, 5, 25},
                            {"the standings", Entry::showStandings, 11, 30}};
    enum class Fault { FullDisk, FolderInItsPlace };
    for (const Place& place : places) {
        for (const Fault fault : {Fault::FullDisk, Fault::FolderInItsPlace}) {
            const bool full = fault == Fault::FullDisk;
            SCOPED_TRACE(std::string(place.screen) + (full ? ", a full disk" : ", a folder in its place"));
            Scenario game;
            const std::filesystem::path config = std::filesystem::path(game.folder()) / "GLID.CFG";
            game.withFile("GLID.CFG", "2,50,10\r\n").withPlayers({{"DUSTY", 1000, 0, 0}, {"RED", 900, 0, 0}});
            std::optional<FullDisk> disk;
            std::vector<std::string> before;
            game.key("A")
                .check([&] {
                    before = game.screenLines();
                    if (full) {
                        disk.emplace();
                    } else {
                        std::filesystem::remove(config);
                        std::filesystem::create_directory(config);
                    }
                })
                .key("C")
                .check([&] {
                    disk.reset();
                    const std::string expected = full ? "CANNOT SAVE SETTINGS: DISK FULL"
                                                      : "CANNOT SAVE SETTINGS: ACCESS DENIED";
                    EXPECT_EQ(game.text(place.row, place.column, 48),
                              expected + std::string(48 - expected.size(), ' '));
                    EXPECT_EQ(game.attribute(place.row, place.column), 0x0F);
                    if (full) {
                        EXPECT_EQ(game.fileBytes("GLID.CFG"), "2,50,10\r\n");
                    } else {
                        EXPECT_TRUE(std::filesystem::is_directory(config));
                        std::filesystem::remove(config);
                    }
                    // Nothing else on the screen changed.
                    std::vector<std::string> shown = game.screenLines();
                    shown[place.row - 1].replace(place.column - 1, 48,
                                                 before[place.row - 1].substr(place.column - 1, 48));
                    EXPECT_EQ(shown, before);
                })
                .key("S")
                .check([&] { EXPECT_EQ(game.state().options.paceExponent, 15); })
                .key("C")
                .check([&] {
                    EXPECT_EQ(game.fileBytes("GLID.CFG"), "2,55,15\r\n");
                    EXPECT_EQ(game.text(place.row, place.column, 48), std::string(48, ' '));
                });
            const ScenarioResult result = game.runFrom(place.first);
            disk.reset();
            EXPECT_FALSE(result.ended) << result.finalText;
        }
    }
}

}  // namespace
