// The game's files gone wrong in the middle of play: a saved game cut short at every byte,
// saved games of every odd kind, screen images that go missing, short or long after start-up,
// and configuration files that are not the plain readable file the game wrote.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/safe_write.h"
#include "console/screen_image.h"
#include "core/game_folder.h"
#include "tests/scenario.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string kCannotLoad = "FILE NON-EXISTENT OR CORRUPT" + std::string(20, ' ');
const std::string kMissingFile = "It seems you are missing a vital file (GLID?.SCN).";
constexpr std::uint8_t kMessageAttribute = 0x0F;  // bright white on black
const std::string kLoadedName = "CUT";            // the name typed at the load prompt
const std::string kLoadedFile = "CUT.GL!";

// What a load may change, and what a refused load must leave as it was.
struct PlayerView {
    std::string name;
    double money, betHorse, wager;
    bool operator==(const PlayerView&) const = default;
};
struct GameView {
    int playerCount, oddsAccuracy, paceExponent;
    std::array<PlayerView, kMaxPlayers> players;
    ScreenId returnScreen;
    int menuCursorRow, winnerIndex;
    bool operator==(const GameView&) const = default;
};

GameView viewOf(const GameState& state) {
    GameView view{state.options.playerCount,  state.options.oddsAccuracy,
                  state.options.paceExponent, {},
                  state.returnScreen,         state.menuCursorRow,
                  state.winnerIndex};
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        const Player& p = state.players[slot];
        view.players[slot] = {p.name, p.money, p.betHorse, p.wager};
    }
    return view;
}

std::string describe(const GameView& view) {
    std::string text = std::to_string(view.playerCount) + " players:";
    for (const PlayerView& p : view.players)
        text += " [" + p.name + " " + std::to_string(p.money) + "]";
    const char* returnTo = view.returnScreen == ScreenId::MainMenu ? "main menu" : "standings";
    return text + " return " + returnTo + " row " + std::to_string(view.menuCursorRow);
}

// A whole game played to a save, the way a player makes one: two names typed with a quote and
// a comma, a first race broken off with Esc so both stakes are lost (one with cents), and the
// game saved from the standings menu. Returns the file the game wrote.
std::string gameSavedByPlay() {
    Scenario game;
    game.withFile("GLID.CFG", "2,50,0\r\n");
    game.key("N")
        .type("big \"al\" jim")
        .enter()
        .type("\"smith, john\"")
        .enter()
        .key("N")
        .key("4")
        .type("100")
        .enter()
        .key("7")
        .type("50.5")
        .enter()
        .key(keys::kEscape)
        .check([&] {
            EXPECT_EQ(game.state().players[0].name, "BIG \"AL\" JIM");
            EXPECT_EQ(game.state().players[1].name, "SMITH, JOHN");
            EXPECT_EQ(game.state().players[1].money, 949.5);
        })
        .key("V")
        .type("ROUND")
        .enter();
    EXPECT_FALSE(game.run().ended);
    return game.fileBytes("ROUND.GL!");
}

const std::string kPlayedSave = "2\r\n\"BIG \"\"AL\"\" JIM\",900\r\n\"SMITH, JOHN\",949.5\r\n";

// Where a load is tried from: the main menu as start-up shows it, or the main menu reached
// from the standings of a three-player game in progress (by its item, clicked).
enum class From { StartUp, GameInProgress };

// Goes to the main menu, records what the game and the screen hold there and asks for the load
// of CUT.GL!.
void loadFrom(Scenario& game, From from, GameView& before, std::vector<std::string>& screen) {
    auto record = [&game, &before, &screen] {
        before = viewOf(game.state());
        screen = game.screenLines();
    };
    if (from == From::StartUp) {
        game.withFile("GLID.CFG", "4,35,0\r\n");
        game.check(record).key("l");
    } else {
        game.withFile("GLID.CFG", "3,35,0\r\n");
        game.key("N")
            .type("ann")
            .enter()
            .type("bob")
            .enter()
            .type("cy")
            .enter()
            .key("M")
            .key(keys::kDown)
            .check(record)
            .click(10, 5);
    }
    game.type(kLoadedName).enter();
}

// A refused load: its message at row 5, column 25, the cursor right after it, every other cell
// of the screen and everything in the game as it was.
void expectRefused(Scenario& game, const GameView& before, const std::vector<std::string>& screen,
                   const std::string& label) {
    SCOPED_TRACE(label);
    const std::vector<std::string> after = game.screenLines();
    for (int row = 1; row <= 25; ++row) {
        if (row == 5) {
            EXPECT_EQ(after[4], screen[4].substr(0, 24) + kCannotLoad + screen[4].substr(72));
        } else {
            EXPECT_EQ(after[row - 1], screen[row - 1]) << "row " << row;
        }
    }
    EXPECT_EQ(game.attribute(5, 25), kMessageAttribute);
    EXPECT_EQ(game.attribute(5, 72), kMessageAttribute);
    EXPECT_EQ(game.cursorRow(), 5);
    EXPECT_EQ(game.cursorColumn(), 73);
    const GameView now = viewOf(game.state());
    EXPECT_TRUE(now == before) << "before: " << describe(before) << "\nafter:  " << describe(now);
}

