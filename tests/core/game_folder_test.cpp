// The game folder: which folder the game plays in, where the images it lacks come from, what
// it names when there are none, and making and entering the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/screen_image.h"
#include "core/game_folder.h"
#include "tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A data folder serves as the fallback only when it holds all five; one with fewer is passed over.
const std::vector<std::string> kAllImages = {"GLID1.SCN", "GLID2.SCN", "GLID3.SCN", "GLID4.SCN", "GLID5.SCN"};

// A scratch tree: cwd/, user/mudglider (absent until a case makes it), data1/, data2/.
class FolderTree : public ::testing::Test {
protected:
    // The places point into the scratch tree, so the choice is made among folders the test
    // controls and not among the player's own.
    void SetUp() override {
        reset();
        places.currentFolder = (root / "cwd").string();
        places.perUserFolder = (root / "user" / "mudglider").string();
        places.dataFolders = {(root / "data1").string(), (root / "data2").string()};
    }
    // The current folder belongs to the whole process, and the test that enters a folder leaves it
    // inside the tree. The error_code form keeps a failed change from throwing here.
    void TearDown() override {
        std::error_code ignored;
        fs::current_path("/", ignored);  // out of the folder before it goes
        setImageFolders("", {});
    }
    // Back to the four empty folders.
    void reset() const {
        for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
        // user/ is left out on purpose: if it exists later, either put() or the code under test
        // has made it.
        for (const char* name : {"cwd", "data1", "data2", "saves"})
            fs::create_directory(root / name);
    }
    std::string at(const std::string& name) const { return (root / name).string(); }
    // Missing parents are made too, so "user/mudglider" needs one call. The files hold only a
    // word, since these tests turn on which names are present.
    void put(const std::string& folder, const std::vector<std::string>& names) const {
        fs::create_directories(root / folder);
        for (const std::string& name : names) std::ofstream(root / folder / name) << "image";
    }

    // It must stay declared before root, because members are initialised in the order of
    // declaration and root is bound to this folder's path.
    const ScratchFolder scratch{"folders"};
    const fs::path& root = scratch.path();
    GamePlaces places;
};

