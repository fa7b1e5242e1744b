// Saved games: the file name, what a save writes and says, illegal names, a full disk, and
// loading back, including every kind of file that cannot be loaded.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/pointer.h"
#include "console/record_syntax.h"
#include "console/screen.h"
#include "screens/saved_games.h"
#include "tests/scenario.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kMessageAttribute = 0x0F;  // bright white on black
const std::string kPrompt = "FILE NAME (NO EXTENSION): ";
const std::string kFileSaved = "FILE SAVED" + std::string(38, ' ');
const std::string kIllegalName = "ILLEGAL NAME" + std::string(35, ' ');
const std::string kDiskFull = "DISK FULL" + std::string(39, ' ');
const std::string kCannotLoad = "FILE NON-EXISTENT OR CORRUPT" + std::string(20, ' ');
const std::string kTwoPlayerFile = "2\r\n\"DUSTY\",1800\r\n\"RED\",949.5\r\n";

void gameUnderWay(GameState& state) { state.returnScreen = ScreenId::Standings; }

// A game in progress on the standings screen: two players, no bet open.
void twoPlayers(Scenario& game) {
    game.withPlayers({{"DUSTY", 1800, 0, 0}, {"RED", 949.5, 0, 0}}).beforeFirstScreen(gameUnderWay);
}

// The files of the folder, leaving out the screen images.
std::set<std::string> folderFiles(const Scenario& game) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(game.folder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("GLID", 0) == 0 && name.size() == 9 && name.substr(5) == ".SCN") continue;
        names.insert(name);
    }
    return names;
}

TEST(SavedGameFileName, IsTheFirstEightCharactersInUpperCaseAndTheExtensionInThisFolderOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"GAME", "GAME.GL!"},
        {"ABCDEFGHIJK", "ABCDEFGH.GL!"},
        {"A.B", "A.B.GL!"},
        {"dusty 2", "DUSTY 2.GL!"},
        // Stored in UTF-8; the code page's letters with both cases upper-cased, the rest kept.
        {"\xA4"
         "and\x82",
         "\xC3\x91"
         "AND\xC3\x89.GL!"},  // ñandé: ÑANDÉ
        {"\x81\x84\x94\x86\x91\x87", "\xC3\x9C\xC3\x84\xC3\x96\xC3\x85\xC3\x86\xC3\x87.GL!"},  // üäöåæç
        {"\x90\x9A\x8E", "\xC3\x89\xC3\x9C\xC3\x84.GL!"},              // ÉÜÄ as they are
        {"\x85\x83\xE1\xFF", "\xC3\xA0\xC3\xA2\xC3\x9F\xC2\xA0.GL!"},  // à â ß and 255 have no upper case
        {"\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97.GL!"},  // ╔═╗
        {"\xA4\xA4\xA4\xA4\xA4\xA4\xA4\xA4\xA4",
         "\xC3\x91\xC3\x91\xC3\x91\xC3\x91\xC3\x91\xC3\x91\xC3\x91\xC3\x91.GL!"},  // eight letters, not bytes
        {"ABCDEFGH/x", "ABCDEFGH.GL!"},  // the separator lies beyond the name used
        {"", ""},
        {"a/b", ""},
        {"/tmp", ""},
        {"a\\b", ""},
        {"../up", ""},
        {"..\\up", ""},
        // Dots are part of the name, however many; the extension follows them.
        {"x.y", "X.Y.GL!"},
        {"A.", "A..GL!"},
        {"x..y", "X..Y.GL!"},
        {"..", "...GL!"},
        {".", "..GL!"},
    };
    for (const auto& [typed, fileName] : cases)
        EXPECT_EQ(savedGameFileName(typed), fileName) << typed;
}