TEST(TruncatedSave, EveryPrefixIsRefusedUnlessItStillReadsAsAWholeGame) {
    const std::string save = gameSavedByPlay();
    ASSERT_EQ(save, kPlayedSave);
    // The last money item is the only place a cut leaves a file that still reads: the end of
    // the file ends the number, so each digit cut off gives a smaller sum, and the missing line
    // end is never looked for. Anywhere else an item the count asks for is gone.
    const std::size_t lastMoney = save.rfind("949.5");
    const std::vector<std::pair<std::size_t, double>> readsAs = {
        {lastMoney + 1, 9},   {lastMoney + 2, 94},    {lastMoney + 3, 949},
        {lastMoney + 4, 949}, {lastMoney + 5, 949.5}, {lastMoney + 6, 949.5},
    };
    ASSERT_EQ(readsAs.back().first, save.size() - 1);
    for (const From from : {From::StartUp, From::GameInProgress}) {
        for (std::size_t length = 0; length < save.size(); ++length) {
            const std::string label = std::string(from == From::StartUp ? "start-up" : "in a game") +
                                      ", first " + std::to_string(length) + " bytes";
            std::optional<double> money;
            for (const auto& [cut, sum] : readsAs) {
                if (cut == length) money = sum;
            }
            Scenario game;
            game.withFile(kLoadedFile, save.substr(0, length));
            GameView before{};
            std::vector<std::string> screen;
            loadFrom(game, from, before, screen);
            bool answered = false;
            game.check([&] {
                answered = true;
                if (!money) return expectRefused(game, before, screen, label);
                SCOPED_TRACE(label);
                const GameView now = viewOf(game.state());
                EXPECT_EQ(now.playerCount, 2);
                EXPECT_EQ(now.players[0].name, "BIG \"AL\" JIM");
                EXPECT_EQ(now.players[0].money, 900);
                EXPECT_EQ(now.players[1].name, "SMITH, JOHN");
                EXPECT_EQ(now.players[1].money, *money);
                EXPECT_EQ(now.players[2], before.players[2]);  // beyond the count: untouched
                EXPECT_EQ(now.returnScreen, ScreenId::Standings);
                EXPECT_EQ(now.oddsAccuracy, 35);
                if (*money < 50) {
                    // Less than $50 read back puts the player out at once, as after a race.
                    EXPECT_EQ(game.text(11, 17, 42), "IT LOOKS LIKE SMITH, JOHN HAS LOST ALL HIS");
                    return;
                }
                EXPECT_EQ(game.text(13, 39, 12), "BIG \"AL\" JIM");
                EXPECT_EQ(game.text(14, 39, 11), "SMITH, JOHN");
                EXPECT_EQ(game.text(13, 58, 6), "$ 900 ");
                EXPECT_EQ(game.text(4, 24, 3), "\xAE--");  // the standings menu is running
            });
            EXPECT_FALSE(game.run().ended) << label;
            EXPECT_TRUE(answered) << label;
            EXPECT_EQ(game.fileBytes(kLoadedFile), save.substr(0, length)) << label;
        }
    }
}

// Puts a file, or whatever stands in its place, at the given path.
using MakeFile = std::function<void(const fs::path& file)>;

MakeFile holding(std::string bytes) {
    return [bytes](const fs::path& file) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    };
}

// A file every read of which fails for real, root or not: the process's own memory from
// address 0, which is never mapped.
void linkToUnreadableMemory(const fs::path& file) { fs::create_symlink("/proc/self/mem", file); }

std::string record(const std::string& name, const std::string& money) {
    return "\"" + name + "\"," + money + "\r\n";
}

struct Loaded {
    std::vector<std::pair<std::string, double>> players;
    bool broke = false;  // the last of them holds less than $50 and is put out at once
};