TEST_F(FolderTree, ChoosesTheFolderAndWhereTheImagesItLacksComeFrom) {
    struct Case {
        const char* what;
        // Each pair is a folder, relative to the root, and the images put into it before the
        // choice.
        std::vector<std::pair<std::string, std::vector<std::string>>> files;
        std::string dir;       // --dir
        std::string folder;    // the game folder chosen
        std::string fallback;  // "" for none
        // It is true whenever the per-user folder is chosen, even if that folder already exists.
        bool create;
    };
    const std::vector<std::string> first = {"GLID1.SCN"};
    const std::vector<std::string> second = {"GLID2.SCN"};
    const Case cases[] = {
        // A folder holding every image still takes the installed ones, for an image taken out
        // of it while a game is on.
        {"--dir holding every image", {{"saves", kAllImages}, {"data1", kAllImages}}, at("saves"), "saves", "data1", false},
        {"--dir relative to the current folder", {{"saves", kAllImages}}, "../saves/", "saves", "", false},
        {"--dir lacking images", {{"saves", second}, {"data1", kAllImages}}, at("saves"), "saves", "data1", false},
        {"--dir wins over the current folder", {{"cwd", kAllImages}, {"data2", kAllImages}}, at("saves"), "saves", "data2", false},
        {"the current folder holding every image: the old way", {{"cwd", kAllImages}, {"data1", kAllImages}}, "", "cwd", "data1", false},
        {"the old way short of images", {{"cwd", first}, {"data1", second}, {"data2", kAllImages}}, "", "cwd", "data2", false},
        {"the per-user folder, made on first use", {{"data1", kAllImages}}, "", "user/mudglider", "data1", true},
        {"a per-user image comes first", {{"user/mudglider", second}, {"data1", kAllImages}}, "", "user/mudglider", "data1", true},
        {"a per-user folder with every image", {{"user/mudglider", kAllImages}}, "", "user/mudglider", "", true},
        {"the first data folder that has them", {{"data1", first}, {"data2", kAllImages}}, "", "user/mudglider", "data2", true},
        {"an image in the current folder other than GLID1.SCN", {{"cwd", second}, {"data1", kAllImages}}, "", "user/mudglider", "data1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so the files of the case before must be cleared
        // here.
        reset();
        bool userFolderPut = false;
        for (const auto& [folder, names] : c.files) {
            put(folder, names);
            // rfind with position 0 matches only at the beginning, so this notes whether the case
            // itself made user/.
            userFolderPut = userFolderPut || folder.rfind("user", 0) == 0;
        }
        const FolderChoice choice = chooseGameFolder(places, c.dir);
        ASSERT_EQ(choice.error, "");
        EXPECT_EQ(choice.gameFolder.folder, at(c.folder));
        // An empty fallback is compared as it is, since at("") would give the path of the root and
        // not an empty string.
        EXPECT_EQ(choice.gameFolder.imageFallback, c.fallback.empty() ? "" : at(c.fallback));
        EXPECT_EQ(choice.gameFolder.create, c.create);
        // The list holds the chosen folder and then the fallback, without the data folders passed
        // over: with GLID1.SCN in cwd, GLID2.SCN in data1 and all five in data2, it is cwd, data2.
        std::vector<std::string> searched = {at(c.folder)};
        if (!c.fallback.empty()) searched.push_back(at(c.fallback));
        EXPECT_EQ(choice.gameFolder.searched, searched);
        EXPECT_EQ(fs::exists(root / "user"), userFolderPut) << "the choice made a folder";
    }
}

TEST_F(FolderTree, NamesTheFoldersSearchedWhenNoneYieldsEveryImageAndMakesNothing) {
    // Together the two data folders hold all five images, but neither does alone, and images are
    // not gathered from several data folders.
    put("data1", {"GLID1.SCN", "GLID2.SCN", "GLID3.SCN", "GLID4.SCN"});
    put("data2", {"GLID5.SCN"});
    const std::string expected = std::string(kMissingFileMessage) + "\nLooked for GLID1.SCN to GLID5.SCN in:\n  " +
                                 at("user/mudglider") + "\n  " + at("data1") + "\n  " + at("data2");
    FolderChoice choice = chooseGameFolder(places, "");
    EXPECT_TRUE(choice.missingImages);
    EXPECT_EQ(choice.error, expected);
    EXPECT_FALSE(fs::exists(root / "user"));

    // The current folder holding GLID1.SCN but not the others, nor does any data folder: the
    // old way ends there too, before anything is made.
    put("cwd", {"GLID1.SCN", "GLID3.SCN"});
    // GLID1.SCN now makes cwd the game folder, so it takes the place of the per-user folder at the
    // head of the list.
    choice = chooseGameFolder(places, "");
    EXPECT_TRUE(choice.missingImages);
    EXPECT_EQ(choice.error, std::string(kMissingFileMessage) + "\nLooked for GLID1.SCN to GLID5.SCN in:\n  " +
                                at("cwd") + "\n  " + at("data1") + "\n  " + at("data2"));
    EXPECT_FALSE(fs::exists(root / "user"));

    // A trailing slash and a detour through saves/.. still name data1, so the message must list it
    // once.
    places.dataFolders = {at("data1"), at("data1/"), at("saves/../data1")};  // one folder, named thrice
    choice = chooseGameFolder(places, at("saves"));
    EXPECT_TRUE(choice.missingImages);
    EXPECT_EQ(choice.error, std::string(kMissingFileMessage) + "\nLooked for GLID1.SCN to GLID5.SCN in:\n  " +
                                at("saves") + "\n  " + at("data1"));
}

TEST_F(FolderTree, ADirThatIsNoFolderOrAHomeThatIsNoneIsAnError) {
    put("cwd", {"afile"});
    struct Case {
        std::string dir;
        std::string error;
    };
    // The first path does not exist and the second is a plain file. The relative "afile" is
    // reported with its full path, resolved against the current folder of places.
    const Case cases[] = {
        {at("nowhere"), "Cannot use " + at("nowhere") + " as the game folder: No such file or directory"},
        {"afile", "Cannot use " + at("cwd/afile") + " as the game folder: Not a directory"},
    };
    for (const Case& c : cases) {
        const FolderChoice choice = chooseGameFolder(places, c.dir);
        EXPECT_EQ(choice.error, c.error);
        // The flag is kept for missing images; a folder that cannot be used sets only the error
        // text.
        EXPECT_FALSE(choice.missingImages);
    }
    // With no --dir and no GLID1.SCN in cwd, the choice falls to the per-user folder, which is
    // empty here. The wording of the error is left open.
    places.perUserFolder = "";
    EXPECT_NE(chooseGameFolder(places, "").error, "");
}

TEST_F(FolderTree, EnteringMakesThePerUserFolderPrivateAndGoesIntoIt) {
    // Neither user/ nor user/deep exists yet, so entering has to make the parents as well.
    GameFolder game{at("user/deep/mudglider"), at("data1"), {at("user/deep/mudglider")}, true};
    ASSERT_EQ(enterGameFolder(game), "");
    EXPECT_EQ(fs::current_path(), fs::path(game.folder));
    struct stat info {};
    ASSERT_EQ(::stat(game.folder.c_str(), &info), 0);
    // The mask 0077 picks the permission bits of group and others: mode 0700 leaves 0, while 0755
    // would leave 0055.
    EXPECT_EQ(info.st_mode & 0077, 0u) << "others may look into the player's folder";

    // A folder that cannot be made, whoever runs the game: its parent is a plain file.
    put("cwd", {"plain"});
    game.folder = at("cwd/plain/mudglider");
    // Only the beginning is compared, so the reason given after the colon may vary.
    EXPECT_EQ(enterGameFolder(game).rfind("Cannot create the game folder " + game.folder + ": ", 0), 0u)
        << enterGameFolder(game);
}

TEST(PerUserFolder, ComesFromXdgDataHomeWhenItIsAbsoluteElseFromHome) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate what getenv returned. An unset variable
    // stays distinct from an empty one, so that it can be unset again at the end.
    const std::optional<std::string> xdg = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
    const std::optional<std::string> home = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
    ::setenv("HOME", "/home/player", 1);
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* folder;
    };
    const Case cases[] = {
        {"/data", "/data/mudglider"},
        {nullptr, "/home/player/.local/share/mudglider"},
        {"", "/home/player/.local/share/mudglider"},
        {"relative/data", "/home/player/.local/share/mudglider"},
    };
    for (const Case& c : cases) {
        if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else ::unsetenv("XDG_DATA_HOME");
        // The check must not end the test early, or the lines below would not restore the
        // environment for later tests.
        EXPECT_EQ(perUserGameFolder(), c.folder) << (c.xdg ? c.xdg : "unset");
    }
    if (xdg) ::setenv("XDG_DATA_HOME", xdg->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    if (home) ::setenv("HOME", home->c_str(), 1);
    else ::unsetenv("HOME");
}

// This test program runs from the build tree, so it counts as installed in run/.
TEST(GamePlaces, AProgramInItsBuildTreePlaysInTheRunFolder) {
    const GamePlaces places = gamePlaces();
    // MG_RUN_DIR is set by the build. The same folder is both the place to play in and the only
    // data folder.
    EXPECT_EQ(fs::path(places.perUserFolder), fs::path(MG_RUN_DIR));
    EXPECT_EQ(places.dataFolders, std::vector<std::string>{places.perUserFolder});
}

}  // namespace