TEST(SaveGame, WritesOneRecordPerTakingPlayerAndSaysSoOnRow11) {
    Scenario game;
    twoPlayers(game);
    game.key("V")
        .type("TWOSOME1X")
        .check([&] {
            EXPECT_EQ(game.text(11, 30, 26), kPrompt);
            EXPECT_EQ(game.attribute(11, 30), kMessageAttribute);
            EXPECT_EQ(game.text(11, 56, 9), "TWOSOME1X");  // the typing starts at column 56
        })
        .enter()
        .check([&] {
            EXPECT_EQ(game.fileBytes("TWOSOME1.GL!"), kTwoPlayerFile);
            EXPECT_EQ(game.text(11, 30, 48), kFileSaved);
            EXPECT_EQ(game.attribute(11, 77), kMessageAttribute);
            EXPECT_EQ(game.state().menuCursorRow, 4);
            EXPECT_EQ(game.state().players[1].money, 949.5);
            EXPECT_EQ(game.state().options.playerCount, 2);
        })
        // The menu goes on: a setting still changes.
        .key("A")
        .check([&] { EXPECT_EQ(game.state().options.oddsAccuracy, 55); });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
    EXPECT_EQ(folderFiles(game), (std::set<std::string>{"GLID.CFG", "TWOSOME1.GL!"}));
}

TEST(SaveGame, ItsRowAndAClickOnItSaveAndLeaveTheCursorWhereItIs) {
    Scenario game;
    twoPlayers(game);
    game.key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kDown)
        .enter()
        .type("BYROW")
        .enter()
        .check([&] {
            EXPECT_EQ(game.fileBytes("BYROW.GL!"), kTwoPlayerFile);
            EXPECT_EQ(game.state().menuCursorRow, 12);
        })
        .key(keys::kUp)
        .key(keys::kUp)
        .check([] {})
        .click(12, 10)
        .type("BYCLICK")
        .enter()
        .check([&] {
            EXPECT_EQ(game.fileBytes("BYCLICK.GL!"), kTwoPlayerFile);
            EXPECT_EQ(game.state().menuCursorRow, 8);
            EXPECT_EQ(game.text(8, 24, 3), "\xAE--");
        });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
}

TEST(SaveGame, SavingTwiceUnderOneNameKeepsOnlyTheSecondGame) {
    Scenario game;
    twoPlayers(game);
    game.key("V")
        .type("TWICE")
        .enter()
        .check([&] { game.state().players[0].money = 75.25; })
        .key("v")
        .type("TWICE")
        .enter()
        .check([&] {
            EXPECT_EQ(game.fileBytes("TWICE.GL!"), "2\r\n\"DUSTY\",75.25\r\n\"RED\",949.5\r\n");
            EXPECT_EQ(game.text(11, 30, 48), kFileSaved);
        });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
    EXPECT_EQ(folderFiles(game), (std::set<std::string>{"GLID.CFG", "TWICE.GL!"}));
}

TEST(SaveGame, AnIllegalNameWritesNothingAndTheMenuGoesOn) {
    const char* names[] = {"", "a/b", "\\evil", "../up", "FOLDER"};
    for (const char* name : names) {
        Scenario game;
        twoPlayers(game);
        // A folder of the file's name cannot be replaced by the save.
        fs::create_directory(fs::path(game.folder()) / "FOLDER.GL!");
        game.key(keys::kDown)
            .key("V")
            .type(name)
            .enter()
            .check([&] {
                EXPECT_EQ(game.text(11, 30, 47), kIllegalName) << name;
                EXPECT_EQ(game.attribute(11, 30), kMessageAttribute) << name;
                EXPECT_EQ(game.state().menuCursorRow, 6) << name;
            })
            .key(keys::kRight)
            .check([&] { EXPECT_EQ(game.state().options.oddsAccuracy, 55) << name; });
        EXPECT_FALSE(game.runFrom(Entry::showStandings).ended) << name;
        EXPECT_EQ(folderFiles(game), (std::set<std::string>{"GLID.CFG", "FOLDER.GL!"})) << name;
        EXPECT_TRUE(fs::is_directory(fs::path(game.folder()) / "FOLDER.GL!")) << name;
        EXPECT_FALSE(fs::exists(fs::path(game.folder()).parent_path() / "up.GL!")) << name;
    }
}

// Marks cells the game must leave alone: '#' in yellow on blue from the given cell on.
void markCells(int row, int column, int length) {
    moveCursor(row, column);
    setColor(14, 1);
    writeText(std::string(length, '#'));
}
constexpr std::uint8_t kMarkAttribute = 0x1E;