TEST(OddSave, EachKindLoadsByTheReadingRulesOrIsRefusedWithNothingChanged) {
    const std::string longName(100000, 'W');
    const std::string longestName(32767, 'W');
    const std::string oddBytes = std::string("A\r\nB\x1a"
                                             "C\0D",
                                             8);
    std::string junk(1 << 20, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 131 % 251);
    struct Case {
        const char* label;
        MakeFile make;
        std::optional<Loaded> loaded;  // none: refused
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, std::nullopt},
        {"a file whose reads fail", linkToUnreadableMemory, std::nullopt},
        {"a link to nowhere", [](const fs::path& file) { fs::create_symlink("gone.GL!", file); }, std::nullopt},
        {"a named pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, std::nullopt},
        {"a picture", holding(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + junk.substr(0, 500)), std::nullopt},
        {"nothing but zero bytes", holding(std::string(4096, '\0')), std::nullopt},
        {"line feeds without carriage returns", holding("2\n\"A\",100\n\"B\",200\n"), std::nullopt},
        {"count 0.5 reads as 0", holding("0.5\r\n" + record("A", "100")), std::nullopt},
        {"count 2.5 reads as 2", holding("2.5\r\n" + record("A", "100") + record("B", "200")),
         Loaded{{{"A", 100}, {"B", 200}}}},
        {"count 3.5 reads as 4",
         holding("3.5\r\n" + record("A", "1") + record("B", "2") + record("C", "3")), std::nullopt},
        {"count 5.5 reads as 6",
         holding("5.5\r\n" + record("A", "100") + record("B", "100") + record("C", "100") +
                 record("D", "100") + record("E", "100") + record("F", "100")),
         std::nullopt},
        {"five players",
         holding("5\r\n" + record("A", "100") + record("B", "200") + record("C", "300") +
                 record("D", "400") + record("E", "500")),
         Loaded{{{"A", 100}, {"B", 200}, {"C", 300}, {"D", 400}, {"E", 500}}}},
        {"money that is no number reads as 0", holding("1\r\n" + record("A", "abc")), Loaded{{{"A", 0}}, true}},
        {"negative money", holding("2\r\n" + record("A", "100") + record("B", "-5")),
         Loaded{{{"A", 100}, {"B", -5}}, true}},
        {"money with words after it", holding("1\r\n" + record("A", "250 DOLLARS")), Loaded{{{"A", 250}}}},
        {"the largest money", holding("1\r\n" + record("A", "1.79769313486231D+308")),
         Loaded{{{"A", 1.79769313486231e308}}}},
        // Past the most a save writes back (the largest double's 16 digits read as beyond it):
        // held at that most, so that the next save reads back.
        {"money past what a save writes back", holding("1\r\n" + record("A", "1.7976931348623157D+308")),
         Loaded{{{"A", 1.797693134862315e308}}}},
        {"extra records and a megabyte of junk after them",
         holding("1\r\n" + record("A", "100") + record("B", "200") + junk), Loaded{{{"A", 100}}}},
        {"a name of 255 bytes", holding("1\r\n" + record(std::string(255, 'N'), "100")),
         Loaded{{{std::string(255, 'N'), 100}}}},
        {"five names of the longest text",
         holding("5\r\n" + record(longestName, "100") + record(longestName, "100") +
                 record(longestName, "100") + record(longestName, "100") + record(longestName, "100")),
         Loaded{{{longestName, 100}, {longestName, 100}, {longestName, 100}, {longestName, 100}, {longestName, 100}}}},
        // Longer than any text the game writes: the file is not read on.
        {"a name of 100000 bytes", holding("1\r\n" + record(longName, "100")), std::nullopt},
        {"a name one byte too long", holding("1\r\n" + record(longestName + "W", "100")), std::nullopt},
        {"line ends, Ctrl+Z and a zero byte inside a name",
         holding("1\r\n" + record(oddBytes, "100")), Loaded{{{oddBytes, 100}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scenario game;
        game.beforeFirstScreen([](GameState& state) {
            for (int slot = 0; slot < kMaxPlayers; ++slot) {
                state.players[slot] = {"OLD " + std::to_string(slot), 777.0 + slot, 3, 0};
            }
        });
        c.make(fs::path(game.folder()) / "BAD.GL!");
        GameView before{};
        std::vector<std::string> screen;
        bool answered = false;
        game.check([&] {
                before = viewOf(game.state());
                screen = game.screenLines();
            })
            .key("L")
            .type("BAD")
            .enter()
            .check([&] {
                answered = true;
                if (!c.loaded) return expectRefused(game, before, screen, c.label);
                const GameView now = viewOf(game.state());
                const auto& players = c.loaded->players;
                ASSERT_EQ(now.playerCount, static_cast<int>(players.size()));
                for (std::size_t slot = 0; slot < players.size(); ++slot) {
                    // A name is read whole and cut to the fourteen letters a typed one may have.
                    EXPECT_EQ(now.players[slot].name, players[slot].first.substr(0, kLongestName))
                        << "slot " << slot;
                    EXPECT_EQ(now.players[slot].money, players[slot].second) << "slot " << slot;
                }
                for (std::size_t slot = players.size(); slot < kMaxPlayers; ++slot) {
                    EXPECT_EQ(now.players[slot], before.players[slot]) << "slot " << slot;
                }
                EXPECT_EQ(now.returnScreen, ScreenId::Standings);
                if (c.loaded->broke) {
                    EXPECT_EQ(game.text(11, 17, 14), "IT LOOKS LIKE ");
                    EXPECT_EQ(game.text(11, 31, 1), players.back().first.substr(0, 1));
                } else {
                    EXPECT_EQ(game.text(4, 24, 3), "\xAE--");  // the standings menu is running
                }
            });
        if (c.loaded && !c.loaded->broke) {
            // And play goes on from there: a setting still steps.
            game.key("A").check([&] { EXPECT_EQ(game.state().options.oddsAccuracy, 55); });
        }
        EXPECT_FALSE(game.run().ended);
        EXPECT_TRUE(answered);
    }
}

// A game killed in the middle of a save leaves its temporary file; the next start-up clears
// away those of processes that are gone and leaves every other file.
TEST(LeftBehindTemporaryFiles, AreRemovedAtStartUpOnceTheirProcessIsGone) {
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // a process that no longer exists
    auto temporary = [](long pid) { return ".mudglider-" + std::to_string(pid) + "-3-1f2e.tmp"; };
    const std::string gone = temporary(child);
    const std::string running = temporary(::getppid());
    const std::string ours = temporary(::getpid());  // an earlier run's, under this one's number
    const std::string others[] = {
        ".mudglider-notes.tmp", ".mudglider-12x-1-2.tmp", "mudglider-" + gone, gone + ".keep", "SAVE.GL!", running};
    Scenario game;
    game.withFile("GLID.CFG", "1,50,10\r\n").withFile(gone, "1\r\n").withFile(ours, "2\r\n");
    for (const std::string& name : others) game.withFile(name, "kept");
    fs::create_directory(fs::path(game.folder()) / temporary(999'999'999));
    game.check([&] {
        EXPECT_FALSE(game.fileExists(gone));
        EXPECT_FALSE(game.fileExists(ours));
        for (const std::string& name : others) EXPECT_EQ(game.fileBytes(name), "kept") << name;
        EXPECT_TRUE(fs::is_directory(fs::path(game.folder()) / temporary(999'999'999)));
    });
    EXPECT_FALSE(game.run().ended);
}

// What tells a leftover from a write still going on is the lock its writer holds, not the
// number in its name: a killed game's number may belong to another process by now (a reused
// PID), and a game in another PID namespace sharing the folder has a number no process here
// has. A file its writer may only just have made (young, its number running) stays too.
TEST(LeftBehindTemporaryFiles, AreToldByTheWritersLockNotByTheNumberInTheirName) {
    const ScratchFolder scratch{"leftovers"};
    const fs::path& folder = scratch.path();
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    auto temporary = [](long pid, const char* tail) {
        return ".mudglider-" + std::to_string(pid) + tail;
    };
    const std::string reused = temporary(::getppid(), "-1-aa.tmp");  // a running process's number
    const std::string young = temporary(::getppid(), "-2-bb.tmp");   // ... on a file just made
    const std::string writing = temporary(child, "-3-cc.tmp");       // a gone number, locked
    for (const std::string& name : {reused, young, writing}) {
        std::FILE* file = std::fopen((folder / name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("1\r\n", file);
        std::fclose(file);
    }
    const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / reused).c_str(), anHourAgo, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / writing).c_str(), anHourAgo, 0), 0);
    const int writer = ::open((folder / writing).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);

    removeAbandonedTemporaryFiles(folder.string());
    EXPECT_FALSE(fs::exists(folder / reused)) << "a leftover under a running process's number";
    EXPECT_TRUE(fs::exists(folder / young)) << "a file its running writer may not have locked yet";
    EXPECT_TRUE(fs::exists(folder / writing)) << "a file its writer holds";

    ::close(writer);  // the writer is gone
    removeAbandonedTemporaryFiles(folder.string());
    EXPECT_FALSE(fs::exists(folder / writing));
}

// A save holds its temporary file's lock until the file has its name: a clearing meanwhile
// (another game starting in the folder) leaves it alone.
TEST(LeftBehindTemporaryFiles, ASaveUnderWayHoldsItsFile) {
    const ScratchFolder scratch{"leftovers"};
    const fs::path& folder = scratch.path();
    {
        SafeWrite write;
        ASSERT_EQ(write.open((folder / "GAME.GL!").string()), FileResult::Ok);
        ASSERT_EQ(write.write("1\r\n"), FileResult::Ok);
        std::vector<fs::path> made;
        for (const auto& entry : fs::directory_iterator(folder)) made.push_back(entry.path());
        ASSERT_EQ(made.size(), 1u);
        const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, made[0].c_str(), anHourAgo, 0), 0);
        const int other = ::open(made[0].c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the writer holds no lock";
        ::close(other);
        removeAbandonedTemporaryFiles(folder.string());
        EXPECT_TRUE(fs::exists(made[0]));
        EXPECT_EQ(write.commit(), FileResult::Ok);
    }
    std::ifstream saved(folder / "GAME.GL!", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "1\r\n");
}

