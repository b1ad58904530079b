// Replacing files: the folder may have gone, and a write killed half way leaves nothing that piles up.

#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test processes running side by side out of each other's folder.
// SetUp clears the folder but does not create it, so a test either makes it or relies on the write
// to do so.
struct FoldersTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("qs-folders-" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(FoldersTest, AReplaceRecreatesARemovedFolderAndLeavesOnlyTheFile) {
    const std::string file = (dir / "Saved GameData").string();
    ASSERT_TRUE(qs::folders::writeFileAtomic(file, std::string("one")));
    fs::remove_all(dir);
    ASSERT_TRUE(qs::folders::writeFileAtomic(file, std::string("two")));
    EXPECT_EQ(*qs::folders::readTextFile(file), "two");
    // The listing includes names that begin with a dot, so a temporary left behind would show up
    // here.
    EXPECT_EQ(qs::folders::listFolder(dir.string()), std::vector<std::string>{"Saved GameData"});
}

TEST_F(FoldersTest, TemporariesOfAKilledWriteAreRemovedByTheNextOne) {
    fs::create_directories(dir);
    for (const char* stale : {".Saved GameData.a1b2c3", ".Saved GameData.zzzzzz"})
        std::ofstream(dir / stale) << "torn";
    // A temporary's name is a dot, the target's name, a dot and six characters. This one belongs
    // to a different target, so a write of "Saved GameData" must leave it in place.
    std::ofstream(dir / ".other.a1b2c3") << "not ours";
    ASSERT_TRUE(qs::folders::writeFileAtomic((dir / "Saved GameData").string(), std::string("whole")));
    EXPECT_EQ(qs::folders::listFolder(dir.string()),
              (std::vector<std::string>{".other.a1b2c3", "Saved GameData"}));
}

} // namespace