TEST(SaveGame, ThePromptDoesNotClearItsRowAndEachMessageCoversOnlyItsWidth) {
    Scenario game;
    twoPlayers(game);
    game.check([] { markCells(11, 30, 50); })
        .key("V")
        .type("AB")
        .check([&] {
            EXPECT_EQ(game.text(11, 30, 28), kPrompt + "AB");
            EXPECT_EQ(game.text(11, 58, 22), std::string(22, '#'));
            EXPECT_EQ(game.attribute(11, 58), kMarkAttribute);
        })
        .enter()
        .check([&] {
            EXPECT_EQ(game.text(11, 30, 50), kFileSaved + "##");  // columns 30 to 77
            EXPECT_EQ(game.attribute(11, 78), kMarkAttribute);
            markCells(11, 30, 50);
        })
        .key("V")
        .type("a/b")
        .enter()
        .check([&] {
            EXPECT_EQ(game.text(11, 30, 50), kIllegalName + "###");  // columns 30 to 76
            EXPECT_EQ(game.attribute(11, 76), kMessageAttribute);
            EXPECT_EQ(game.attribute(11, 77), kMarkAttribute);
        });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
}

// A name with a comma does not read as one text: the prompt is asked again two rows below it,
// in the save prompt of the standings and the load prompt of the main menu alike; a name with
// a dot then makes a plain file name.
TEST(SavedGames, ANameWithACommaIsAskedAgainTwoRowsBelowThePrompt) {
    struct Case {
        const char* label;
        Entry first;
        const char* menuKey;  // V saves from the standings, L loads from the main menu
        int promptRow;
        int promptColumn;
        const char* retry;  // the name typed the second time
        std::function<void(Scenario&)> setUp;
        std::function<void(Scenario&)> afterRetry;
        std::set<std::string> files;  // the folder at the end, the images left out
    };
    const Case cases[] = {
        {"save",
         Entry::showStandings,
         "V",
         11,
         30,
         "X.Y",
         twoPlayers,
         [](Scenario& game) {
             EXPECT_EQ(game.fileBytes("X.Y.GL!"), kTwoPlayerFile);
             EXPECT_EQ(game.text(11, 30, 48), kFileSaved);
             // Both rows of the repeated question stay until something covers them.
             EXPECT_EQ(game.text(13, 1, 15), "Redo from start");
             EXPECT_EQ(game.text(14, 1, 29), kPrompt + "X.Y");
             EXPECT_EQ(game.state().menuCursorRow, 4);
         },
         {"GLID.CFG", "X.Y.GL!"}},
        {"load",
         Entry::showMainMenu,
         "L",
         5,
         25,
         "A.B",
         [](Scenario& game) { game.withFile("A.B.GL!", kTwoPlayerFile); },
         [](Scenario& game) {
             EXPECT_EQ(game.state().options.playerCount, 2);
             EXPECT_EQ(game.text(13, 39, 5), "DUSTY");
             EXPECT_EQ(game.text(14, 58, 8), "$ 949.5 ");
         },
         {"A.B.GL!", "GLID.CFG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scenario game;
        c.setUp(game);
        std::vector<std::string> before;
        const int row = c.promptRow;
        game.check([&] { before = game.screenLines(); })
            .key(c.menuKey)
            .type("a,b")
            .enter()
            .check([&] {
                EXPECT_EQ(game.text(row, c.promptColumn, 29), kPrompt + "a,b");
                EXPECT_EQ(game.screenLines()[row], before[row]);  // the row below as it was
                EXPECT_EQ(game.text(row + 2, 1, 16), "Redo from start ");
                EXPECT_EQ(game.attribute(row + 2, 1), kMessageAttribute);
                EXPECT_EQ(game.text(row + 3, 1, 26), kPrompt);
                EXPECT_EQ(game.attribute(row + 3, 26), kMessageAttribute);
                EXPECT_EQ(game.cursorRow(), row + 3);
                EXPECT_EQ(game.cursorColumn(), 27);
            })
            .type(c.retry)
            .enter()
            .check([&] { c.afterRetry(game); });
        EXPECT_FALSE(game.runFrom(c.first).ended);
        EXPECT_EQ(folderFiles(game), c.files);
    }
}

// Files may grow to a few bytes only while this lives, as on a disk that is nearly full.
struct NearlyFullDisk {
    rlimit before{};
    void (*oldHandler)(int) = nullptr;
    explicit NearlyFullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~NearlyFullDisk() {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
    }
};

TEST(SaveGame, AFullDiskKeepsTheOlderSaveSaysSoAndTheGameGoesOn) {
    Scenario game;
    twoPlayers(game);
    std::optional<NearlyFullDisk> disk;
    game.key("V")
        .type("KEEP")
        .enter()
        .check([&] {
            EXPECT_EQ(game.fileBytes("KEEP.GL!"), kTwoPlayerFile);
            game.state().players[1].money = 12345;
        })
        .key("V")
        .type("KEEP")
        .check([&] { disk.emplace(8); })
        .enter()
        .check([&] {
            disk.reset();
            EXPECT_EQ(game.text(11, 30, 48), kDiskFull);
            EXPECT_EQ(game.attribute(11, 30), kMessageAttribute);
            EXPECT_EQ(game.fileBytes("KEEP.GL!"), kTwoPlayerFile);
        })
        .key("S")
        .check([&] { EXPECT_EQ(game.state().options.paceExponent, 15); })
        // The settings saved after it: the game's failure must not stand as if they had failed.
        .key("C")
        .check([&] {
            EXPECT_EQ(game.fileBytes("GLID.CFG"), "2,50,15\r\n");
            EXPECT_EQ(game.text(11, 30, 48), std::string(48, ' '));
        });
    const ScenarioResult result = game.runFrom(Entry::showStandings);
    disk.reset();
    EXPECT_FALSE(result.ended);
    EXPECT_EQ(folderFiles(game), (std::set<std::string>{"GLID.CFG", "KEEP.GL!"}));  // no leftovers
}

TEST(LoadGame, ASavedGameReadsBackExactlyQuotesAndCommasIncluded) {
    Scenario game;
    game.withPlayers({{"SAY \"HI\"", 949.5, 0, 0}, {"SMITH, JOHN", 1234.75, 0, 0}, {"\"", 50, 0, 0}})
        .beforeFirstScreen(gameUnderWay);
    game.key("V")
        .type("ROUND")
        .enter()
        .check([&] {
            EXPECT_EQ(game.text(11, 30, 48), kFileSaved);
            // Scramble the game in memory, so only the file can bring it back.
            for (Player& player : game.state().players) player = {"X", 1, 0, 0};
        })
        .key("M")
        .check([] {})
        .key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kDown)
        .key(keys::kDown)
        .enter()
        .check([&] {
            EXPECT_EQ(game.text(5, 25, 26), kPrompt);
            EXPECT_EQ(game.cursorColumn(), 51);
        })
        .type("ROUND")
        .enter()
        .check([&] {
            const auto& players = game.state().players;
            EXPECT_EQ(game.state().options.playerCount, 3);
            EXPECT_EQ(players[0].name, "SAY \"HI\"");
            EXPECT_EQ(players[0].money, 949.5);
            EXPECT_EQ(players[1].name, "SMITH, JOHN");
            EXPECT_EQ(players[1].money, 1234.75);
            EXPECT_EQ(players[2].name, "\"");
            EXPECT_EQ(players[2].money, 50);
            EXPECT_EQ(players[3].name, "X");  // beyond the count: untouched
            EXPECT_EQ(game.state().returnScreen, ScreenId::Standings);
            EXPECT_EQ(game.text(13, 39, 8), "SAY \"HI\"");
            EXPECT_EQ(game.text(14, 58, 9), "$ 1234.75");
            EXPECT_TRUE(pointerShown());
        });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
}

// Names know no case, as on the PC: a load finds the file whatever the case typed or on disk,
// and of two files that differ only in case it takes the upper-case one.
TEST(LoadGame, FindsTheFileWhateverTheCaseTypedOrOnDisk) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;  // name, first player's name
        const char* typed;
        const char* loaded;  // the first player's name after the load; "" for the message
    };
    const Case cases[] = {
        {{{"GAME.GL!", "UPPER"}}, "game", "UPPER"},
        {{{"game.GL!", "LOWER"}}, "GAME", "LOWER"},
        {{{"Game.gl!", "MIXED"}}, "gAmE", "MIXED"},
        {{{"game.GL!", "LOWER"}, {"GAME.GL!", "UPPER"}, {"Game.GL!", "MIXED"}}, "game", "UPPER"},
        {{{"game.GL!", "LOWER"}, {"Game.GL!", "MIXED"}}, "GAME", "MIXED"},  // the first in order
        {{{"games.GL!", "OTHER"}, {"game.GL", "OTHER"}}, "game", ""},
        // Letters beyond ASCII: the UTF-8 name in any case, and the raw code-page-437 bytes an
        // older version wrote (ñandé as the bytes A4 A N D 82), found from either case typed.
        {{{"\xC3\x91"
           "AND\xC3\x89.GL!",
           "UPPER"}},
         "\xA4"
         "and\x82",
         "UPPER"},
        {{{"\xC3\xB1"
           "and\xC3\xA9.GL!",
           "LOWER"}},
         "\xA5"
         "AND\x90",
         "LOWER"},
        {{{"\xA4"
           "AND\x82.GL!",
           "RAW"}},
         "\xA5"
         "and\x90",
         "RAW"},
        {{{"\xA5"
           "AND\x90.GL!",
           "RAW"}},
         "\xA4"
         "and\x82",
         "RAW"},
        {{{"\xA4"
           "AND\x82.GL!",
           "RAW"},
          {"\xC3\xB1"
           "and\xC3\xA9.GL!",
           "LOWER"}},
         "\xA4"
         "and\x82",
         "LOWER"},
        {{{"\xC3\x85\xC3\xA0.GL!", "MIXED"}}, "\x86\x85", "MIXED"},  // åà: Å, and à as it is
        {{{"\xC3\x91"
           "AND\xC3\x89.GL!",
           "OTHER"}},
         "nand\x82",
         ""},  // N is not Ñ
    };
    for (const Case& c : cases) {
        Scenario game;
        for (const auto& [file, name] : c.files) {
            game.withFile(file, "1\r\n\"" + name + "\",500\r\n");
        }
        game.key("L").type(c.typed).enter().check([&] {
            if (*c.loaded == '\0') {
                EXPECT_EQ(game.text(5, 25, 48), kCannotLoad) << c.typed;
            } else {
                EXPECT_EQ(game.state().players[0].name, c.loaded) << c.typed;
            }
        });
        game.run();
    }
}