// Runs `body` in a child process as the user nobody when this one is root, since root reads a
// file whatever its permissions say. The build tree may lie where only root can go (a
// checkout under /root), so root first copies the screen images into a folder of their own
// that nobody may read, and the child works from there. Returns the child's exit status (0
// when `body` found everything as expected), or none when root could not be given up.
constexpr int kCannotDropRoot = 77;
constexpr uid_t kNobody = 65534;
std::optional<int> inChildWithoutRoot(const std::function<bool()>& body) {
    std::optional<ScratchFolder> imageFolder;  // removed when the child is done
    std::string images;
    if (::geteuid() == 0) {
        images = imageFolder.emplace("images").path().string();
        for (int n = 1; n <= 5; ++n) {
            const std::string image = "GLID" + std::to_string(n) + ".SCN";
            fs::copy_file(fs::path(MG_RUN_DIR) / image, fs::path(images) / image);
        }
        fs::permissions(images, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (!images.empty()) {
            // Out of the build tree too: a scenario goes back to the folder it started in.
            if (::chdir(images.c_str()) != 0) std::_Exit(1);
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(kCannotDropRoot);
            useScenarioImagesFrom(images);
        }
        std::_Exit(body() ? 0 : 1);
    }
    int status = 0;
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    if (!waited || !WIFEXITED(status)) return 1;
    if (WEXITSTATUS(status) == kCannotDropRoot) return std::nullopt;
    return WEXITSTATUS(status);
}

// In the child there is no test framework to report to: a failed expectation is written to
// standard error and makes the child's status 1.
bool expectInChild(bool holds, const std::string& what) {
    if (!holds) std::fprintf(stderr, "not so: %s\n", what.c_str());
    return holds;
}

TEST(WithoutReadPermission, ASavedGameIsRefusedAndAConfigurationFileEndsTheProgramNamingIt) {
    // A saved game the player may not read is one that cannot be loaded.
    const std::optional<int> save = inChildWithoutRoot([] {
        Scenario game;
        game.withFile("GLID.CFG", "2,50,10\r\n").withFile("LOCKED.GL!", kPlayedSave);
        ::chmod((fs::path(game.folder()) / "LOCKED.GL!").c_str(), 0);
        game.beforeFirstScreen([](GameState& state) { state.players[0] = {"OLD", 777, 0, 0}; });
        bool ok = false;
        game.key("L").type("LOCKED").enter().check([&] {
            ok = expectInChild(game.text(5, 25, 48) == kCannotLoad, "the load's message") &&
                 expectInChild(game.state().options.playerCount == 2, "the player count kept") &&
                 expectInChild(game.state().players[0].name == "OLD", "the first name kept");
        });
        return expectInChild(!game.run().ended, "the game goes on") && ok;
    });
    if (!save) GTEST_SKIP() << "root could not become the user nobody, and root reads any file";
    EXPECT_EQ(*save, 0);

    // A configuration file that can be neither read nor written leaves the game no way on; one
    // that can be written but not read is read again after the defaults and still fails.
    struct Case {
        const char* label;
        mode_t mode;
        const char* finalText;
    };
    const Case cases[] = {
        {"no permissions", 0, "Cannot write GLID.CFG: Path/File access error"},
        {"write only", 0200, "Cannot read GLID.CFG: Path/File access error"},
    };
    for (const Case& c : cases) {
        const std::optional<int> config = inChildWithoutRoot([&] {
            Scenario game;
            game.withFile("GLID.CFG", "3,47,13\r\n");
            ::chmod((fs::path(game.folder()) / "GLID.CFG").c_str(), c.mode);
            const ScenarioResult result = game.run();
            return expectInChild(result.ended && result.isError, "an error ending") &&
                   expectInChild(result.finalText == c.finalText, "the report: " + result.finalText);
        });
        ASSERT_TRUE(config.has_value());
        EXPECT_EQ(*config, 0) << c.label;
    }
}

// A folder the player may not add files to, holding files the player may write (a shared
// install): the settings and an existing save are written in place, and a save under a new
// name is refused while the game goes on.
TEST(ReadOnlyFolder, ExistingFilesAreWrittenInPlaceAndANewSaveIsRefused) {
    const std::optional<int> status = inChildWithoutRoot([] {
        Scenario game;
        game.withFile("GLID.CFG", "1,47,13\r\n").withFile("OLD.GL!", kPlayedSave);
        if (::chmod(game.folder().c_str(), 0555) != 0) return expectInChild(false, "chmod");
        bool checked = false;
        game.key("P").key("C").check([&] {
            checked = expectInChild(game.fileBytes("GLID.CFG") == "2,47,13\r\n", "GLID.CFG saved");
        });
        game.key("N").type("ANN").enter().enter();
        game.key("V").type("OLD").enter().check([&] {
            checked = checked && expectInChild(game.text(11, 30, 10) == "FILE SAVED", "the save's message") &&
                      expectInChild(game.fileBytes("OLD.GL!").rfind("2\r\n\"ANN\",1000\r\n", 0) == 0,
                                    "the save written: " + game.fileBytes("OLD.GL!"));
        });
        game.key("V").type("NEW").enter().check([&] {
            checked = checked &&
                      expectInChild(game.text(11, 30, 12) == "ILLEGAL NAME", "a new save refused") &&
                      expectInChild(!fs::exists(fs::path(game.folder()) / "NEW.GL!"), "no new file");
        });
        const bool goesOn = expectInChild(!game.run().ended, "the game goes on");
        ::chmod(game.folder().c_str(), 0755);  // so the folder can be cleared away
        for (const auto& entry : fs::directory_iterator(game.folder())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".mudglider", 0) == 0)
                return expectInChild(false, "left behind: " + name);
        }
        return goesOn && checked;
    });
    if (!status) GTEST_SKIP() << "root could not become the user nobody, and root writes anywhere";
    EXPECT_EQ(*status, 0);
}

