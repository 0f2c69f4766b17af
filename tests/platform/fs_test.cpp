// Path mapping and case-insensitive resolution of the headless file system.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/fs.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"

namespace {
class FsTest : public ::testing::Test {
  protected:
    void SetUp() override { plat::CurrentDirectorySet(root.Path()); }
    void TearDown() override { plat::CurrentDirectorySet(""); }
    TempFolder root;
};
} // namespace

TEST_F(FsTest, MapsSeparatorsDotSlashAndCaseOneFolderAtATime) {
    root.Write("resource/gd_PC/Stage01/SET0100.bin", "x");
    root.Write("resource/GD_pc/other.bin", "y"); // the same folder spelled twice: first by name wins
    const std::string expected = root / "resource/gd_PC/Stage01/SET0100.bin";
    struct Case {
        const char* path;
    } cases[] = {
        {".\\resource\\gd_pc\\stage01\\set0100.BIN"},
        {"./RESOURCE//GD_PC\\\\Stage01/Set0100.bin"},
        {"resource/gd_PC/STAGE01/./SET0100.bin"},
    };
    // Of the two spellings of the folder, the one that holds the rest of the path is taken.
    for (const Case& c : cases)
        EXPECT_EQ(plat::fs::MapPath(c.path), expected) << c.path;
    EXPECT_EQ(plat::fs::MapPath("./RESOURCE/gd_pc/OTHER.bin"), root / "resource/GD_pc/other.bin");
    // Where no spelling holds the rest, the first one is taken and the rest kept as given.
    EXPECT_EQ(plat::fs::MapPath("./resource/gd_pc/New.bin"), root / "resource/GD_pc/New.bin");
    EXPECT_EQ(plat::fs::MapPath(""), "");
    EXPECT_EQ(plat::fs::MapPath("."), root.Path());
}

TEST_F(FsTest, MissingComponentsAreKeptAsGivenSoNewFilesLandInTheExistingFolder) {
    root.Write("Config/keep.txt", "");
    EXPECT_EQ(plat::fs::MapPath(".\\config\\New\\File.TXT"), root / "Config/New/File.TXT");
    std::FILE* file = plat::fs::Open(".\\CONFIG\\made.txt", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("hello", file);
    std::fclose(file);
    EXPECT_EQ(FileText(root / "Config/made.txt"), "hello");
    EXPECT_TRUE(plat::fs::Exists("./config/MADE.txt"));
    EXPECT_TRUE(plat::fs::Remove("./config/MADE.txt"));
    EXPECT_FALSE(plat::fs::Exists("./config/made.txt"));
    EXPECT_FALSE(plat::fs::Remove("./config/made.txt"));
}

TEST_F(FsTest, FoldersAttributesListsAndReads) {
    EXPECT_TRUE(plat::fs::DirectoryCreate("./Data"));
    EXPECT_FALSE(plat::fs::DirectoryCreate("./data")); // exists already, whatever the case
    EXPECT_TRUE(plat::fs::IsDirectory("./DATA"));
    root.Write("Data/b.bin", "bb");
    root.Write("Data/.a", "a");
    EXPECT_EQ(plat::fs::Attributes("./data"), int(plat::fs::ATTR_DIRECTORY));
    EXPECT_EQ(plat::fs::Attributes("./data/.A"), int(plat::fs::ATTR_HIDDEN));
    EXPECT_EQ(plat::fs::Attributes("./data/missing"), -1);

    std::vector<plat::fs::Entry> entries;
    ASSERT_TRUE(plat::fs::List("./DATA", &entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, ".a");
    EXPECT_EQ(entries[1].name, "b.bin");
    EXPECT_GT(entries[1].written.seconds, 0);
    EXPECT_FALSE(plat::fs::List("./nothing", &entries));

    std::string text;
    EXPECT_TRUE(plat::fs::ReadAll("./data/B.BIN", &text, 2));
    EXPECT_EQ(text, "bb");
    EXPECT_FALSE(plat::fs::ReadAll("./data/B.BIN", &text, 1)); // larger than the limit
    EXPECT_TRUE(text.empty());
}