TEST(SaveGame, ATypedNameIsSavedInUpperCaseBesideAnOlderFileInAnotherCase) {
    Scenario game;
    game.withFile("pair.GL!", "1\r\n\"OLD\",50\r\n");
    twoPlayers(game);
    game.key("V").type("Pair").enter().check([&] {
        EXPECT_EQ(game.fileBytes("PAIR.GL!"), kTwoPlayerFile);
        EXPECT_EQ(game.fileBytes("pair.GL!"), "1\r\n\"OLD\",50\r\n");
    });
    EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
}

// A name beyond ASCII is saved in UTF-8 in upper case, loads back whatever case is typed, and
// the player's name typed with it keeps its own upper-casing (A to Z only).
TEST(SaveGame, ANameBeyondAsciiIsStoredInUtf8AndLoadsBack) {
    Scenario game;
    const std::string file = "\xC3\x91"
                             "AND\xC3\x89.GL!";  // ÑANDÉ.GL!
    game.key("N")
        .type("\xA4"
              "and\x82")
        .enter()
        .key("V")
        .type("\xA4"
              "and\x82")
        .enter()
        .check([&] {
            EXPECT_EQ(game.text(11, 30, 10), "FILE SAVED");
            EXPECT_EQ(folderFiles(game), (std::set<std::string>{"GLID.CFG", file}));
            EXPECT_EQ(game.fileBytes(file), "1\r\n\"\xA4"
                                            "AND\x82\",1000\r\n");
            game.state().players[0].name = "OTHER";
        })
        .key("M")
        .key("L")
        .type("\xA5"
              "AnD\x90")
        .enter()
        .check([&] {
            EXPECT_EQ(game.state().players[0].name, "\xA4"
                                                    "AND\x82");
        });
    EXPECT_FALSE(game.run().ended);
}