// The same folder on a full disk (the file size limit, none or a few bytes left): the save
// over an existing name and the settings saved with C fail as they do when the file is
// replaced, each saying so, and both files keep every old byte.
TEST(ReadOnlyFolder, AWriteInPlaceThatFailsLeavesTheOldFileWhole) {
    for (const rlim_t room : {rlim_t{0}, rlim_t{5}}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        const std::optional<int> status = inChildWithoutRoot([room] {
            Scenario game;
            game.withFile("GLID.CFG", "3,47,13\r\n").withFile("OLD.GL!", kPlayedSave);
            if (::chmod(game.folder().c_str(), 0555) != 0) return expectInChild(false, "chmod");
            bool checked = false;
            // A longer save than the old one and settings other than the old ones.
            game.key("N")
                .type(std::string(14, 'A'))
                .enter()
                .type(std::string(14, 'B'))
                .enter()
                .type(std::string(14, 'C'))
                .enter()
                .key("A")
                .check([&] {
                    rlimit limit{};
                    ::getrlimit(RLIMIT_FSIZE, &limit);
                    limit.rlim_cur = room;
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                })
                .key("V")
                .type("OLD")
                .enter()
                .check([&] {
                    checked = expectInChild(game.text(11, 30, 9) == "DISK FULL",
                                            "the save's message: " + game.text(11, 30, 12)) &&
                              expectInChild(game.fileBytes("OLD.GL!") == kPlayedSave,
                                            "the old save kept: " + game.fileBytes("OLD.GL!"));
                })
                .key("C")
                .check([&] {
                    checked = checked && expectInChild(game.text(11, 30, 31) == "CANNOT SAVE SETTINGS: DISK FULL",
                                                       "the settings' message: " + game.text(11, 30, 48));
                });
            const ScenarioResult result = game.run();
            const std::string config = game.fileBytes("GLID.CFG");
            ::chmod(game.folder().c_str(), 0755);
            return checked && expectInChild(!result.ended, "the game goes on") &&
                   expectInChild(config == "3,47,13\r\n", "GLID.CFG kept: " + config);
        });
        if (!status)
            GTEST_SKIP() << "root could not become the user nobody, and root writes anywhere";
        EXPECT_EQ(*status, 0);
    }
}

