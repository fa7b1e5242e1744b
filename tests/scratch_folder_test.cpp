// The tests' scratch folder: a private folder of its own each time, and gone afterwards with
// everything in it, though a test took write permission away inside, and without reaching
// through a link to what lies outside.
#include "tests/scratch_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

TEST(ScratchFolder, EachIsAPrivateFolderOfItsOwn) {
    const ScratchFolder one{"scratch"}, two{"scratch"};
    EXPECT_NE(one.path(), two.path());
    for (const ScratchFolder* folder : {&one, &two}) {
        EXPECT_TRUE(fs::is_directory(folder->path()));
        EXPECT_EQ(folder->path(), fs::canonical(folder->path()));
        EXPECT_EQ(fs::status(folder->path()).permissions(), fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(folder->path()));
    }
    EXPECT_EQ(one.at("GLID.CFG"), (one.path() / "GLID.CFG").string());
}

TEST(ScratchFolder, GoesWithEverythingInItButNotWhatALinkNames) {
    const ScratchFolder outside{"scratch-outside"};
    std::ofstream(outside.path() / "KEEP.GL!") << "1\r\n";
    ASSERT_EQ(::chmod(outside.path().c_str(), 0500), 0);
    fs::path gone;
    {
        std::optional<ScratchFolder> folder(std::in_place, "scratch");
        gone = folder->path();
        fs::create_directories(gone / "locked" / "shut");
        std::ofstream(gone / "locked" / "SAVE.GL!") << "1\r\n";
        std::ofstream(gone / "locked" / "shut" / "SAVE.GL!") << "1\r\n";
        fs::create_directory_symlink(outside.path(), gone / "locked" / "outside");
        ASSERT_EQ(::chmod((gone / "locked" / "shut").c_str(), 0), 0);
        ASSERT_EQ(::chmod((gone / "locked").c_str(), 0500), 0);
        folder.reset();
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(gone)));
    EXPECT_TRUE(fs::exists(outside.path() / "KEEP.GL!"));
    EXPECT_EQ(fs::status(outside.path()).permissions(), fs::perms::owner_read | fs::perms::owner_exec);
}

}  // namespace