// Dots inside or around a name reach no other folder: the game saves and loads under it.
TEST(LoadGame, NamesOfDotsSaveAndLoadBackBesideTheGame) {
    for (const std::string name : {"AB..CD", "..", "...X"}) {
        SCOPED_TRACE(name);
        Scenario game;
        twoPlayers(game);
        game.key("V")
            .type(name)
            .enter()
            .check([&] {
                EXPECT_EQ(game.text(11, 30, 48), kFileSaved);
                EXPECT_EQ(game.fileBytes(name + ".GL!"), kTwoPlayerFile);
                for (Player& player : game.state().players) player = {"X", 1, 0, 0};
            })
            .key("M")
            .check([] {})
            .key("L")
            .type(name)
            .enter()
            .check([&] {
                EXPECT_EQ(game.state().players[0].name, "DUSTY");
                EXPECT_EQ(game.state().players[1].money, 949.5);
                EXPECT_EQ(game.text(13, 39, 5), "DUSTY");
            });
        EXPECT_FALSE(game.runFrom(Entry::showStandings).ended);
        EXPECT_EQ(folderFiles(game), (std::set<std::string>{"GLID.CFG", name + ".GL!"}));
    }
}

TEST(LoadGame, TakesTheCountFromTheFileAndOpensTheStandingsWithNothingPaid) {
    Scenario game;
    // The fourth record is beyond the count and is never read.
    game.withFile("TRIO.GL!", "3\r\n\"A\",100\r\n\"B\",949.5\r\n\"C\",60\r\n\"D\",x,y\r\n");
    game.beforeFirstScreen([](GameState& state) {
        state.winnerIndex = 4;
        state.horses[4].odds = 10;
        for (Player& player : state.players) {
            player.betHorse = 5;
            player.wager = 100;  // cleared by the main menu before any load
        }
    });
    game.key("l").type("TRIO").enter().check([&] {
        EXPECT_EQ(game.state().options.playerCount, 3);
        EXPECT_EQ(game.text(1, 25, 27), "Santa's Little Helper Wins!");
        EXPECT_EQ(game.attribute(1, 25), 0x08);
        for (int slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(game.text(3 + slot, 59, 1), "+");
            EXPECT_EQ(game.text(3 + slot, 62, 4), "$ 0 ");
        }
        EXPECT_EQ(game.text(13, 58, 6), "$ 100 ");
        EXPECT_EQ(game.text(14, 58, 8), "$ 949.5 ");
        EXPECT_EQ(game.text(15, 39, 1), "C");
        EXPECT_EQ(game.state().players[3].name, "");
        EXPECT_EQ(game.state().menuCursorRow, 4);
    });
    EXPECT_FALSE(game.run().ended);
}