// Screen images changed while the game runs. Each route reaches a point where its screen has
// been drawn once and the game waits for the input that draws it again (or for the first time,
// after other images were drawn); the image is changed there.
struct ImageRoute {
    const char* file;
    std::function<void(Scenario&)> toIt;    // start-up to the wait before the draw
    std::function<void(Scenario&)> drawIt;  // the input that draws the screen
};

enum class ImageFault { None, Missing, Truncated, Oversized };

struct ImageRun {
    ScenarioResult result;
    bool changed = false;  // the game got as far as the change
    bool drawn = false;    // and on past the screen's draw
    std::vector<std::string> screen;
};

// The game folder's images taken out of the way an installed game chooses them at start-up:
// the folder holds all five, the installed images (the build's run folder) stand beside.
struct InstalledImages {
    explicit InstalledImages(const std::string& gameFolder) {
        const GameFolder chosen = chooseGameFolder({gameFolder, "", {MG_RUN_DIR}}, gameFolder).gameFolder;
        setImageFolders(chosen.imageFallback, chosen.searched);
    }
    ~InstalledImages() { setImageFolders("", {}); }
    InstalledImages(const InstalledImages&) = delete;
    InstalledImages& operator=(const InstalledImages&) = delete;
};

ImageRun runRoute(const ImageRoute& route, ImageFault fault, bool installed = false) {
    ImageRun run;
    Scenario game;
    std::optional<InstalledImages> images;
    if (installed) images.emplace(game.folder());
    game.withFile("GLID.CFG", "1,50,0\r\n");
    route.toIt(game);
    game.check([&] {
        run.changed = true;
        const fs::path image = fs::path(game.folder()) / route.file;
        const std::string bytes = game.fileBytes(route.file);
        switch (fault) {
        case ImageFault::None: break;
        case ImageFault::Missing: fs::remove(image); break;
        case ImageFault::Truncated: game.withFile(route.file, bytes.substr(0, 7 + 3999)); break;
        case ImageFault::Oversized:
            // Another whole image after the data: not a byte of it may reach the screen.
            game.withFile(route.file,
                          bytes + game.fileBytes(route.file == std::string("GLID3.SCN") ? "GLID1.SCN" : "GLID3.SCN"));
            break;
        }
    });
    route.drawIt(game);
    game.check([&] {
        run.drawn = true;
        run.screen = game.screenLines();
    });
    run.result = game.run();
    if (run.result.ended) run.screen = game.screenLines();
    return run;
}

