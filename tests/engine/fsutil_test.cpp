// File-system utilities: attributes, folder creation and folder scans.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/fsutil.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"

// Runs the attribute, folder and time helpers, the first two against files made in a temporary
// folder. The folder test depends on its order: it creates folders first, then adds files and
// scans the whole tree.
TEST(FsUtilTest, AttributesInTheEngineBits) {
    TempFolder root;
    std::string hidden = root.Write(".locked", "x");
    std::filesystem::permissions(hidden, std::filesystem::perms::owner_read);
    // The leading dot makes the file hidden and the owner-read permission makes it read-only; the
    // result carries both bits.
    EXPECT_EQ(FileAttributesGet(hidden), FILE_ATTR_HIDDEN + FILE_ATTR_READ_ONLY);
    EXPECT_EQ(FileAttributesGet(root.Path()), FILE_ATTR_DIRECTORY);
    EXPECT_EQ(FileAttributesGet(root.Write("plain.txt", "")), FILE_ATTR_NORMAL);
    EXPECT_EQ(FileAttributesGet(""), -1);
    EXPECT_EQ(FileAttributesGet(root / "missing"), -1);
}

TEST(FsUtilTest, FoldersAreMadeOutermostFirstAndScannedRecursively) {
    TempFolder root;
    // The part after the last separator is taken as a file name and not created.
    DirectoriesCreateFor(root / "outer\\inner\\file.bin");
    EXPECT_TRUE(PathExists(root / "outer/inner"));
    EXPECT_FALSE(PathExists(root / "outer/inner/file.bin"));
    DirectoriesCreateFor("");
    EXPECT_FALSE(DirectoryCreate(""));
    EXPECT_TRUE(DirectoryCreate(root / "other"));
    EXPECT_FALSE(DirectoryCreate(root / "other"));

    root.Write("outer/inner/file.bin", "1");
    root.Write("outer/a.txt", "2");
    FolderNode tree;
    DirectoryScan(root.Path(), &tree);
    ASSERT_EQ(tree.folders.size(), 2u);
    // The folder outer was made first, so the expected order is by name.
    EXPECT_EQ(tree.folders[0].name, "other");
    EXPECT_EQ(tree.folders[1].name, "outer");
    const FolderNode& outer = *tree.folders[1].node;
    ASSERT_EQ(outer.files.size(), 1u);
    EXPECT_EQ(outer.files[0].name, "a.txt");
    EXPECT_GE(outer.files[0].written.year, 2024);
    ASSERT_EQ(outer.folders.size(), 1u);
    EXPECT_EQ(outer.folders[0].node->files[0].name, "file.bin");
}

TEST(FsUtilTest, FileTimesBecomeLocalDateTimes) {
    plat::fs::FileTime time{86400 * 365, 250000000};
    FileDateTime out{};
    FileTimeToDateTime(&time, &out);
    // 365 days after the epoch is midnight UTC on 1 January 1971, which is still 1970 in zones
    // west of it.
    EXPECT_TRUE(out.year == 1970 || out.year == 1971);
    EXPECT_EQ(out.millisecond, 250);
    FileTimeToDateTime(nullptr, &out);
    FileTimeToDateTime(&time, nullptr);
}