// Names from an edited or foreign file are cut to the fourteen letters a typed one may have,
// their case kept, so the standings' columns stay as they are.
TEST(LoadGame, LongNamesAreCutToFourteenLetters) {
    const std::string fourteen = "ABCDEFGHIJKLMN";
    const std::string foreign = "Thirty-six letters from a long name!";
    const std::string flood(kLongestItem, 'x');
    Scenario game;
    game.withFile("LONG.GL!", "3\r\n\"" + fourteen + "\",500\r\n\"" + foreign + "\",600\r\n\"" + flood + "\",700\r\n");
    game.key("L").type("long").enter().check([&] {
        ASSERT_EQ(game.state().options.playerCount, 3);
        const std::string cut[] = {fourteen, foreign.substr(0, 14), flood.substr(0, 14)};
        const char* money[] = {"$ 500 ", "$ 600 ", "$ 700 "};
        for (int slot = 0; slot < 3; ++slot) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(game.state().players[slot].name, cut[slot]);
            EXPECT_EQ(game.text(3 + slot, 44, 15), cut[slot] + " ");       // up to the +/- mark
            EXPECT_EQ(game.text(13 + slot, 39, 19), cut[slot] + "     ");  // up to the money
            EXPECT_EQ(game.text(13 + slot, 58, 6), money[slot]);
        }
        EXPECT_EQ(game.text(16, 39, 20), std::string(20, ' '));
    });
    EXPECT_FALSE(game.run().ended);
}