TEST(ImageInMidGame, MissingOrShortEndsTheProgramAtItsDrawAndLongerDrawsAsBefore) {
    auto newGame = [](Scenario& game) { game.key("N").type("ann").enter(); };
    auto firstRace = [newGame](Scenario& game) {
        newGame(game);
        // The race polls the keyboard: the key that goes on must wait for the finish.
        game.key("N").key("4").type("50").enter().check([] {}).key(keys::kSpace);
    };
    const ImageRoute routes[] = {
        {"GLID3.SCN", [](Scenario& game) { game.key("Q"); }, [](Scenario& game) { game.key("N"); }},
        {"GLID5.SCN", [](Scenario& game) { game.key("Q").key("N"); },
         [](Scenario& game) { game.key("Q"); }},
        {"GLID1.SCN",
         [newGame](Scenario& game) {
             newGame(game);
             game.key("Q");
         },
         [](Scenario& game) { game.key("N"); }},
        {"GLID4.SCN", firstRace, [](Scenario& game) { game.key("N"); }},
        {"GLID2.SCN",
         [firstRace](Scenario& game) {
             firstRace(game);
             game.key("N").key("4").type("50");
         },
         [](Scenario& game) { game.enter(); }},
    };
    for (const ImageRoute& route : routes) {
        const ImageRun reference = runRoute(route, ImageFault::None);
        ASSERT_TRUE(reference.drawn) << route.file;
        ASSERT_FALSE(reference.result.ended) << route.file;
        for (const ImageFault fault : {ImageFault::Missing, ImageFault::Truncated, ImageFault::Oversized}) {
            const char* kind = fault == ImageFault::Missing     ? "missing"
                               : fault == ImageFault::Truncated ? "one byte short"
                                                                : "with another image after it";
            SCOPED_TRACE(std::string(route.file) + " " + kind);
            const ImageRun run = runRoute(route, fault);
            EXPECT_TRUE(run.changed);
            if (fault == ImageFault::Oversized) {
                EXPECT_FALSE(run.result.ended);
                EXPECT_TRUE(run.drawn);
                EXPECT_EQ(run.screen, reference.screen);
                continue;
            }
            EXPECT_FALSE(run.drawn);  // the program ended at the draw, not later
            EXPECT_TRUE(run.result.ended);
            EXPECT_FALSE(run.result.isError);
            EXPECT_EQ(run.result.status, 1);
            EXPECT_EQ(run.result.finalText, kMissingFile);
            // The screen the game leaves: blank but for the message on row 1.
            std::vector<std::string> blank(25, std::string(80, ' '));
            blank[0] = kMissingFile + std::string(80 - kMissingFile.size(), ' ');
            EXPECT_EQ(run.screen, blank);
        }
        // Where the game is installed, an image taken out of the game folder is read from the
        // installed ones, as at start-up; a bad one in the folder still comes first.
        SCOPED_TRACE(std::string(route.file) + " missing, with the installed images");
        const ImageRun installed = runRoute(route, ImageFault::Missing, true);
        EXPECT_FALSE(installed.result.ended) << installed.result.finalText;
        EXPECT_TRUE(installed.drawn);
        EXPECT_EQ(installed.screen, reference.screen);
        EXPECT_TRUE(runRoute(route, ImageFault::Truncated, true).result.ended);
    }
}

// Configuration files that are not the plain readable file the game wrote.
TEST(OddConfigFile, IsReplacedByTheDefaultsKeptOrEndsTheProgramNamingIt) {
    enum class Outcome { Defaults, Kept, CannotWrite };
    const std::size_t kHuge = 2 << 20;
    struct Case {
        const char* label;
        MakeFile make;
        Outcome outcome;
        std::int16_t kept[3] = {};
    };
    const fs::path elsewhere = "other.cfg";  // a file beside it that a link may point to
    const Case cases[] = {
        {"a file whose reads fail", linkToUnreadableMemory, Outcome::Defaults},
        {"a link to nowhere", [](const fs::path& file) { fs::create_symlink("gone.cfg", file); }, Outcome::Defaults},
        {"a link to a bad file",
         [elsewhere](const fs::path& file) {
             holding("9,9,9\r\n")(file.parent_path() / elsewhere);
             fs::create_symlink(elsewhere, file);
         },
         Outcome::Defaults},
        {"a link to itself", [](const fs::path& file) { fs::create_symlink("GLID.CFG", file); }, Outcome::Defaults},
        {"a named pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, Outcome::CannotWrite},
        {"a huge file after good values", holding("3,47,13\r\n" + std::string(kHuge, 'x')), Outcome::Kept, {3, 47, 13}},
        {"a huge number", holding(std::string(kHuge, '1')), Outcome::Defaults},
        {"a huge run of spaces", holding(std::string(kHuge, ' ')), Outcome::Defaults},
        // Blanks longer than any item between good values: the file is not read on.
        {"a run of blanks longer than any item",
         holding("3" + std::string(40000, ' ') + ",47,13\r\n"), Outcome::Defaults},
        {"nothing but zero bytes", holding(std::string(4096, '\0')), Outcome::Defaults},
        {"line feeds without carriage returns", holding("3\n47\n13\n"), Outcome::Defaults},
        {"a byte-order mark first",
         holding("\xEF\xBB\xBF"
                 "3,47,13\r\n"),
         Outcome::Defaults},
        {"Ctrl+Z first",
         holding("\x1a"
                 "3,47,13\r\n"),
         Outcome::Defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scenario game;
        const fs::path config = fs::path(game.folder()) / "GLID.CFG";
        c.make(config);
        const std::string before = c.outcome == Outcome::Kept ? game.fileBytes("GLID.CFG") : "";
        const std::string other = game.fileExists(elsewhere) ? game.fileBytes(elsewhere) : "";
        std::optional<std::vector<std::string>> shown;
        game.check([&] { shown = game.screenLines(); });
        const ScenarioResult result = game.run();
        if (c.outcome == Outcome::CannotWrite) {
            EXPECT_TRUE(result.ended);
            EXPECT_TRUE(result.isError);
            EXPECT_EQ(result.finalText, "Cannot write GLID.CFG: Path/File access error");
            EXPECT_FALSE(shown.has_value());
            continue;
        }
        EXPECT_FALSE(result.ended);
        ASSERT_TRUE(shown.has_value());
        const Options& options = game.state().options;
        if (c.outcome == Outcome::Kept) {
            EXPECT_EQ(options.playerCount, c.kept[0]);
            EXPECT_EQ(options.oddsAccuracy, c.kept[1]);
            EXPECT_EQ(options.paceExponent, c.kept[2]);
            EXPECT_TRUE(game.fileBytes("GLID.CFG") == before);
            continue;
        }
        EXPECT_EQ(options.playerCount, 1);
        EXPECT_EQ(options.oddsAccuracy, 50);
        EXPECT_EQ(options.paceExponent, 10);
        EXPECT_EQ((*shown)[3].substr(12, 3), " 1 ");
        EXPECT_EQ((*shown)[5].substr(12, 4), " 50 ");
        EXPECT_EQ((*shown)[7].substr(12, 4), " 10 ");
        // The file itself is replaced: a link is not followed to write somewhere else.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(config)));
        EXPECT_EQ(game.fileBytes("GLID.CFG"), "1,50,10\r\n");
        EXPECT_EQ(game.fileExists(elsewhere) ? game.fileBytes(elsewhere) : "", other);
        EXPECT_FALSE(game.fileExists("gone.cfg"));
    }
}

}  // namespace