TEST(LoadGame, ThePromptClearsThirtyCellsAndTheMessageCoversFortyEight) {
    Scenario game;
    game.check([] { markCells(5, 20, 56); })  // columns 20 to 75
        .key("L")
        .check([&] {
            EXPECT_EQ(game.text(5, 20, 5), "#####");
            EXPECT_EQ(game.text(5, 25, 26), kPrompt);
            EXPECT_EQ(game.text(5, 51, 4), "    ");  // the rest of the 30 blanks
            EXPECT_EQ(game.attribute(5, 54), kMessageAttribute);
            EXPECT_EQ(game.text(5, 55, 21), std::string(21, '#'));
            EXPECT_EQ(game.attribute(5, 55), kMarkAttribute);
        })
        .type("NOPE")
        .enter()
        .check([&] {
            EXPECT_EQ(game.text(5, 20, 56), "#####" + kCannotLoad + "###");  // columns 25 to 72
            EXPECT_EQ(game.attribute(5, 72), kMessageAttribute);
            EXPECT_EQ(game.attribute(5, 73), kMarkAttribute);
        });
    EXPECT_FALSE(game.run().ended);
}

TEST(LoadGame, AFileThatCannotBeReadLeavesTheGameTheScreenAndTheCursorAsTheyWere) {
    struct Case {
        const char* label;
        std::optional<std::string> file;  // the bytes of BAD.GL!, or none
        const char* typed;
    };
    const Case cases[] = {
        {"no such file", std::nullopt, "BAD"},
        {"fewer records than the count", "2\r\n\"A\",100\r\n", "BAD"},
        {"a name without money", "1\r\n\"A\"\r\n", "BAD"},
        {"count 0", "0\r\n", "BAD"},
        {"count 6", "6\r\n\"A\",1\r\n\"B\",1\r\n\"C\",1\r\n\"D\",1\r\n\"E\",1\r\n\"F\",1\r\n", "BAD"},
        {"count -1", "-1\r\n\"A\",100\r\n", "BAD"},
        {"count that is text", "two\r\n\"A\",100\r\n", "BAD"},
        {"count beyond 16 bits", "40000\r\n\"A\",100\r\n", "BAD"},
        {"money beyond a double", "1\r\n\"A\",1D+400\r\n", "BAD"},
        {"empty file", "", "BAD"},
        {"a name reaching elsewhere", "1\r\n\"A\",100\r\n", "../BAD"},
        {"an empty name", "1\r\n\"A\",100\r\n", ""},
    };
    for (const Case& c : cases) {
        Scenario game;
        game.withFile("GLID.CFG", "2,50,10\r\n");
        if (c.file) game.withFile("BAD.GL!", *c.file);
        game.withPlayers({{"OLD ONE", 777, 0, 0}, {"OLD TWO", 888, 0, 0}});
        std::vector<std::string> before;
        game.key(keys::kDown)
            .key(keys::kDown)
            .key(keys::kDown)
            .key(keys::kDown)
            .check([&] { before = game.screenLines(); })
            .enter()
            .type(c.typed)
            .enter()
            .check([&] {
                EXPECT_EQ(game.text(5, 25, 48), kCannotLoad) << c.label;
                EXPECT_EQ(game.attribute(5, 25), kMessageAttribute) << c.label;
                const std::vector<std::string> after = game.screenLines();
                for (int row = 0; row < 25; ++row) {
                    if (row != 4) {
                        EXPECT_EQ(after[row], before[row]) << c.label << " row " << row + 1;
                    }
                }
                EXPECT_EQ(game.state().menuCursorRow, 10) << c.label;
                EXPECT_EQ(game.state().options.playerCount, 2) << c.label;
                EXPECT_EQ(game.state().players[0].name, "OLD ONE") << c.label;
                EXPECT_EQ(game.state().players[0].money, 777) << c.label;
                EXPECT_EQ(game.state().players[1].name, "OLD TWO") << c.label;
                EXPECT_EQ(game.state().players[1].money, 888) << c.label;
                EXPECT_EQ(game.state().returnScreen, ScreenId::MainMenu) << c.label;
                EXPECT_TRUE(pointerShown()) << c.label;
            })
            // The menu's loop runs again.
            .key("P")
            .check([&] { EXPECT_EQ(game.state().options.playerCount, 3) << c.label; });
        EXPECT_FALSE(game.run().ended) << c.label;
    }
}

}  // namespace
